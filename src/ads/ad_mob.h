#pragma once
// Network A's adapter: turns the mediator's requests into network A calls, writes every network A
// event to the debug log and hands the rewarded-video reward to the mediator's reward path. A
// plain object owned by the mediator.

#include <memory>
#include <string>

#include "platform/services/network_a.h"

namespace lodestone {

namespace networka = ls::services::networka;

class AdMob {
public:
    // Network A's published sample units, used for banners and interstitials in debug builds.
    static constexpr const char* kSampleBannerUnit = "ca-app-pub-3940256099942544/6300978111";
    static constexpr const char* kSampleInterstitialUnit = "ca-app-pub-3940256099942544/1033173712";

    AdMob();
    ~AdMob();
    AdMob(const AdMob&) = delete;
    AdMob& operator=(const AdMob&) = delete;

    std::shared_ptr<networka::BannerView> bannerView;
    std::shared_ptr<networka::RewardBasedVideoAd> rewardBasedVideo;

    void RequestBanner(const std::string& adID, networka::AdSize adSize, networka::AdPosition adPosition);
    void ShowAdmobBanner();
    void HideAdmobBanner();
    void RequestInterstitial(const std::string& adUnitId);
    // True only if a loaded interstitial was shown.
    bool ShowInterstitial();
    // Once per run: takes the shared rewarded-video object, attaches the handlers, requests.
    void InitRewardBasedVideo(const std::string& adUnitId);
    void RequestRewardBasedVideo();

    // The held interstitial (tests).
    const std::shared_ptr<networka::InterstitialAd>& currentInterstitial() const { return interstitial; }

    void BanHandleOnAdLoaded(networka::BannerView& sender, const ls::services::EventArgs& args);
    void BanHandleOnAdFailedToLoad(networka::BannerView& sender,
                                   const networka::AdFailedToLoadEventArgs& args);
    void BanHandleOnAdOpened(networka::BannerView& sender, const ls::services::EventArgs& args);
    void BanHandleOnAdClosed(networka::BannerView& sender, const ls::services::EventArgs& args);
    void BanHandleOnAdLeavingApplication(networka::BannerView& sender, const ls::services::EventArgs& args);
    void HandleInterstitialLoaded(networka::InterstitialAd& sender, const ls::services::EventArgs& args);
    void HandleInterstitialFailed(networka::InterstitialAd& sender,
                                  const networka::AdFailedToLoadEventArgs& args);
    void HandleInterstitialOpened(networka::InterstitialAd& sender, const ls::services::EventArgs& args);
    void HandleInterstitialClosed(networka::InterstitialAd& sender, const ls::services::EventArgs& args);
    void HandleRewardBasedVideoLoaded(networka::RewardBasedVideoAd& sender,
                                      const ls::services::EventArgs& args);
    void HandleRewardBasedVideoFailedToLoad(networka::RewardBasedVideoAd& sender,
                                            const networka::AdFailedToLoadEventArgs& args);
    void HandleRewardBasedVideoOpened(networka::RewardBasedVideoAd& sender,
                                      const ls::services::EventArgs& args);
    void HandleRewardBasedVideoStarted(networka::RewardBasedVideoAd& sender,
                                       const ls::services::EventArgs& args);
    void HandleRewardBasedVideoRewarded(networka::RewardBasedVideoAd& sender, const networka::Reward& args);
    void HandleRewardBasedVideoClosed(networka::RewardBasedVideoAd& sender,
                                      const ls::services::EventArgs& args);
    void HandleRewardBasedVideoLeftApplication(networka::RewardBasedVideoAd& sender,
                                               const ls::services::EventArgs& args);

private:
    // Attaches `handler` so it stops running once this adapter is gone (the SDK's objects outlive it).
    template <class Sender, class Args>
    void attach(ls::services::AdEvent<Sender, Args>& event, void (AdMob::*handler)(Sender&, const Args&));

    std::shared_ptr<networka::InterstitialAd> interstitial;
    std::string rewardedAdUnitId;
    std::shared_ptr<AdMob*> self_;
};

}  // namespace lodestone
