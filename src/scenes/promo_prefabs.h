#pragma once
// Templates of the promotion layer.

#include "platform/core/engine.h"

namespace lodestone {

// The house interstitial's template, which the ad mediator copies as its own child.
const ls::Prefab& truminCrossPromoPrefab();

}  // namespace lodestone
