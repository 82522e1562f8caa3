#pragma once
// Small rules every magnet shares: the spawn grid and the match's mode.

#include "match/game_manager.h"
#include "platform/core/math.h"
#include "platform/core/random.h"

namespace lodestone {

// A point of the spawn grid at height y: x = 10a with a in -15..14 drawn first, then z = 10b
// with b in -18..17.
inline ls::Vec3 spawnGridPoint(ls::Random& rng, float y) {
    const int a = rng.range(-15, 15);
    const int b = rng.range(-18, 18);
    return {10.0f * static_cast<float>(a), y, 10.0f * static_cast<float>(b)};
}

// Whether this arena's match is the timed one (no manager: not).
inline bool isTimeBased() {
    auto* gm = GameManager::instance.get();
    return gm && gm->currentMode == GameMode::timeBase;
}

}  // namespace lodestone
