/*
 * Applies the growth step and manages the metal a magnet carries. The carried list runs from
 * oldest to newest: trimming takes from the front, while dropping and parking empty it. Pieces are
 * put out of play by deactivating them, which for loose metal starts its own respawn timer.
 */
#include "match/match_rules.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/render/particle_effect.h"

namespace lodestone {

float nextThreshold(float old) {
    // volatile makes each step a stored float. From 50 the quarter is 12.5, a tie that goes to the
    // even 12 under default rounding, so the next threshold is 62.
    volatile float quarter = old / 100.0f;  // kept in single precision step by step
    quarter = quarter * 25.0f;
    return old + std::nearbyint(quarter);
}

void growOneLevel(ls::GameObject& magnet, ls::ParticleEffect* field, float sizeIncreasedValue,
                  float& currentPoints, float& pointsNeedToUpgrade) {
    ls::Transform& t = magnet.transform();
    magnet.engine().tweens().scale(magnet, t.localScale() + ls::Vec3(sizeIncreasedValue), kGrowSeconds);
    t.translate(ls::Vec3(0, 0.08f, 0));
    if (field) field->startSize += 2;
    // The old threshold must be subtracted before it is raised: 130 points against 100 leave 30,
    // and the next threshold is 125.
    currentPoints -= pointsNeedToUpgrade;
    pointsNeedToUpgrade = nextThreshold(pointsNeedToUpgrade);
}

void joinLeaderboard(const std::string& name, float totalPoints) {
    if (auto* gm = GameManager::instance.get()) {
        gm->Init_PlayerStats(name, static_cast<int>(totalPoints));
        gm->Init_PlayerStats(name, static_cast<int>(totalPoints));
    }
}

void reserveForCarrying(ls::GameObject* attach, std::vector<ls::Ref<ls::GameObject>>& carried) {
    // One slot beyond the limit, for the piece that is listed before trimCarried() removes the
    // oldest.
    carried.reserve(kCarriedKept + 1);
    if (!attach) return;
    if (auto* gm = GameManager::instance.get())
        if (auto* loose = gm->otherObjectsTransform.get())
            attach->transform().reserveChildren(attach->transform().childCount() +
                                                loose->transform().childCount());
}

void trimCarried(std::vector<ls::Ref<ls::GameObject>>& carried) {
    if (carried.size() <= kCarriedKept) return;
    if (auto* oldest = carried.front().get()) oldest->setActive(false);
    carried.erase(carried.begin());
}

void dropCarried(std::vector<ls::Ref<ls::GameObject>>& carried) {
    for (auto& ref : carried)
        if (auto* o = ref.get()) {
            o->setActive(false);
            o->transform().setParent(nullptr);
        }
    carried.clear();
}

void parkCarried(std::vector<ls::Ref<ls::GameObject>>& carried) {
    for (auto& ref : carried)
        if (auto* o = ref.get()) {
            o->setActive(false);
            if (auto* gm = GameManager::instance.get())
                if (auto* container = gm->otherObjectsTransform.get())
                    o->transform().setParent(&container->transform());
        }
    carried.clear();
}

}  // namespace lodestone
