#include "platform/services/network_b.h"

#include "platform/services/service_hub.h"

namespace ls::services::networkb {

namespace {
constexpr const char* kService = "network-b";
constexpr const char* kNoFill = "No fill";

ServiceHub& hub() {
    return ServiceHub::get();
}

void call(const std::function<void()>& fn) {
    if (fn) fn();
}
}  // namespace

AdObject::AdObject(std::string kind, std::string placement)
    : kind_(std::move(kind)), placement_(std::move(placement)) {
    hub().record(kService, kind_ + ".create", placement_);
}

void AdObject::Register(GameObject& object) {
    registered_ = &object;
    hub().record(kService, kind_ + ".register", placement_ + " " + object.name());
}

void AdObject::deliver(double delay, std::string name, std::string detail, std::function<void()> fn) {
    std::shared_ptr<AdObject> self = shared_from_this();
    hub().post(delay, [self, name = std::move(name), detail = std::move(detail), fn = std::move(fn)] {
        if (self->disposed_ || !self->registered_) return;
        hub().record(kService, self->kind_ + "." + name, detail, true);
        fn();
    });
}

void AdObject::LoadAd() {
    hub().record(kService, kind_ + ".load", placement_);
    if (disposed_ || state_ != State::Idle) return;
    state_ = State::Loading;
    const bool fill = hub().fills("b", kind_);
    deliver(hub().settings().loadSeconds, fill ? "didLoad" : "didFailWithError", fill ? "" : kNoFill,
            [this, fill] {
                state_ = fill ? State::Loaded : State::Failed;
                if (fill)
                    loaded();
                else
                    failed(kNoFill);
            });
}

bool AdObject::IsValid() const {
    return !disposed_ && state_ == State::Loaded;
}

void AdObject::Dispose() {
    if (disposed_) return;
    disposed_ = true;
    hub().record(kService, kind_ + ".dispose", placement_);
}

bool AdObject::beginShow() {
    hub().record(kService, kind_ + ".show", placement_);
    if (!IsValid()) return false;
    state_ = State::Shown;
    return true;
}

// ---------------------------------------------------------------- interstitial

std::shared_ptr<InterstitialAd> InterstitialAd::create(std::string placementId) {
    return std::shared_ptr<InterstitialAd>(new InterstitialAd(std::move(placementId)));
}

void InterstitialAd::loaded() {
    call(InterstitialAdDidLoad);
}

void InterstitialAd::failed(const std::string& message) {
    if (InterstitialAdDidFailWithError) InterstitialAdDidFailWithError(message);
}

bool InterstitialAd::Show() {
    if (!beginShow()) return false;
    auto self = std::static_pointer_cast<InterstitialAd>(shared_from_this());
    deliver(0, "willLogImpression", "", [self] { call(self->InterstitialAdWillLogImpression); });
    FullScreenAd shown;
    shown.network = "Network B";
    shown.format = "Interstitial";
    shown.closed = [self](bool) {
        self->deliver(0, "didClose", "", [self] { call(self->InterstitialAdDidClose); });
        self->deliver(0, "activityDestroyed", "", [self] { call(self->interstitialAdActivityDestroyed); });
    };
    shown.left = [self] {
        self->deliver(0, "activityDestroyed", "", [self] { call(self->interstitialAdActivityDestroyed); });
    };
    hub().present(std::move(shown));
    return true;
}

// ---------------------------------------------------------------- rewarded video

std::shared_ptr<RewardedVideoAd> RewardedVideoAd::create(std::string placementId,
                                                         std::optional<RewardData> rewardData) {
    auto ad = std::shared_ptr<RewardedVideoAd>(new RewardedVideoAd(std::move(placementId)));
    ad->rewardData_ = std::move(rewardData);
    return ad;
}

void RewardedVideoAd::loaded() {
    call(RewardedVideoAdDidLoad);
}

void RewardedVideoAd::failed(const std::string& message) {
    if (RewardedVideoAdDidFailWithError) RewardedVideoAdDidFailWithError(message);
}

bool RewardedVideoAd::Show() {
    if (!beginShow()) return false;
    auto self = std::static_pointer_cast<RewardedVideoAd>(shared_from_this());
    deliver(0, "willLogImpression", "", [self] { call(self->RewardedVideoAdWillLogImpression); });
    FullScreenAd shown;
    shown.network = "Network B";
    shown.format = "Rewarded video";
    shown.countdown = ServiceHub::kRewardedCountdown;
    shown.closed = [self](bool watched) {
        // Only a view of an ad with reward data can be validated by network B's server.
        if (self->rewardData_) {
            if (watched)
                self->deliver(0, "didSucceed", "", [self] { call(self->RewardedVideoAdDidSucceed); });
            else
                self->deliver(0, "didFail", "", [self] { call(self->RewardedVideoAdDidFail); });
        }
        self->deliver(0, "didClose", watched ? "watched" : "early",
                      [self] { call(self->RewardedVideoAdDidClose); });
        self->deliver(0, "activityDestroyed", "", [self] { call(self->rewardedVideoAdActivityDestroyed); });
    };
    shown.left = [self] {
        self->deliver(0, "activityDestroyed", "", [self] { call(self->rewardedVideoAdActivityDestroyed); });
    };
    hub().present(std::move(shown));
    return true;
}

// ---------------------------------------------------------------- native

std::shared_ptr<NativeAd> NativeAd::create(std::string placementId) {
    return std::shared_ptr<NativeAd>(new NativeAd(std::move(placementId)));
}

void NativeAd::loaded() {
    AdvertiserName = "Test ad";
    SocialContext = "Network B";
    Body = "A stand-in native ad: no advertiser behind it.";
    AdTranslation = "Sponsored";
    CallToAction = "Learn more";
    call(NativeAdDidLoad);
    deliver(0, "didDownloadMedia", "", [this] { call(NativeAdDidDownloadMedia); });
}

void NativeAd::failed(const std::string& message) {
    if (NativeAdDidFailWithError) NativeAdDidFailWithError(message);
}

void NativeAd::RegisterGameObjectsForInteraction(GameObject* mediaView, GameObject* iconView,
                                                 GameObject* callToAction) {
    auto name = [](GameObject* o) { return o ? o->name() : std::string("none"); };
    hub().record(kService, "native.registerForInteraction",
                 name(mediaView) + " " + name(iconView) + " " + name(callToAction));
    if (IsValid()) deliver(0, "willLogImpression", "", [this] { call(NativeAdWillLogImpression); });
}

void AdChoices::SetAd(const std::shared_ptr<NativeAd>& ad) {
    ad_ = ad;
    hub().record(kService, "native.adChoices", ad ? ad->placementId() : "none");
}

}  // namespace ls::services::networkb
