#pragma once
// Templates of the promotion layer, and the menu's promo icon.

#include "platform/core/engine.h"

namespace lodestone {

class PromoIcon2;

// The house interstitial: an object carrying a canvas, with a child carrying CrossPromo and a
// canvas group, the title "_t8t_title", the picture "_promo512" and the store and close buttons.
// The ad mediator instantiates it as its own child.
const ls::Prefab& truminCrossPromoPrefab();

// A promo icon in the top-right corner of `parent` (a canvas or a screen on one), hidden until
// its picture is in; a tap calls goPromoGame.
PromoIcon2* buildPromoIcon(ls::Engine& e, ls::Transform& parent);

}  // namespace lodestone
