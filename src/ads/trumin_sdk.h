#pragma once
// The ad mediator: the one entry point through which the game asks for full-screen ads. The game
// asks for a show sequence by number; the mediator tries that sequence's sources in order until
// one shows. The first instance to become active survives every scene load; later copies destroy
// themselves.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ad_mob.h"
#include "platform/core/engine.h"
#include "platform/services/network_c.h"

namespace lodestone {

class HouseInterstitial;
class RewardButton;
class FBInterstitialAd;
class FBRewardedVideoAd;

// The ad sources a sequence can name. Values outside 0..7 count as EMPTY.
enum class AdNetwork : std::int32_t {
    EMPTY = 0,
    ADMOBINTERSTITIAL = 1,
    TRUMININTERSTITIAL = 2,
    ADMOBREWARDEDVIDEO = 3,
    UnityVideo = 4,
    UnityRewardedVideo = 5,
    FBInterstitial = 6,
    FBRewardedVideo = 7,
};
// The member name, as log lines write it; the number for a value outside the enumeration.
std::string toString(AdNetwork network);

// Network A's banner sizes.
enum class BannerSize : std::int32_t {
    Banner = 0,
    MediumRectangle = 1,
    IABBanner = 2,
    Leaderboard = 3,
    SmartBanner = 4
};
std::string toString(BannerSize size);

// One show sequence: its sources in the order they are tried.
struct AdSequence {
    std::int32_t count = 0;  // not stored with the scene
    std::vector<AdNetwork> adSequence;
    bool skipFirst = true;
    bool isFirst = true;  // not stored with the scene

    std::int32_t Count() const { return count; }
    void Count(std::int32_t value) { count = value; }
    // True on the first read in a run only: reading clears it.
    bool IsFirst() {
        const bool was = isFirst;
        isFirst = false;
        return was;
    }
};

// Gender values of the analytics facility (SetGenderAge ignores them).
enum class Gender { Unknown, Male, Female };

class TruminSdk : public ls::Component {
public:
    TruminSdk();
    ~TruminSdk() override;

    // The registered mediator; if none is registered, the loaded scenes are searched for an active
    // one that has initialised, which is registered and kept across scene loads. Null when none.
    static TruminSdk* Instance();

    // --- scene settings ---
    std::vector<AdSequence> adSequences;
    bool admobBanner = false;
    BannerSize admobBannerSize = BannerSize::SmartBanner;
    std::int32_t admobBannerPosition = 0;  // top 0, bottom 1, top-left 2, top-right 3, bottom-left 4,
                                           // bottom-right 5, centre 6
    // --- state ---
    bool initialized = false;
    bool initFB = false;
    std::string bundleIdentifier;

    // Google Play settings.
    std::string gpMoreFunURL;
    const std::string gpRateUsURL;
    std::string gpAdmobAppID, gpAdmobBannerID, gpAdmobInterstitialID, gpAdmobRewardedID;
    std::string gpUnityAdsID;
    std::string gpFbInterstitialID, gpFbRewardedID;
    // App Store settings; the Google Play build never reads them.
    std::string aSMoreFunURL, aSRateUsURL, aSAdmobAppID, aSAdmobBannerID, aSAdmobInterstitialID,
        aSAdmobRewardedID, aSUnityAdsID, aSFbInterstitialID, aSFbRewardedID;
    // Working copies.
    std::string moreFunURL, rateUsURL;
    std::string admobAppID, admobBannerID, admobInterstitialID, admobRewardedID, unityAdsID, fbInterstitialID,
        fbRewardedID;
    bool initAdmobBanner = false, initAdmobInterstitial = false, initAdmobRewarded = false;

    const ls::Prefab* TruminCrossPromo = nullptr;
    ls::Ref<HouseInterstitial> crossPromo;
    std::unique_ptr<AdMob> adMob;
    ls::Ref<FBInterstitialAd> fbInterstitialAd;
    ls::Ref<FBRewardedVideoAd> fbRewardedVideoAd;
    AdNetwork currNetwork = AdNetwork::EMPTY;
    AdSequence RewPriority;
    // The reward buttons found last; handles, since a scene change destroys its buttons.
    std::vector<ls::Ref<RewardButton>> rewardButtons;
    bool checkAgain = false;                      // the buttons are offered and the poll paused
    ls::Ref<RewardButton> rewardCallerReference;  // the last button that asked; never cleared

    // --- engine hooks ---
    void onEnable() override;
    void start() override;
    // The reward-button poll.
    void update() override;
    std::string_view typeName() const override { return "TruminSdk"; }

    // --- offered to the game ---
    void ShowSequence(int sequenceId);
    bool showAdNetwork(AdNetwork source);
    void ShowFailover(AdNetwork current, AdNetwork failOver, AdNetwork failOver2);
    void ShowBanner();
    void HideBanner();
    const std::string& MoreFunURL() const { return moreFunURL; }
    const std::string& RateUsURL() const { return rateUsURL; }

    void initialize();
    void initAdNetwork(AdNetwork source);
    void initializeAdmobBanner();
    void initializeAdmobInterstitial();
    void initializeAdmobRewardedVideo();
    void initializeUnityAds();
    void initializeFbInterstitial();
    void initializeFbRewarded();

    bool ShowAdmobInterstitial();
    bool ShowAdmobRewardedVideo();
    bool showTruminInterstitial();
    bool ShowUnityAd();
    bool ShowUnityRewardedAd();
    bool ShowFbInterstitial();
    bool ShowFbRewardedVideo();

    void DelayedAdmobInterstitialReload();
    void DelayedFbInterstitialReload();
    void DelayedFbRewardedReload();

    // --- the rewarded path ---
    void initRewPriority();
    void FindRewardedButtons();
    // Network A's rewarded video loaded, or else network C's rewarded placement ready.
    bool isRewAvailable();
    void showRewPriority(RewardButton* rewardCaller);
    void rewardedCompletedSuccessfulyGiveReward();
    void HandleShowResult(ls::services::networkc::ShowResult result);
    bool isUnityRewardedAvailable();

    // --- analytics ---
    void LogScreen(const std::string& title);
    void LogLevelUp(int levelNo);
    void LogLevelFail(int levelNo);
    void SetGenderAge(Gender gender, int age);

private:
    void initSource(AdNetwork source);

    static inline ls::Ref<TruminSdk> _instance;
};

}  // namespace lodestone
