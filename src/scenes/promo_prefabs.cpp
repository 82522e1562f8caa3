#include "scenes/promo_prefabs.h"

#include "promo/cross_promo.h"

namespace lodestone {

const ls::Prefab& truminCrossPromoPrefab() {
    static const ls::Prefab prefab{
        "TruminCrossPromo", [](ls::GameObject& root) {
            root.engine().createObject("CrossPromo", &root.transform()).addComponent<CrossPromo>();
        }};
    return prefab;
}

}  // namespace lodestone
