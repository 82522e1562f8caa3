/*
 * Mediates between several ad networks through one registered instance. Activation registers the
 * component, copies the configured ids into working fields and starts the sources named in the
 * show sequences and the reward priority list. ShowSequence walks one sequence until a source
 * counts as shown, while update() polls for a rewarded video and then reveals the reward buttons.
 * A completed video comes back through rewardedCompletedSuccessfulyGiveReward, which rewards the
 * remembered button, hides the buttons and lets the polling resume. The logging methods at the end
 * pass each event to the analytics services.
 */
#include "ads/trumin_sdk.h"

#include <exception>
#include <stdexcept>

#include "ads/fb_interstitial_ad.h"
#include "ads/fb_rewarded_video_ad.h"
#include "ads/house_interstitial.h"
#include "ads/reward_button.h"
#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "platform/services/analytics.h"
#include "platform/services/app_events.h"
#include "platform/services/crash_report.h"
#include "platform/services/event_report.h"
#include "platform/services/service_hub.h"

namespace lodestone {

using ls::Debug;
namespace networka = ls::services::networka;
namespace networkc = ls::services::networkc;
using ls::services::analytics::GameAnalytics;
using ls::services::analytics::ProgressionStatus;
using ls::services::appevents::AppEvents;
using ls::services::crashreport::CrashReport;
using ls::services::eventreport::EventReport;

namespace {

constexpr float kReloadDelay = 5.0f;
constexpr const char* kVideoPlacement = "video";
constexpr const char* kRewardedPlacement = "rewardedVideo";

// A reference the scene should have set; a missing one is an error of the call that needs it.
template <class T>
T& required(const ls::Ref<T>& ref, const char* field) {
    // Throws instead of returning null, so callers can chain a call on the result. Under
    // reported() the throw is logged and counts as an error, which ShowSequence treats differently
    // from an ad that was not shown.
    if (T* p = ref.get()) return *p;
    throw std::runtime_error(std::string("TruminSdk.") + field + " refers to no object");
}

// Runs `fn`; an error it raises is written to the log with the mediator as context and recorded
// with the crash-report client under `operation`. False when it raised one.
template <class F>
bool reported(TruminSdk* sdk, const char* operation, F&& fn) {
    // Whatever fn returns is discarded; a caller that needs a result writes it to a captured
    // variable, as ShowSequence does with shown.
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        Debug::log(e.what(), sdk);
        CrashReport::RecordCustomException(operation, "at TruminSDK", e.what());
    } catch (...) {
        Debug::log("unknown error", sdk);
        CrashReport::RecordCustomException(operation, "at TruminSDK", "unknown error");
    }
    return false;
}

}  // namespace

std::string toString(AdNetwork network) {
    switch (network) {
        case AdNetwork::EMPTY:
            return "EMPTY";
        case AdNetwork::ADMOBINTERSTITIAL:
            return "ADMOBINTERSTITIAL";
        case AdNetwork::TRUMININTERSTITIAL:
            return "TRUMININTERSTITIAL";
        case AdNetwork::ADMOBREWARDEDVIDEO:
            return "ADMOBREWARDEDVIDEO";
        case AdNetwork::UnityVideo:
            return "UnityVideo";
        case AdNetwork::UnityRewardedVideo:
            return "UnityRewardedVideo";
        case AdNetwork::FBInterstitial:
            return "FBInterstitial";
        case AdNetwork::FBRewardedVideo:
            return "FBRewardedVideo";
    }
    // Reached only by a value outside the enumerators 0 to 7; a stored 9, for instance, comes back
    // as "9".
    return std::to_string(static_cast<std::int32_t>(network));
}

std::string toString(BannerSize size) {
    switch (size) {
        case BannerSize::Banner:
            return "Banner";
        case BannerSize::MediumRectangle:
            return "MediumRectangle";
        case BannerSize::IABBanner:
            return "IABBanner";
        case BannerSize::Leaderboard:
            return "Leaderboard";
        case BannerSize::SmartBanner:
            return "SmartBanner";
    }
    return std::to_string(static_cast<std::int32_t>(size));
}

TruminSdk::TruminSdk()
    : gpRateUsURL("https://play.google.com/store/apps/details?id="), adMob(std::make_unique<AdMob>()) {}

TruminSdk::~TruminSdk() = default;

// ---------------------------------------------------------------- registration

TruminSdk* TruminSdk::Instance() {
    // The search runs only while no mediator is registered. With no engine, or no initialised
    // candidate, the result is null, so callers have to check it.
    if (!_instance) {
        if (ls::Engine* engine = ls::Engine::current()) {
            // Only one that has initialised: registering a mediator that has not woken yet would
            // make its own activation skip initialisation.
            for (TruminSdk* found : engine->findObjectsOfType<TruminSdk>()) {
                if (!found->isActiveAndEnabled() || found->isDestroying() || !found->initialized) continue;
                _instance = found;
                engine->dontDestroyOnLoad(found->gameObject());
                break;
            }
        }
    }
    return _instance.get();
}

void TruminSdk::onEnable() {
    // Read before initialize(), which appends it to the rate-us address.
    bundleIdentifier = ls::AppInfo::bundleIdentifier();
    if (!_instance) {
        // Registered before initialize(), so code that runs during start-up and calls Instance()
        // already gets this object.
        _instance = this;
        initialize();
        engine().dontDestroyOnLoad(gameObject());
    } else if (_instance.get() != this) {
        // A second copy removes its whole game object without initialising. Re-enabling the
        // registered mediator matches neither branch and only refreshes bundleIdentifier.
        engine().destroy(gameObject());
    }
}

void TruminSdk::start() {
    // A copy that is destroying itself has no first frame of its own.
    if (_instance.get() != this) return;
    // initFB also gates the app-event calls in the logging methods, so those are skipped until
    // this first start has run.
    if (!initFB) {
        AppEvents::Init();
        initFB = true;
    }
    FindRewardedButtons();
}

// ---------------------------------------------------------------- initialisation

void TruminSdk::initialize() {
    if (initialized) return;
    moreFunURL = gpMoreFunURL;
    // The default prefix ends in "id=", so a bundle identifier of com.example.game gives an
    // address ending in "id=com.example.game".
    rateUsURL = gpRateUsURL + bundleIdentifier;
    admobAppID = gpAdmobAppID;
    admobBannerID = gpAdmobBannerID;
    admobInterstitialID = gpAdmobInterstitialID;
    admobRewardedID = gpAdmobRewardedID;
    unityAdsID = gpUnityAdsID;
    fbInterstitialID = gpFbInterstitialID;
    fbRewardedID = gpFbRewardedID;

    // The promotion prefab is optional. Without it crossPromo is not assigned here, and showing
    // the house interstitial throws if that reference leads to no object.
    if (TruminCrossPromo && *TruminCrossPromo) {
        ls::GameObject& copy =
            engine().instantiate(*TruminCrossPromo, ls::Vec3(0), ls::Quat(1, 0, 0, 0), &transform());
        crossPromo = copy.getComponentInChildren<HouseInterstitial>(true);
    }

    // The network A SDK is started before the banner, interstitial and rewarded requests below go
    // out.
    networka::MobileAds::Initialize(admobAppID);
    GameAnalytics::Initialize();
    GameAnalytics::NewProgressionEvent(ProgressionStatus::Start, "Game Start");
    if (admobBanner) initializeAdmobBanner();
    // A source named in several sequences passes through here each time; the network A and Unity
    // initialisers check for themselves whether they have already run.
    for (const AdSequence& sequence : adSequences)
        for (AdNetwork source : sequence.adSequence) initAdNetwork(source);
    initRewPriority();
    // Set last, because Instance() accepts only a mediator whose start-up has finished.
    initialized = true;
}

void TruminSdk::initAdNetwork(AdNetwork source) {
    // One source's error (a network B reference the scene left unset) must not stop the others,
    // nor the rest of start-up.
    reported(this, "initAdNetwork", [&] { initSource(source); });
}

void TruminSdk::initSource(AdNetwork source) {
    switch (source) {
        case AdNetwork::ADMOBINTERSTITIAL:
            initializeAdmobInterstitial();
            break;
        case AdNetwork::ADMOBREWARDEDVIDEO:
            initializeAdmobRewardedVideo();
            break;
        case AdNetwork::UnityVideo:
        case AdNetwork::UnityRewardedVideo:
            initializeUnityAds();
            break;
        case AdNetwork::FBInterstitial:
            initializeFbInterstitial();
            break;
        case AdNetwork::FBRewardedVideo:
            initializeFbRewarded();
            break;
        // EMPTY and the house interstitial need no network start-up; the house panel was already
        // created from its prefab in initialize().
        default:
            break;
    }
}

void TruminSdk::initializeAdmobBanner() {
    if (!initAdmobBanner) {
        const networka::AdSize* size = nullptr;
        switch (admobBannerSize) {
            case BannerSize::Banner:
                size = &networka::AdSize::Banner;
                break;
            case BannerSize::MediumRectangle:
                size = &networka::AdSize::MediumRectangle;
                break;
            case BannerSize::IABBanner:
                size = &networka::AdSize::IABBanner;
                break;
            case BannerSize::Leaderboard:
                size = &networka::AdSize::Leaderboard;
                break;
            case BannerSize::SmartBanner:
                size = &networka::AdSize::SmartBanner;
                break;
        }
        // A size with no case above leaves the pointer null, and no banner is requested. The
        // position goes over as a plain numeric cast, so its values must line up with those of
        // networka::AdPosition.
        if (size)
            adMob->RequestBanner(admobBannerID, *size,
                                 static_cast<networka::AdPosition>(admobBannerPosition));
    }
    initAdmobBanner = true;
}

void TruminSdk::initializeAdmobInterstitial() {
    if (initAdmobInterstitial) return;
    adMob->RequestInterstitial(admobInterstitialID);
    initAdmobInterstitial = true;
}

void TruminSdk::initializeAdmobRewardedVideo() {
    if (initAdmobRewarded) return;
    adMob->InitRewardBasedVideo(admobRewardedID);
    initAdmobRewarded = true;
}

void TruminSdk::initializeUnityAds() {
    // Both Unity sources share this one start, so an SDK that is already initialised is left
    // alone, as is an unsupported platform.
    if (networkc::Advertisement::isSupported() && !networkc::Advertisement::isInitialized())
        networkc::Advertisement::Initialize(unityAdsID);
}

void TruminSdk::initializeFbInterstitial() {
    required(fbInterstitialAd, "fbInterstitialAd").RequestInterstitial(fbInterstitialID);
}

void TruminSdk::initializeFbRewarded() {
    required(fbRewardedVideoAd, "fbRewardedVideoAd").RequestRewardedVideo(fbRewardedID);
}

// ---------------------------------------------------------------- sequences

void TruminSdk::ShowSequence(int sequenceId) {
    // The size becomes an int before the subtraction, so an empty list gives -1 and refuses id 0,
    // where unsigned arithmetic would wrap to a huge limit. With three sequences, ids 0 to 2 pass.
    if (sequenceId > static_cast<int>(adSequences.size()) - 1 || sequenceId < 0) return;
    AdSequence& s = adSequences[static_cast<std::size_t>(sequenceId)];
    ls::services::ServiceHub::get().journal().record("game", "ShowSequence", std::to_string(sequenceId));
    s.Count(0);
    // With skipFirst set, the first call for a sequence is journaled but shows nothing, because
    // IsFirst() returns true once and then clears itself. With skipFirst off, the && leaves that
    // flag unread.
    if (s.skipFirst && s.IsFirst()) return;
    if (s.adSequence.empty()) return;
    const int n = static_cast<int>(s.adSequence.size());
    currNetwork = s.adSequence[static_cast<std::size_t>(s.Count())];
    // The number of attempts equals the number of sources, so each gets one turn when none raises
    // an error. With three sources and nothing to show, Count goes 0, 1, 2 and then wraps to (2 +
    // 1) % 3 = 0, which ends the walk back at the first source.
    for (int attempt = 0; attempt < n; ++attempt) {
        bool shown = false;
        // An error leaves Count and currNetwork as they are: the next attempt tries the same source.
        if (!reported(this, "showAdnetwork", [&] { shown = showAdNetwork(currNetwork); })) continue;
        if (shown) {
            Debug::log("Network Successful : Break");
            return;
        }
        s.Count((s.Count() + 1) % n);
        currNetwork = s.adSequence[static_cast<std::size_t>(s.Count())];
        Debug::log("NO Network : trying next");
    }
}

bool TruminSdk::showAdNetwork(AdNetwork source) {
    switch (source) {
        case AdNetwork::ADMOBINTERSTITIAL:
            Debug::log("Looking for Admob Interstitial");
            return ShowAdmobInterstitial();
        case AdNetwork::TRUMININTERSTITIAL:
            Debug::log("Looking for Trumin Interstitial");
            showTruminInterstitial();
            // The panel reports nothing back, so it counts as shown and ends the sequence; a
            // source listed after it gets no turn.
            return true;
        case AdNetwork::ADMOBREWARDEDVIDEO:
            Debug::log("Looking for Admob Rewarded");
            return ShowAdmobRewardedVideo();
        case AdNetwork::UnityVideo:
            Debug::log("Looking for Looking for Unity Video");
            return ShowUnityAd();
        case AdNetwork::UnityRewardedVideo:
            Debug::log("Looking for Looking for Unity Rewarded");
            return ShowUnityRewardedAd();
        case AdNetwork::FBInterstitial:
            Debug::log("Looking for FB interstitial");
            return ShowFbInterstitial();
        case AdNetwork::FBRewardedVideo:
            Debug::log("Looking for FB Rewarded");
            return ShowFbRewardedVideo();
        default:
            // EMPTY and unknown values count as shown, so reaching one ends the sequence without
            // an ad.
            return true;
    }
}

bool TruminSdk::ShowAdmobInterstitial() {
    const bool r = adMob->ShowInterstitial();
    // Scheduled whether or not an ad appeared, so a failed attempt also leads to a fresh request.
    invoke("DelayedAdmobInterstitialReload", kReloadDelay, [this] { DelayedAdmobInterstitialReload(); });
    return r;
}

bool TruminSdk::ShowAdmobRewardedVideo() {
    // The pointer is filled by InitRewardBasedVideo, so it is still empty in a run where no list
    // names this source.
    if (adMob->rewardBasedVideo && adMob->rewardBasedVideo->IsLoaded()) {
        adMob->rewardBasedVideo->Show();
        return true;
    }
    return false;
}

bool TruminSdk::showTruminInterstitial() {
    required(crossPromo, "crossPromo").showTruminAds();
    return true;
}

bool TruminSdk::ShowUnityAd() {
    bool r = false;
    if (networkc::Advertisement::IsReady(kVideoPlacement)) {
        // Shown without a result callback, so this placement does not lead to a reward, unlike the
        // one in ShowUnityRewardedAd.
        networkc::Advertisement::Show(kVideoPlacement);
        r = true;
    }
    Debug::log("Unity ID: " + unityAdsID);
    return r;
}

bool TruminSdk::ShowUnityRewardedAd() {
    bool r = false;
    if (networkc::Advertisement::IsReady(kRewardedPlacement)) {
        // The result arrives after this call and possibly after the mediator has gone, so the
        // callback keeps a handle and checks it rather than capturing this.
        ls::Ref<TruminSdk> self = this;
        networkc::ShowOptions options;
        options.resultCallback = [self](networkc::ShowResult result) {
            if (TruminSdk* sdk = self.get()) sdk->HandleShowResult(result);
        };
        networkc::Advertisement::Show(kRewardedPlacement, std::move(options));
        r = true;
    }
    Debug::log("Unity ID: " + unityAdsID);
    return r;
}

bool TruminSdk::ShowFbInterstitial() {
    const bool r = required(fbInterstitialAd, "fbInterstitialAd").ShowInterstitial();
    // An unset adapter reference throws on the line above, so a reload is scheduled only when
    // there is an adapter to carry it out.
    invoke("DelayedFbInterstitialReload", kReloadDelay, [this] { DelayedFbInterstitialReload(); });
    return r;
}

bool TruminSdk::ShowFbRewardedVideo() {
    const bool r = required(fbRewardedVideoAd, "fbRewardedVideoAd").ShowRewardedVideo();
    invoke("DelayedFbRewardedReload", kReloadDelay, [this] { DelayedFbRewardedReload(); });
    return r;
}

void TruminSdk::DelayedAdmobInterstitialReload() {
    // Goes straight to the adapter, because initializeAdmobInterstitial returns early once its
    // flag is set.
    adMob->RequestInterstitial(admobInterstitialID);
}

void TruminSdk::DelayedFbInterstitialReload() {
    initializeFbInterstitial();
}

void TruminSdk::DelayedFbRewardedReload() {
    initializeFbRewarded();
}

void TruminSdk::ShowFailover(AdNetwork current, AdNetwork failOver, AdNetwork failOver2) {
    Debug::log("Failed: " + toString(current));
    // Naming the failed network as its own fail-over means there is no alternative to try.
    if (failOver == current) return;
    const bool r = showAdNetwork(failOver);
    Debug::log(std::string("fail over result ") + (r ? "True" : "False"));
    // The second fail-over runs only if the first showed nothing and is a different network. Its
    // own result is not reported to the caller.
    if (failOver2 != failOver && !r) showAdNetwork(failOver2);
}

void TruminSdk::ShowBanner() {
    // Does nothing until a banner has been requested, which start-up does only when admobBanner is
    // set.
    if (adMob && adMob->bannerView) adMob->ShowAdmobBanner();
}

void TruminSdk::HideBanner() {
    if (adMob && adMob->bannerView) adMob->HideAdmobBanner();
}

// ---------------------------------------------------------------- rewarded path

void TruminSdk::initRewPriority() {
    for (AdNetwork source : RewPriority.adSequence) {
        Debug::log("initializing RwPriority: " + toString(source));
        initAdNetwork(source);
    }
}

void TruminSdk::FindRewardedButtons() {
    Debug::log("Finding rewarded buttons");
    // Rebuilt from scratch, so handles to buttons of an earlier scene are dropped.
    rewardButtons.clear();
    for (RewardButton* b : engine().findObjectsOfType<RewardButton>()) rewardButtons.emplace_back(b);
    // Lets update() poll again, so the buttons just found are revealed as soon as a rewarded video
    // is available.
    checkAgain = false;
}

void TruminSdk::update() {
    // A copy that is destroying itself does not poll.
    if (_instance.get() != this || checkAgain || !isRewAvailable()) return;
    checkAgain = true;
    for (const auto& b : rewardButtons) RewardButton::enableMe(b);
}

bool TruminSdk::isRewAvailable() {
    // Network A is asked before Unity, the same fixed order that showRewPriority uses; the order
    // is not read from RewPriority.
    if (adMob->rewardBasedVideo && adMob->rewardBasedVideo->IsLoaded()) {
        Debug::log("Checking isAdmobRew available");
        return true;
    }
    if (networkc::Advertisement::IsReady(kRewardedPlacement)) {
        Debug::log("Checking isUnityRew available");
        return true;
    }
    return false;
}

void TruminSdk::showRewPriority(RewardButton* rewardCaller) {
    // Remembered before the show, because the completion call carries no button. It is replaced
    // even when no video turns out to be ready.
    rewardCallerReference = rewardCaller;
    if (adMob->rewardBasedVideo && adMob->rewardBasedVideo->IsLoaded()) {
        Debug::log("showing isAdmobRew available");
        ShowAdmobRewardedVideo();
    } else if (networkc::Advertisement::IsReady(kRewardedPlacement)) {
        Debug::log("showing isUnityRew available");
        ShowUnityRewardedAd();
    }
}

void TruminSdk::rewardedCompletedSuccessfulyGiveReward() {
    Debug::log("any network Completed! give me reward: ");
    // The button may have been destroyed while the video played; then nobody is rewarded, but the
    // remaining steps still run.
    if (RewardButton* caller = rewardCallerReference.get()) caller->Rewarded();
    for (const auto& b : rewardButtons) RewardButton::disableMe(b);
    // The buttons are hidden now, so polling has to resume for the next available video to bring
    // them back.
    checkAgain = false;
}

void TruminSdk::HandleShowResult(networkc::ShowResult result) {
    switch (result) {
        // Failed and skipped videos leave the buttons and checkAgain as they were, so the offer
        // stays open; only a finished one goes on to the reward.
        case networkc::ShowResult::Failed:
            Debug::logError("Unity ad failed to be shown.");
            break;
        case networkc::ShowResult::Skipped:
            Debug::log("Unity ad was skipped before reaching the end.");
            break;
        case networkc::ShowResult::Finished:
            Debug::log("Unity rewarded ad was successfully shown.");
            rewardedCompletedSuccessfulyGiveReward();
            break;
    }
}

bool TruminSdk::isUnityRewardedAvailable() {
    return networkc::Advertisement::IsReady(kRewardedPlacement);
}

// ---------------------------------------------------------------- analytics

void TruminSdk::LogScreen(const std::string& title) {
    GameAnalytics::NewDesignEvent(title);
    if (initFB) AppEvents::LogAppEvent(title);
    EventReport::CustomEvent(title);
}

void TruminSdk::LogLevelUp(int levelNo) {
    GameAnalytics::NewProgressionEvent(ProgressionStatus::Complete,
                                       "Level Completed " + std::to_string(levelNo));
    // The sum is widened before adding one, so the largest int, 2147483647, gives 2147483648
    // instead of overflowing. Finishing level 7 sends "Level Completed 7" and then "Level Start
    // 8".
    GameAnalytics::NewProgressionEvent(ProgressionStatus::Start,
                                       "Level Start " + std::to_string(static_cast<long long>(levelNo) + 1));
    if (initFB) AppEvents::LogAppEvent("Level Up " + std::to_string(levelNo));
    EventReport::LevelEnd(std::to_string(levelNo), 0.0, true);
    EventReport::LevelStart(std::to_string(static_cast<long long>(levelNo) + 1));
}

// Reports the level as ended without success and, unlike LogLevelUp, sends no start event, so a
// retry is not announced from here.
void TruminSdk::LogLevelFail(int levelNo) {
    GameAnalytics::NewProgressionEvent(ProgressionStatus::Fail, "Level Fail" + std::to_string(levelNo));
    if (initFB) AppEvents::LogAppEvent("Level Fail " + std::to_string(levelNo));
    EventReport::LevelEnd(std::to_string(levelNo), 0.0, false);
}

void TruminSdk::SetGenderAge(Gender, int) {}

}  // namespace lodestone
