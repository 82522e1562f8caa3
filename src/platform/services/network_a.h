#pragma once
// Stand-in for network A's SDK: banners, interstitials and the one shared rewarded-video object,
// with the events the real SDK raises. Loads answer after the configured delay with fill or no
// fill; events arrive in the frame's platform-events phase.

#include <memory>
#include <string>

#include "platform/services/ad_event.h"

namespace ls::services {
struct AdBanner;
}

namespace ls::services::networka {

// Built from a fresh builder with nothing added.
struct AdRequest {
    class Builder {
    public:
        AdRequest Build() const { return {}; }
    };
};

struct AdSize {
    int width = 320, height = 50;  // dp; width 0 is the full screen width (smart banner)
    const char* name = "Banner";
    static const AdSize Banner, MediumRectangle, IABBanner, Leaderboard, SmartBanner;
};

// Numbered as the presenter's BannerAnchor.
enum class AdPosition {
    Top = 0,
    Bottom = 1,
    TopLeft = 2,
    TopRight = 3,
    BottomLeft = 4,
    BottomRight = 5,
    Center = 6
};

struct AdFailedToLoadEventArgs {
    std::string Message;
};

struct Reward {
    std::string Type;
    double Amount = 0;
};

class MobileAds {
public:
    static void Initialize(const std::string& appId);
};

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    static std::shared_ptr<BannerView> create(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();

    AdEvent<BannerView> OnAdLoaded;
    AdEvent<BannerView, AdFailedToLoadEventArgs> OnAdFailedToLoad;
    AdEvent<BannerView> OnAdOpening;
    AdEvent<BannerView> OnAdClosed;
    AdEvent<BannerView> OnAdLeavingApplication;

    // Loads the banner; once loaded it shows itself, as network A's banners do.
    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    bool visible() const;
    const std::string& adUnitId() const { return unit_; }
    std::string toString() const;

private:
    BannerView() = default;
    std::string unit_;
    AdSize size_;
    AdPosition position_ = AdPosition::Bottom;
    std::shared_ptr<AdBanner> strip_;  // what the presenter draws
};

class InterstitialAd : public std::enable_shared_from_this<InterstitialAd> {
public:
    static std::shared_ptr<InterstitialAd> create(std::string adUnitId);

    AdEvent<InterstitialAd> OnAdLoaded;
    AdEvent<InterstitialAd, AdFailedToLoadEventArgs> OnAdFailedToLoad;
    AdEvent<InterstitialAd> OnAdOpening;
    AdEvent<InterstitialAd> OnAdClosed;

    void LoadAd(const AdRequest& request);
    // Loaded and not yet shown (an interstitial shows once).
    bool IsLoaded() const;
    // Puts the ad up if it is loaded; otherwise does nothing.
    void Show();
    const std::string& adUnitId() const { return unit_; }
    std::string toString() const;

private:
    InterstitialAd() = default;
    enum class State { Idle, Loading, Loaded, Shown, Failed };
    std::string unit_;
    State state_ = State::Idle;
};

// Network A's single rewarded-video object; every caller gets the same one.
class RewardBasedVideoAd : public std::enable_shared_from_this<RewardBasedVideoAd> {
public:
    static std::shared_ptr<RewardBasedVideoAd> Instance();

    AdEvent<RewardBasedVideoAd> OnAdLoaded;
    AdEvent<RewardBasedVideoAd, AdFailedToLoadEventArgs> OnAdFailedToLoad;
    AdEvent<RewardBasedVideoAd> OnAdOpening;
    AdEvent<RewardBasedVideoAd> OnAdStarted;
    AdEvent<RewardBasedVideoAd, Reward> OnAdRewarded;
    AdEvent<RewardBasedVideoAd> OnAdClosed;
    AdEvent<RewardBasedVideoAd> OnAdLeavingApplication;

    void LoadAd(const AdRequest& request, const std::string& adUnitId);
    bool IsLoaded() const;
    void Show();
    std::string toString() const { return "RewardBasedVideoAd"; }

    // What the test unit pays out (network A's configuration of the ad unit).
    static inline const Reward kTestReward{"coins", 10};

private:
    RewardBasedVideoAd() = default;
    enum class State { Idle, Loading, Loaded, Shown };
    std::string unit_;
    State state_ = State::Idle;
};

}  // namespace ls::services::networka
