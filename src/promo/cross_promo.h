#pragma once
// The house interstitial: a full-screen promotion of the maker's other games.

#include "platform/core/engine.h"

namespace lodestone {

class CrossPromo : public ls::Component {
public:
    // Shows the house interstitial if one is ready; otherwise does nothing.
    void showTruminAds();
    std::string_view typeName() const override { return "CrossPromo"; }
};

}  // namespace lodestone
