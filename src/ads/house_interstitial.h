#pragma once
// What the mediator asks of the house interstitial that its promotion prefab carries: to show
// itself. The promotion layer builds it (CrossPromo); the mediator knows only this.

#include "platform/core/component.h"

namespace lodestone {

class HouseInterstitial : public ls::Component {
public:
    // Shows the panel if a promotion is ready; reports nothing back.
    virtual void showTruminAds() = 0;
};

}  // namespace lodestone
