#pragma once
// Stand-in for network B's SDK: interstitial, rewarded-video and native ad objects made for a
// placement id. An object delivers its callbacks through the scene object it was registered with,
// in the frame's platform-events phase, and only while that object exists and the ad has not been
// disposed.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/engine.h"

namespace ls::services::networkb {

// Reward data a rewarded ad may carry for server-side validation of the view.
struct RewardData {
    std::string UserId;
    std::string Currency;
};

// What every network B ad object shares: its placement, registration, loading and disposal.
class AdObject : public std::enable_shared_from_this<AdObject> {
public:
    virtual ~AdObject() = default;
    const std::string& placementId() const { return placement_; }
    // The scene object through which callbacks arrive.
    void Register(GameObject& object);
    void LoadAd();
    // Loaded, not yet shown and not disposed.
    bool IsValid() const;
    void Dispose();
    bool disposed() const { return disposed_; }

protected:
    AdObject(std::string kind, std::string placement);
    // Queues `fn` for the events phase, recorded as `name`; dropped if the ad is disposed or its
    // registered object is gone by then.
    void deliver(double delay, std::string name, std::string detail, std::function<void()> fn);
    virtual void loaded() = 0;
    virtual void failed(const std::string& message) = 0;
    bool beginShow();

    std::string kind_;  // "interstitial", "rewarded", "native"
    std::string placement_;
    Ref<GameObject> registered_;
    enum class State { Idle, Loading, Loaded, Shown, Failed } state_ = State::Idle;
    bool disposed_ = false;
};

class InterstitialAd : public AdObject {
public:
    static std::shared_ptr<InterstitialAd> create(std::string placementId);

    std::function<void()> InterstitialAdDidLoad;
    std::function<void(const std::string& error)> InterstitialAdDidFailWithError;
    std::function<void()> InterstitialAdWillLogImpression;
    std::function<void()> InterstitialAdDidClick;
    std::function<void()> InterstitialAdDidClose;
    std::function<void()> interstitialAdActivityDestroyed;

    // Puts the ad up when it is valid; false otherwise.
    bool Show();

private:
    explicit InterstitialAd(std::string placement) : AdObject("interstitial", std::move(placement)) {}
    void loaded() override;
    void failed(const std::string& message) override;
};

class RewardedVideoAd : public AdObject {
public:
    static std::shared_ptr<RewardedVideoAd> create(std::string placementId,
                                                   std::optional<RewardData> rewardData = std::nullopt);

    std::function<void()> RewardedVideoAdDidLoad;
    std::function<void(const std::string& error)> RewardedVideoAdDidFailWithError;
    std::function<void()> RewardedVideoAdWillLogImpression;
    std::function<void()> RewardedVideoAdDidClick;
    std::function<void()> RewardedVideoAdDidClose;
    // Server-side validation of a view; raised only for ads that carry reward data.
    std::function<void()> RewardedVideoAdDidSucceed;
    std::function<void()> RewardedVideoAdDidFail;
    std::function<void()> rewardedVideoAdActivityDestroyed;

    bool Show();
    const std::optional<RewardData>& rewardData() const { return rewardData_; }

private:
    explicit RewardedVideoAd(std::string placement) : AdObject("rewarded", std::move(placement)) {}
    void loaded() override;
    void failed(const std::string& message) override;
    std::optional<RewardData> rewardData_;
};

// A native ad: its texts for the game to lay out itself, and the game's areas it is shown in. The
// SDK draws its own test pictures into the media and icon areas and counts presses on any
// registered area as clicks.
class NativeAd : public AdObject {
public:
    static std::shared_ptr<NativeAd> create(std::string placementId);

    std::function<void()> NativeAdDidLoad;
    std::function<void()> NativeAdDidDownloadMedia;
    std::function<void(const std::string& error)> NativeAdDidFailWithError;
    std::function<void()> NativeAdWillLogImpression;
    std::function<void()> NativeAdDidClick;

    // Filled once loaded.
    std::string AdvertiserName, SocialContext, Body, AdTranslation, CallToAction;
    // The game's media, call-to-action and icon areas (any may be null); the ad counts as seen
    // from then on.
    void RegisterGameObjectsForInteraction(GameObject* mediaView, GameObject* callToAction,
                                           GameObject* iconView);
    // The player pressed a registered area.
    void click();

private:
    explicit NativeAd(std::string placement) : AdObject("native", std::move(placement)) {}
    void loaded() override;
    void failed(const std::string& message) override;
};

// Network B's ad-choices mark, a small badge next to a native ad, drawn once an ad is handed to
// it. Sits on an object with a rect in the game's panel.
class AdChoices : public Component {
public:
    void SetAd(const std::shared_ptr<NativeAd>& ad);
    const std::weak_ptr<NativeAd>& ad() const { return ad_; }
    std::string_view typeName() const override { return "AdChoices"; }

private:
    std::weak_ptr<NativeAd> ad_;
    bool drawn_ = false;
};

}  // namespace ls::services::networkb
