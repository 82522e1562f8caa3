/*
 * Loads, shows and disposes one network B rewarded video at a time, and pays the reward through
 * the mediator. A request builds a new ad object, attaches its callbacks and starts loading; the
 * load callback raises isLoaded, which the next show consumes. Closing the ad is what triggers the
 * reward, after which the object is disposed and a new request is needed.
 */
#include "ads/fb_rewarded_video_ad.h"

#include "ads/trumin_sdk.h"
#include "platform/core/log.h"

namespace lodestone {

using ls::Debug;
namespace networkb = ls::services::networkb;

void FBRewardedVideoAd::RequestRewardedVideo(const std::string& adUnitID) {
    Debug::log("FB Loading rewardedVideo ad...");
    // The loaded ad carries no reward data, so network B's server validation never reports; the
    // reward is granted on close.
    rewardedVideoAd = networkb::RewardedVideoAd::create(adUnitID);
    rewardedVideoAd->Register(*gameObject());
    // The ad's callbacks can outlive this component, so they hold a handle and return early when
    // it no longer leads to an object.
    ls::Ref<FBRewardedVideoAd> self = this;
    rewardedVideoAd->RewardedVideoAdDidLoad = [self] {
        FBRewardedVideoAd* me = self.get();
        if (!me) return;
        Debug::log("FB RewardedVideo ad loaded.");
        me->isLoaded = true;
        me->didClose = false;
        const bool valid = me->rewardedVideoAd && me->rewardedVideoAd->IsValid();
        Debug::log(std::string("FB Ad loaded and is ") + (valid ? "valid" : "invalid") +
                   ". Click show to present!");
    };
    rewardedVideoAd->RewardedVideoAdDidFailWithError = [](const std::string& error) {
        Debug::log("FB RewardedVideo ad failed to load with error: " + error);
        Debug::log("FB RewardedVideo ad failed to load. Check console for details.");
    };
    rewardedVideoAd->RewardedVideoAdWillLogImpression = [] {
        Debug::log("FB RewardedVideo ad logged impression.");
    };
    rewardedVideoAd->RewardedVideoAdDidClick = [] { Debug::log("FB RewardedVideo ad clicked."); };
    rewardedVideoAd->RewardedVideoAdDidSucceed = [] {
        Debug::log("FB Rewarded video ad validated by server");
        Debug::log("FB giving reward to user");
    };
    rewardedVideoAd->RewardedVideoAdDidFail = [] {
        Debug::log("FB Rewarded video ad not validated, or no response from server");
        Debug::log("FB no reward for user. because video failed");
    };
    rewardedVideoAd->RewardedVideoAdDidClose = [self] {
        FBRewardedVideoAd* me = self.get();
        if (!me) return;
        Debug::log("FB Rewarded video ad did close.");
        Debug::log("FB giving reward on ad close");
        // Without a mediator no button is rewarded, but the close is still recorded and the ad
        // disposed.
        if (TruminSdk* sdk = TruminSdk::Instance()) sdk->rewardedCompletedSuccessfulyGiveReward();
        // Marks the normal ending, so an activity-destroyed event arriving later returns early
        // instead of logging an unclosed ad.
        me->didClose = true;
        if (me->rewardedVideoAd) {
            me->rewardedVideoAd->Dispose();
            me->rewardedVideoAd.reset();
        }
    };
    rewardedVideoAd->rewardedVideoAdActivityDestroyed = [self] {
        FBRewardedVideoAd* me = self.get();
        if (!me || me->didClose) return;
        Debug::log("FB Rewarded video activity destroyed without being closed first.");
        Debug::log("FB Game should resume. User should not get a reward.");
    };
    // Loading starts last, once every handler is attached, so no result can arrive unheard.
    rewardedVideoAd->LoadAd();
}

bool FBRewardedVideoAd::ShowRewardedVideo() {
    // A loaded flag left by an object that a close has since disposed counts as nothing loaded.
    if (isLoaded && !rewardedVideoAd) isLoaded = false;
    if (isLoaded) {
        // Cleared before the attempt, so one load allows one call to Show(). If that call fails,
        // the code falls through to false and the mediator can try its next source.
        isLoaded = false;
        // The flag may be an older object's: the held one can still be loading or have failed.
        if (rewardedVideoAd->Show()) return true;
    }
    Debug::log("FB Ad not loaded. Click load to request an ad.");
    return false;
}

void FBRewardedVideoAd::onDestroy() {
    if (rewardedVideoAd) {
        rewardedVideoAd->Dispose();
        rewardedVideoAd.reset();
    }
    Debug::log("FB RewardedVideoAdTest was destroyed!");
}

}  // namespace lodestone
