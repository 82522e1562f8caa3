/*
 * Runs ads through a shared life cycle: a load moves an idle ad to loading and then to loaded or
 * failed, and a show uses a loaded ad up. A load's answer and the caller's callbacks go through
 * deliver, which drops them if the ad is disposed or has no registered GameObject by then, so
 * Register has to come before the answer is due. Interstitials and rewarded videos hand a
 * full-screen ad to the presenter, whose callbacks lead back into deliver. Native ads are instead
 * drawn into the caller's own objects and take clicks from buttons there.
 */
#include "platform/services/network_b.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/services/service_hub.h"
#include "platform/ui/ui.h"

namespace ls::services::networkb {

namespace {
constexpr const char* kService = "network-b";
constexpr const char* kNoFill = "No fill";

ServiceHub& hub() {
    return ServiceHub::get();
}

// An unset std::function throws bad_function_call when invoked, so a callback the caller never
// assigned is skipped.
void call(const std::function<void()>& fn) {
    if (fn) fn();
}
}  // namespace

AdObject::AdObject(std::string kind, std::string placement)
    : kind_(std::move(kind)), placement_(std::move(placement)) {
    hub().journal().record(kService, kind_ + ".create", placement_);
}

void AdObject::Register(GameObject& object) {
    registered_ = &object;
    hub().journal().record(kService, kind_ + ".register", placement_ + " " + object.name());
}

void AdObject::deliver(double delay, std::string name, std::string detail, std::function<void()> fn) {
    // Holding self keeps the ad alive until the delivery, which is also what lets fn capture a
    // bare this, as LoadAd does.
    std::shared_ptr<AdObject> self = shared_from_this();
    hub().callbacks().post(delay,
                           [self, name = std::move(name), detail = std::move(detail), fn = std::move(fn)] {
                               // Checked at delivery, not at posting, so events already queued
                               // when the ad is disposed are lost. A load's answer dropped here
                               // leaves the state at Loading, and LoadAd then refuses another try.
                               if (self->disposed_ || !self->registered_) return;
                               hub().journal().record(kService, self->kind_ + "." + name, detail, true);
                               fn();
                           });
}

void AdObject::LoadAd() {
    hub().journal().record(kService, kind_ + ".load", placement_);
    // Loads once: when a load has begun the state doesn't return to Idle, so another try needs a
    // new object.
    if (disposed_ || state_ != State::Idle) return;
    state_ = State::Loading;
    const bool fill = hub().settings().fills("b", kind_);
    deliver(hub().settings().loadSeconds, fill ? "didLoad" : "didFailWithError", fill ? "" : kNoFill,
            [this, fill] {
                // Set before the hooks run, so a didLoad callback can call Show at once and
                // NativeAd::loaded can still turn the state to Failed.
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
    hub().journal().record(kService, kind_ + ".dispose", placement_);
}

bool AdObject::beginShow() {
    hub().journal().record(kService, kind_ + ".show", placement_);
    // The attempt is journalled even when refused. Shown replaces Loaded below, so IsValid turns
    // false and a second show of the same ad is refused.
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
    // Leaving reports only the destroyed activity, with no didClose, so a caller that resumes its
    // game after the ad has to listen for activityDestroyed.
    shown.left = [self] {
        self->deliver(0, "activityDestroyed", "", [self] { call(self->interstitialAdActivityDestroyed); });
    };
    hub().presenter().present(std::move(shown));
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
    shown.countdown = AdPresenter::kRewardedCountdown;
    shown.closed = [self](bool watched) {
        // Only a view of an ad with reward data can be validated by network B's server.
        if (self->rewardData_) {
            // The verdict is queued ahead of didClose, so it's known by the time the close
            // arrives. Without reward data neither verdict is sent, and only the journal's
            // "watched" or "early" tells the views apart.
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
    hub().presenter().present(std::move(shown));
    return true;
}

// ---------------------------------------------------------------- native

namespace {
// The stand-in's pictures, made here: a banded gradient for the media and a ringed disc for the
// icon.
TexturePtr nativeMediaTexture() {
    // The function-local static is built on the first call and reused after it, so native ads
    // share one texture instead of making one per registration.
    static TexturePtr t = [] {
        const int w = 256, h = 128;
        std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float u = static_cast<float>(x) / (w - 1), v = static_cast<float>(y) / (h - 1);
                // Diagonal bands 16 pixels wide along x, alternately at full and 0.86 brightness:
                // x + y = 20 gives 20 / 16 = 1, odd, so that pixel is darkened.
                const float k = ((x + y) / 16) % 2 == 0 ? 1.0f : 0.86f;
                std::uint8_t* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
                // Pixel 0, 0 comes out as 40, 150, 200; pixel 255, 127, in a dark band (382 / 16 =
                // 23), as 163, 68, 120.
                p[0] = static_cast<std::uint8_t>((40 + 150 * u) * k);
                p[1] = static_cast<std::uint8_t>((150 - 70 * v) * k);
                p[2] = static_cast<std::uint8_t>((200 - 60 * u) * k);
                p[3] = 255;
            }
        return Texture::fromPixels(w, h, std::move(px), "network-b-native-media");
    }();
    return t;
}

TexturePtr nativeIconTexture() {
    static TexturePtr t = [] {
        const int n = 64;
        std::vector<std::uint8_t> px(static_cast<std::size_t>(n * n * 4));
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // The half-pixel shift samples pixel centres, which keeps the disc symmetric about
                // the middle: x = 31 and x = 32 give -1/128 and 1/128.
                const float dx = (x + 0.5f) / n - 0.5f, dy = (y + 0.5f) / n - 0.5f;
                const float r = std::sqrt(dx * dx + dy * dy);
                const bool ring = r > 0.30f && r < 0.42f;
                std::uint8_t* p = &px[static_cast<std::size_t>((y * n + x) * 4)];
                p[0] = ring ? 255 : 230;
                p[1] = ring ? 200 : 110;
                p[2] = ring ? 60 : 40;
                // Alpha fades over one pixel (1/64) at the disc's edge: full up to r = 0.484, half
                // at about 0.492 and zero from 0.5 on, corners included.
                p[3] = static_cast<std::uint8_t>(std::clamp((0.5f - r) * 64.0f, 0.0f, 1.0f) * 255);
            }
        return Texture::fromPixels(n, n, std::move(px), "network-b-native-icon");
    }();
    return t;
}

// A picture, with a caption over it, stretched over `area` if it has a rect: what the SDK draws
// in a registered view.
void fillArea(GameObject& area, TexturePtr texture, const std::string& caption) {
    if (!area.getComponent<RectTransform>()) return;
    Engine& e = area.engine();
    GameObject& pic = e.createObject("NetworkBPicture", &area.transform());
    pic.addComponent<RectTransform>()->stretch(Vec2(0), Vec2(0));
    auto* img = pic.addComponent<RawImage>();
    img->setTexture(std::move(texture));
    img->setRaycastTarget(false);
    if (caption.empty()) return;
    GameObject& cap = e.createObject("NetworkBCaption", &pic.transform());
    cap.addComponent<RectTransform>()->stretch(Vec2(4), Vec2(-4));
    auto* t = cap.addComponent<Text>();
    t->setText(caption);
    t->setFontSize(22);
    t->setBold(true);
    t->setAlignment(TextAnchor::MiddleCenter);
}
}  // namespace

std::shared_ptr<NativeAd> NativeAd::create(std::string placementId) {
    return std::shared_ptr<NativeAd>(new NativeAd(std::move(placementId)));
}

void NativeAd::loaded() {
    // LoadAd has just set Loaded; overriding it makes IsValid false, though the texts are still
    // filled in and didLoad is still raised, so callers have to ask IsValid.
    if (!hub().settings().nativeAdsValid) state_ = State::Failed;  // loaded, but judged invalid
    AdvertiserName = "Test Advertiser";
    SocialContext = "Network B test ad";
    Body = "This is a test native ad. Nothing is advertised.";
    AdTranslation = "Sponsored (test)";
    CallToAction = "Test ad";
    call(NativeAdDidLoad);
    deliver(0, "didDownloadMedia", "", [this] { call(NativeAdDidDownloadMedia); });
}

void NativeAd::failed(const std::string& message) {
    if (NativeAdDidFailWithError) NativeAdDidFailWithError(message);
}

void NativeAd::RegisterGameObjectsForInteraction(GameObject* mediaView, GameObject* callToAction,
                                                 GameObject* iconView) {
    auto name = [](GameObject* o) { return o ? o->name() : std::string("none"); };
    hub().journal().record(kService, "native.registerForInteraction",
                           name(mediaView) + " " + name(callToAction) + " " + name(iconView));
    if (disposed_) return;
    if (mediaView) fillArea(*mediaView, nativeMediaTexture(), "TEST AD MEDIA");
    if (iconView) fillArea(*iconView, nativeIconTexture(), "");
    std::weak_ptr<NativeAd> weak = std::static_pointer_cast<NativeAd>(shared_from_this());
    for (GameObject* area : {mediaView, callToAction, iconView}) {
        if (!area || !area->getComponent<RectTransform>()) continue;
        Button* b = area->getComponent<Button>();
        if (!b) b = area->addComponent<Button>();
        // Weak, because the button can outlive the ad: a shared pointer here would keep the ad
        // alive as long as the listener, and a bare one could dangle.
        b->addListener([weak] {
            if (auto ad = weak.lock()) ad->click();
        });
    }
    // An ad that isn't loaded or was judged invalid still gets its pictures and buttons, but logs
    // no impression.
    if (IsValid()) deliver(0, "willLogImpression", "", [this] { call(NativeAdWillLogImpression); });
}

void NativeAd::click() {
    hub().journal().record(kService, "native.click", placement_);
    // After Dispose a press is still journalled as a click above, but deliver drops didClick.
    deliver(0, "didClick", "", [this] { call(NativeAdDidClick); });
}

void AdChoices::SetAd(const std::shared_ptr<NativeAd>& ad) {
    ad_ = ad;
    hub().journal().record(kService, "native.adChoices", ad ? ad->placementId() : "none");
    // The mark is drawn once; later calls only replace ad_. With no ad or no RectTransform drawn_
    // stays false, so a later call can still draw it.
    if (drawn_ || !ad || !getComponent<RectTransform>()) return;
    drawn_ = true;
    GameObject& badge = engine().createObject("AdChoicesMark", &transform());
    badge.addComponent<RectTransform>()->stretch(Vec2(0), Vec2(0));
    badge.addComponent<Image>()->setColor(Color(1, 1, 1, 0.85f));
    GameObject& cap = engine().createObject("AdChoicesText", &badge.transform());
    cap.addComponent<RectTransform>()->stretch(Vec2(2), Vec2(-2));
    auto* t = cap.addComponent<Text>();
    t->setText("i  Ad info");
    t->setFontSize(14);
    t->setColor(Color(0.2f, 0.3f, 0.5f));
    t->setAlignment(TextAnchor::MiddleCenter);
}

}  // namespace ls::services::networkb
