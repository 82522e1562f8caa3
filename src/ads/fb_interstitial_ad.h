#pragma once
// Network B's interstitial adapter: holds one ad object at a time, keeps its own loaded flag,
// shows the ad when asked and disposes it when it closes.

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/services/network_b.h"

namespace lodestone {

class FBInterstitialAd : public ls::Component {
public:
    std::shared_ptr<ls::services::networkb::InterstitialAd> interstitialAd;
    bool isLoaded = false;
    bool didClose = false;

    void RequestInterstitial(const std::string& addUnitId);
    // True only if a loaded ad was shown.
    bool ShowInterstitial();

    void onDestroy() override;
    std::string_view typeName() const override { return "FBInterstitialAd"; }
};

}  // namespace lodestone
