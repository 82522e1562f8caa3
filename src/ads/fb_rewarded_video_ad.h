#pragma once
// Network B's rewarded-video adapter: the interstitial adapter's twin, plus the reward, which it
// grants when the ad closes.

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/services/network_b.h"

namespace lodestone {

class FBRewardedVideoAd : public ls::Component {
public:
    std::shared_ptr<ls::services::networkb::RewardedVideoAd> rewardedVideoAd;
    bool isLoaded = false;
    bool didClose = false;

    void RequestRewardedVideo(const std::string& adUnitID);
    // True only if a loaded ad was shown.
    bool ShowRewardedVideo();

    void onDestroy() override;
    std::string_view typeName() const override { return "FBRewardedVideoAd"; }
};

}  // namespace lodestone
