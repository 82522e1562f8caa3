#include "scenes/scenes.h"

#include "platform/core/engine.h"

namespace lodestone {

void registerScenes() {
    auto& r = ls::SceneRegistry::global();
    r.add({kMenuScene, "Menu", buildMenuScene});
    r.add({kArenaScene, "Arena", buildArenaScene});
}

}  // namespace lodestone
