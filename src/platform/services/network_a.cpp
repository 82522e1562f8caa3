/*
 * Answers ad requests by writing them to the journal and queueing the resulting events, which are
 * recorded and raised when the callback queue delivers them. A load decides fill or no fill at the
 * call but changes the state only at delivery; a full-screen Show then needs the loaded state and
 * hands an ad to the presenter, whose callbacks queue the closing events. Banners skip that path:
 * they hold a strip shared with the presenter and switch its visible flag.
 */
#include "platform/services/network_a.h"

#include <sstream>

#include "platform/services/service_hub.h"

namespace ls::services::networka {

namespace {
constexpr const char* kService = "network-a";
constexpr const char* kNoFill = "No fill";

ServiceHub& hub() {
    return ServiceHub::get();
}

// Queues an event: recorded and raised in the events phase `delay` seconds from now.
template <class T, class F>
void later(const std::shared_ptr<T>& self, double delay, std::string name, std::string detail, F raise) {
    // Capturing self by shared pointer keeps the object alive until delivery even if the caller
    // has dropped it. The journal entry is written before the handlers run, so whatever a handler
    // records comes after the event that caused it.
    hub().callbacks().post(delay, [self, name = std::move(name), detail = std::move(detail), raise] {
        hub().journal().record(kService, name, detail, true);
        raise(*self);
    });
}
}  // namespace

const AdSize AdSize::Banner{320, 50, "Banner"};
const AdSize AdSize::MediumRectangle{300, 250, "MediumRectangle"};
const AdSize AdSize::IABBanner{468, 60, "IABBanner"};
const AdSize AdSize::Leaderboard{728, 90, "Leaderboard"};
const AdSize AdSize::SmartBanner{0, 50, "SmartBanner"};

void MobileAds::Initialize(const std::string& appId) {
    hub().journal().record(kService, "initialize", appId);
}

// ---------------------------------------------------------------- banner

std::shared_ptr<BannerView> BannerView::create(std::string adUnitId, AdSize size, AdPosition position) {
    // The constructor is private, so make_shared can't reach it; the object must be owned by a
    // shared_ptr before LoadAd can call shared_from_this.
    std::shared_ptr<BannerView> b(new BannerView());
    b->unit_ = std::move(adUnitId);
    b->size_ = size;
    b->position_ = position;
    auto strip = hub().presenter().addBanner();
    strip->label = "Test ad - Network A banner";
    strip->sizeDp = Vec2(static_cast<float>(size.width), static_cast<float>(size.height));
    strip->anchor = static_cast<BannerAnchor>(position);  // numbered alike
    // The presenter lists a strip only while its handle lives, so the banner goes once the view,
    // and any queued event holding it, is released.
    b->strip_ = strip;
    hub().journal().record(kService, "banner.create",
                           b->unit_ + " " + size.name + " " + std::to_string(static_cast<int>(position)));
    return b;
}

BannerView::~BannerView() = default;

void BannerView::LoadAd(const AdRequest&) {
    hub().journal().record(kService, "banner.load", unit_);
    const bool fill = hub().settings().fills("a", "banner");
    later(shared_from_this(), hub().settings().loadSeconds, fill ? "banner.loaded" : "banner.failedToLoad",
          fill ? "" : kNoFill, [fill](BannerView& b) {
              if (fill) {
                  // Made visible before the event is raised, so a handler that calls Hide has the
                  // last word.
                  b.strip_->visible = true;
                  b.OnAdLoaded.raise(b);
              } else {
                  b.OnAdFailedToLoad.raise(b, {kNoFill});
              }
          });
}

void BannerView::Show() {
    hub().journal().record(kService, "banner.show", unit_);
    strip_->visible = true;
}

void BannerView::Hide() {
    hub().journal().record(kService, "banner.hide", unit_);
    strip_->visible = false;
}

bool BannerView::visible() const {
    return strip_->visible;
}

std::string BannerView::toString() const {
    return "BannerView(" + unit_ + ")";
}

// ---------------------------------------------------------------- interstitial

std::shared_ptr<InterstitialAd> InterstitialAd::create(std::string adUnitId) {
    std::shared_ptr<InterstitialAd> ad(new InterstitialAd());
    ad->unit_ = std::move(adUnitId);
    hub().journal().record(kService, "interstitial.create", ad->unit_);
    return ad;
}

void InterstitialAd::LoadAd(const AdRequest&) {
    hub().journal().record(kService, "interstitial.load", unit_);
    if (state_ != State::Idle) return;  // an interstitial object loads once
    state_ = State::Loading;
    const bool fill = hub().settings().fills("a", "interstitial");
    later(shared_from_this(), hub().settings().loadSeconds,
          fill ? "interstitial.loaded" : "interstitial.failedToLoad", fill ? "" : kNoFill,
          [fill](InterstitialAd& ad) {
              // The state changes before the event, so an OnAdLoaded handler can call Show at
              // once. Failed is final: LoadAd only starts from Idle, so another try needs a new
              // object.
              ad.state_ = fill ? State::Loaded : State::Failed;
              if (fill)
                  ad.OnAdLoaded.raise(ad);
              else
                  ad.OnAdFailedToLoad.raise(ad, {kNoFill});
          });
}

bool InterstitialAd::IsLoaded() const {
    return state_ == State::Loaded;
}

void InterstitialAd::Show() {
    hub().journal().record(kService, "interstitial.show", unit_);
    if (state_ != State::Loaded) return;
    state_ = State::Shown;
    auto self = shared_from_this();
    // Posted before the ad goes up, so opening is queued ahead of closed, whatever ends the ad.
    later(self, 0, "interstitial.opening", "", [](InterstitialAd& ad) { ad.OnAdOpening.raise(ad); });
    FullScreenAd shown;
    shown.network = "Network A";
    shown.format = "Interstitial";
    shown.closed = [self](bool) {
        later(self, 0, "interstitial.closed", "", [](InterstitialAd& ad) { ad.OnAdClosed.raise(ad); });
    };
    // Leaving the app from an interstitial ends it as a close does when the player comes back.
    shown.left = [self] {
        later(self, 0, "interstitial.closed", "", [](InterstitialAd& ad) { ad.OnAdClosed.raise(ad); });
    };
    hub().presenter().present(std::move(shown));
}

std::string InterstitialAd::toString() const {
    return "InterstitialAd(" + unit_ + ")";
}

// ---------------------------------------------------------------- rewarded video

std::shared_ptr<RewardBasedVideoAd> RewardBasedVideoAd::Instance() {
    return hub().single<RewardBasedVideoAd>(
        "network-a.rewarded", [] { return std::shared_ptr<RewardBasedVideoAd>(new RewardBasedVideoAd()); });
}

void RewardBasedVideoAd::LoadAd(const AdRequest&, const std::string& adUnitId) {
    hub().journal().record(kService, "rewarded.load", adUnitId);
    // A load in progress or an ad still waiting to be shown is kept, and its unit id with it; the
    // new request is only journalled.
    if (state_ == State::Loading || state_ == State::Loaded) return;
    unit_ = adUnitId;
    state_ = State::Loading;
    const bool fill = hub().settings().fills("a", "rewarded");
    later(shared_from_this(), hub().settings().loadSeconds,
          fill ? "rewarded.loaded" : "rewarded.failedToLoad", fill ? "" : kNoFill,
          [fill](RewardBasedVideoAd& ad) {
              // No fill returns to Idle, so this shared object can be loaded again, unlike an
              // interstitial.
              ad.state_ = fill ? State::Loaded : State::Idle;
              if (fill)
                  ad.OnAdLoaded.raise(ad);
              else
                  ad.OnAdFailedToLoad.raise(ad, {kNoFill});
          });
}

bool RewardBasedVideoAd::IsLoaded() const {
    return state_ == State::Loaded;
}

void RewardBasedVideoAd::Show() {
    hub().journal().record(kService, "rewarded.show", unit_);
    if (state_ != State::Loaded) return;
    state_ = State::Shown;
    auto self = shared_from_this();
    later(self, 0, "rewarded.opening", "", [](RewardBasedVideoAd& ad) { ad.OnAdOpening.raise(ad); });
    later(self, 0, "rewarded.started", "", [](RewardBasedVideoAd& ad) { ad.OnAdStarted.raise(ad); });
    auto closed = [self] {
        later(self, 0, "rewarded.closed", "", [](RewardBasedVideoAd& ad) {
            // Idle is set before the handlers run: one that calls LoadAd from OnAdClosed moves the
            // state to Loading, which a later reset would overwrite.
            ad.state_ = State::Idle;
            ad.OnAdClosed.raise(ad);
        });
    };
    FullScreenAd shown;
    shown.network = "Network A";
    shown.format = "Rewarded video";
    shown.countdown = AdPresenter::kRewardedCountdown;
    shown.completed = [self] {
        std::ostringstream detail;
        // Gives "coins 10": a stream prints the double 10 without decimals, where std::to_string
        // would write "10.000000".
        detail << kTestReward.Type << " " << kTestReward.Amount;
        later(self, 0, "rewarded.rewarded", detail.str(),
              [](RewardBasedVideoAd& ad) { ad.OnAdRewarded.raise(ad, kTestReward); });
    };
    shown.closed = [closed](bool) { closed(); };
    shown.left = [self, closed] {
        // Queued ahead of the close so that leavingApplication arrives first; leaving then ends
        // the ad as a close does, which returns the object to Idle.
        later(self, 0, "rewarded.leavingApplication", "",
              [](RewardBasedVideoAd& ad) { ad.OnAdLeavingApplication.raise(ad); });
        closed();
    };
    hub().presenter().present(std::move(shown));
}

}  // namespace ls::services::networka
