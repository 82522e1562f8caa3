#include "ads/fb_interstitial_ad.h"

#include "platform/core/log.h"

namespace lodestone {

using ls::Debug;
namespace networkb = ls::services::networkb;

void FBInterstitialAd::RequestInterstitial(const std::string& addUnitId) {
    Debug::log("FB Loading interstitial ad...");
    // The previous object is replaced, not disposed.
    interstitialAd = networkb::InterstitialAd::create(addUnitId);
    interstitialAd->Register(*gameObject());
    // The callbacks capture this handle instead of a bare this, because the ad may call back after
    // the component is gone; get() then gives null and they return.
    ls::Ref<FBInterstitialAd> self = this;
    interstitialAd->InterstitialAdDidLoad = [self] {
        FBInterstitialAd* me = self.get();
        if (!me) return;
        Debug::log("FB Interstitial ad loaded.");
        me->isLoaded = true;
        me->didClose = false;
        // The pointer is tested first because a close may have disposed and reset the held ad
        // before this load reported.
        const bool valid = me->interstitialAd && me->interstitialAd->IsValid();
        Debug::log(std::string("FB Ad loaded and is ") + (valid ? "valid" : "invalid") +
                   ". Click show to present!");
    };
    interstitialAd->InterstitialAdDidFailWithError = [](const std::string& error) {
        Debug::log("FB Interstitial ad failed to load with error: " + error);
        Debug::log("FB Interstitial ad failed to load. Check console for details.");
    };
    interstitialAd->InterstitialAdWillLogImpression = [] {
        Debug::log("FB Interstitial ad logged impression.");
    };
    interstitialAd->InterstitialAdDidClick = [] { Debug::log("FB Interstitial ad clicked."); };
    interstitialAd->InterstitialAdDidClose = [self] {
        FBInterstitialAd* me = self.get();
        if (!me) return;
        Debug::log("FB Interstitial ad did close.");
        // Makes a later activity-destroyed callback return early, so that one logs only when no
        // close came first. The next load sets it back to false.
        me->didClose = true;
        // The object held now, which a reload may already have replaced; it is never used again.
        if (me->interstitialAd) {
            me->interstitialAd->Dispose();
            me->interstitialAd.reset();
        }
    };
    interstitialAd->interstitialAdActivityDestroyed = [self] {
        FBInterstitialAd* me = self.get();
        if (!me || me->didClose) return;
        Debug::log("FB Interstitial activity destroyed without being closed first.");
        Debug::log("FB Game should resume.");
    };
    interstitialAd->LoadAd();
}

bool FBInterstitialAd::ShowInterstitial() {
    // A loaded flag left by an object that a close has since disposed counts as nothing loaded.
    if (isLoaded && !interstitialAd) isLoaded = false;
    if (isLoaded) {
        isLoaded = false;
        // The flag may be an older object's: the held one can still be loading or have failed.
        if (interstitialAd->Show()) return true;
    }
    Debug::log("FB Ad not loaded. Click load to request an ad.");
    return false;
}

void FBInterstitialAd::onDestroy() {
    // Covers an ad that was never closed; after a close the pointer is already null.
    if (interstitialAd) {
        interstitialAd->Dispose();
        interstitialAd.reset();
    }
    Debug::log("FB InterstitialAdTest was destroyed!");
}

}  // namespace lodestone
