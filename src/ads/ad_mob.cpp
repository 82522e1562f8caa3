/*
 * Forwards banner, interstitial and rewarded-video requests to network A and receives its events
 * through handlers bound by attach. A request creates or fetches the ad object, binds the handlers
 * and only then starts the load. Most handlers just log; the rewarded-video ones also pass the
 * reward to TruminSdk and request the next video after a close. Handlers reach the adapter through
 * the shared cell self_, which the destructor clears.
 */
#include "ads/ad_mob.h"

#include <sstream>

#include "ads/trumin_sdk.h"
#include "platform/app/app_info.h"
#include "platform/core/log.h"

namespace lodestone {

using ls::Debug;
using ls::services::EventArgs;

// The cell holds a plain pointer back to this object. That pointer stays right for the adapter's
// whole life because copying is deleted, so the object never changes address.
AdMob::AdMob() : self_(std::make_shared<AdMob*>(this)) {}

// Clearing the cell matters even though the handlers hold it weakly: if the adapter is destroyed
// while one handler has the cell locked, another event fired in that time can still lock it, and
// must find null there.
AdMob::~AdMob() {
    *self_ = nullptr;
}

template <class Sender, class Args>
void AdMob::attach(ls::services::AdEvent<Sender, Args>& event, void (AdMob::*handler)(Sender&, const Args&)) {
    // A weak copy, so handlers left in a network object don't keep the cell alive after the
    // adapter is gone.
    std::weak_ptr<AdMob*> weak = self_;
    event += [weak, handler](Sender& sender, const Args& args) {
        // Both tests are needed: lock() fails once the cell is freed, and *self is null if the
        // adapter died while something still held the cell.
        if (auto self = weak.lock(); self && *self) ((*self)->*handler)(sender, args);
    };
}

void AdMob::RequestBanner(const std::string& adID, networka::AdSize adSize, networka::AdPosition adPosition) {
    // A debug build ignores adID and uses the sample unit, so the caller's unit is requested only
    // in other builds.
    const std::string unit = ls::AppInfo::isDebugBuild() ? kSampleBannerUnit : adID;
    bannerView = networka::BannerView::create(unit, adSize, adPosition);
    const networka::AdRequest request = networka::AdRequest::Builder().Build();
    // Handlers go on before LoadAd, so an event raised as early as during the load call still
    // reaches them.
    attach(bannerView->OnAdLoaded, &AdMob::BanHandleOnAdLoaded);
    attach(bannerView->OnAdFailedToLoad, &AdMob::BanHandleOnAdFailedToLoad);
    attach(bannerView->OnAdOpening, &AdMob::BanHandleOnAdOpened);
    attach(bannerView->OnAdClosed, &AdMob::BanHandleOnAdClosed);
    attach(bannerView->OnAdLeavingApplication, &AdMob::BanHandleOnAdLeavingApplication);
    bannerView->LoadAd(request);
}

void AdMob::ShowAdmobBanner() {
    // Does nothing before the first RequestBanner, when no banner is held.
    if (bannerView) bannerView->Show();
}

void AdMob::HideAdmobBanner() {
    if (bannerView) bannerView->Hide();
}

void AdMob::RequestInterstitial(const std::string& adUnitId) {
    const std::string unit = ls::AppInfo::isDebugBuild() ? kSampleInterstitialUnit : adUnitId;
    interstitial = networka::InterstitialAd::create(unit);
    attach(interstitial->OnAdLoaded, &AdMob::HandleInterstitialLoaded);
    attach(interstitial->OnAdFailedToLoad, &AdMob::HandleInterstitialFailed);
    attach(interstitial->OnAdOpening, &AdMob::HandleInterstitialOpened);
    attach(interstitial->OnAdClosed, &AdMob::HandleInterstitialClosed);
    interstitial->LoadAd(networka::AdRequest::Builder().Build());
}

bool AdMob::ShowInterstitial() {
    // No request yet and an ad that is still loading both end in false. Nothing is queued, so the
    // caller has to ask again later.
    if (interstitial && interstitial->IsLoaded()) {
        interstitial->Show();
        return true;
    }
    return false;
}

// Run this only once: attach adds handlers with +=, and Instance() hands out a shared object, so a
// second call would add a second set and a single reward event could be granted twice.
void AdMob::InitRewardBasedVideo(const std::string& adUnitId) {
    // Kept because later requests, including the one after each close, take no unit of their own.
    // Unlike the other two formats, no sample unit replaces it in debug builds.
    rewardedAdUnitId = adUnitId;
    rewardBasedVideo = networka::RewardBasedVideoAd::Instance();
    attach(rewardBasedVideo->OnAdLoaded, &AdMob::HandleRewardBasedVideoLoaded);
    attach(rewardBasedVideo->OnAdFailedToLoad, &AdMob::HandleRewardBasedVideoFailedToLoad);
    attach(rewardBasedVideo->OnAdOpening, &AdMob::HandleRewardBasedVideoOpened);
    attach(rewardBasedVideo->OnAdStarted, &AdMob::HandleRewardBasedVideoStarted);
    attach(rewardBasedVideo->OnAdRewarded, &AdMob::HandleRewardBasedVideoRewarded);
    attach(rewardBasedVideo->OnAdClosed, &AdMob::HandleRewardBasedVideoClosed);
    attach(rewardBasedVideo->OnAdLeavingApplication, &AdMob::HandleRewardBasedVideoLeftApplication);
    Debug::log("admob rewarded call back initialized once only");
    RequestRewardBasedVideo();
}

void AdMob::RequestRewardBasedVideo() {
    Debug::log("Requesting new reward based video");
    // Without InitRewardBasedVideo there is no object to load into, so the call only logs.
    if (rewardBasedVideo) rewardBasedVideo->LoadAd(networka::AdRequest::Builder().Build(), rewardedAdUnitId);
}

// ---------------------------------------------------------------- banner events

void AdMob::BanHandleOnAdLoaded(networka::BannerView&, const EventArgs&) {
    Debug::log("Banner OnAdLoaded event received.");
}
void AdMob::BanHandleOnAdFailedToLoad(networka::BannerView&, const networka::AdFailedToLoadEventArgs& args) {
    Debug::log("Banner Failed to load: " + args.Message);
}
void AdMob::BanHandleOnAdOpened(networka::BannerView&, const EventArgs&) {
    Debug::log("Banner HandleAdOpened event received");
}
void AdMob::BanHandleOnAdClosed(networka::BannerView&, const EventArgs&) {
    Debug::log("Banner HandleAdClosed event received");
}
void AdMob::BanHandleOnAdLeavingApplication(networka::BannerView&, const EventArgs&) {
    Debug::log("Banner HandleAdLeftApplication event received");
}

// ---------------------------------------------------------------- interstitial events

void AdMob::HandleInterstitialLoaded(networka::InterstitialAd&, const EventArgs&) {
    Debug::log("Interstitial is Loaded Now, Ready To be Displayed");
}
void AdMob::HandleInterstitialFailed(networka::InterstitialAd& sender,
                                     const networka::AdFailedToLoadEventArgs&) {
    Debug::log("Interstitial is Failed" + sender.toString());
}
void AdMob::HandleInterstitialOpened(networka::InterstitialAd&, const EventArgs&) {
    Debug::log("Interstitial is Opened");
}
void AdMob::HandleInterstitialClosed(networka::InterstitialAd&, const EventArgs&) {
    Debug::log("Interstitial is Closed");
}

// ---------------------------------------------------------------- rewarded events

void AdMob::HandleRewardBasedVideoLoaded(networka::RewardBasedVideoAd&, const EventArgs&) {
    Debug::log("HandleRewardBasedVideoLoaded Callback event received");
    Debug::log("Admob Rewarded interstitial is completly loaded.");
}
// Only logs; no new request is made from here. The next one comes from a close or from a caller of
// RequestRewardBasedVideo.
void AdMob::HandleRewardBasedVideoFailedToLoad(networka::RewardBasedVideoAd&,
                                               const networka::AdFailedToLoadEventArgs& args) {
    Debug::log("HandleRewardBasedVideoFailedToLoad event received with message: " + args.Message);
}
void AdMob::HandleRewardBasedVideoOpened(networka::RewardBasedVideoAd&, const EventArgs&) {
    Debug::log("HandleRewardBasedVideoOpened event received");
}
void AdMob::HandleRewardBasedVideoStarted(networka::RewardBasedVideoAd&, const EventArgs&) {
    Debug::log("HandleRewardBasedVideoStarted event received");
}
// Amount and Type go to the log only. The SDK call takes no arguments, so what the player receives
// does not depend on the values network A sends.
void AdMob::HandleRewardBasedVideoRewarded(networka::RewardBasedVideoAd&, const networka::Reward& args) {
    std::ostringstream amount;
    amount << args.Amount;  // the shortest plain form: 10, 2.5
    Debug::log("Admob: HandleRewardBasedVideoRewarded event received for " + amount.str() + " " + args.Type);
    // With no TruminSdk instance the reward is skipped, leaving only the log line.
    if (TruminSdk* sdk = TruminSdk::Instance()) sdk->rewardedCompletedSuccessfulyGiveReward();
}
void AdMob::HandleRewardBasedVideoClosed(networka::RewardBasedVideoAd&, const EventArgs&) {
    Debug::log("HandleRewardBasedVideoClosed event received");
    // Starts loading the next video as soon as this one closes, with the unit stored at
    // initialization, so the shared object can be shown again later.
    RequestRewardBasedVideo();
}
void AdMob::HandleRewardBasedVideoLeftApplication(networka::RewardBasedVideoAd&, const EventArgs&) {
    Debug::log("HandleRewardBasedVideoLeftApplication event received");
}

}  // namespace lodestone
