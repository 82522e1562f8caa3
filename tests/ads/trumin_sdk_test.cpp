/*
 * Runs the ad mediator as a whole: which sources a sequence tries and in what order, when they are
 * requested again, and how start-up, failover, errors, the banner and analytics behave. Tests fill
 * in fixture fields such as sequences and rewPriority, call start() to build the mediator from
 * them and settle() to let start-up finish, then act and compare exact log lines or journal calls.
 * settle() also leaves the log and journal empty, so tests that examine start-up itself read them
 * before calling it. Loads, delayed reloads and views move on only as wait() advances time.
 */
#include "ads/trumin_sdk.h"

#include <gmock/gmock.h>

#include "ads_fixture.h"

namespace lodestone::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using A = AdNetwork;
using TruminSdkTest = AdsFixture;

TEST_F(TruminSdkTest, SequenceNumbersOutsideTheArrayAreSilent) {
    sequences = {sequence({A::ADMOBINTERSTITIAL})};
    start();
    settle();
    // The array holds one sequence, so 0 is the only valid number: 1 is just past the end, -1 is
    // below the start and 7 is far outside.
    for (int id : {1, -1, 7}) sdk().ShowSequence(id);
    EXPECT_THAT(lines(), IsEmpty());
    EXPECT_EQ(count("network-a", "interstitial.show"), 0);
}

TEST_F(TruminSdkTest, SkipFirstSilencesOnlyTheFirstRequestOfTheRun) {
    // The second argument is skipFirst: set for sequence 0 and clear for sequence 1.
    sequences = {sequence({A::ADMOBINTERSTITIAL}, true), sequence({A::ADMOBINTERSTITIAL}, false)};
    start();
    settle();
    sdk().ShowSequence(0);
    EXPECT_THAT(lines(), IsEmpty());
    sdk().ShowSequence(0);
    EXPECT_THAT(lines(), ElementsAre("Looking for Admob Interstitial", "Network Successful : Break"));
    // The skipped request did not use up the loaded ad; the second request shows it, which makes
    // one show in total.
    EXPECT_EQ(count("network-a", "interstitial.show"), 1);

    // With skipFirst clear the first request shows and isFirst is never read.
    wait(6);
    // The six-second wait covers the reload, requested five seconds after a show attempt, and the
    // load itself, so the next request finds an ad.
    log->clear();
    sdk().ShowSequence(1);
    EXPECT_THAT(lines(), ElementsAre("Looking for Admob Interstitial", "Network Successful : Break"));
    EXPECT_TRUE(sdk().adSequences[1].isFirst);
}

TEST_F(TruminSdkTest, EmptyEndsTheSequenceAndAnEmptySequenceShowsNothing) {
    sequences = {sequence({A::EMPTY, A::ADMOBINTERSTITIAL}), sequence({})};
    start();
    settle();
    sdk().ShowSequence(0);
    // EMPTY counts as a success, so the loop breaks there and the loaded interstitial behind it is
    // not tried. The sequence with no entries does not reach even this line.
    EXPECT_THAT(lines(), ElementsAre("Network Successful : Break"));
    log->clear();
    sdk().ShowSequence(1);
    EXPECT_THAT(lines(), IsEmpty());
    EXPECT_EQ(count("network-a", "interstitial.show"), 0);
}

TEST_F(TruminSdkTest, NothingLoadedTriesEverySourceThenRequestsBothNetworksAgain) {
    fill("a", false);
    fill("b", false);
    sequences = {sequence({A::ADMOBINTERSTITIAL, A::FBInterstitial})};
    start();
    settle();
    sdk().ShowSequence(0);
    EXPECT_THAT(lines(),
                ElementsAre("Looking for Admob Interstitial", "NO Network : trying next",
                            "Looking for FB interstitial", "FB Ad not loaded. Click load to request an ad.",
                            "NO Network : trying next"));
    // After a full pass the sequence is back at its start, with Count at 0, so the next request
    // begins with the first source again.
    EXPECT_EQ(sdk().currNetwork, A::ADMOBINTERSTITIAL);
    EXPECT_EQ(sdk().adSequences[0].Count(), 0);

    // The two waits bracket the reload delay of five seconds: nothing at 4.9, one request to each
    // network at 5.1.
    wait(4.9);
    EXPECT_EQ(count("network-a", "interstitial.load"), 0);
    wait(0.2);
    EXPECT_EQ(count("network-a", "interstitial.load"), 1);
    EXPECT_EQ(count("network-b", "interstitial.load"), 1);
    EXPECT_TRUE(log->contains("FB Loading interstitial ad..."));
    // Fill is still refused, so the new request fails too, and the extra second gives that failure
    // time to arrive.
    wait(1);
    EXPECT_TRUE(log->contains("Interstitial is FailedInterstitialAd(interstitial-a)"));
}

TEST_F(TruminSdkTest, SameSourceTwiceIsTriedTwice) {
    fill("b", false);
    // Repeated entries are not merged: each one gets its own attempt and its own lines.
    sequences = {sequence({A::FBInterstitial, A::FBInterstitial})};
    start();
    settle();
    sdk().ShowSequence(0);
    EXPECT_THAT(lines(),
                ElementsAre("Looking for FB interstitial", "FB Ad not loaded. Click load to request an ad.",
                            "NO Network : trying next", "Looking for FB interstitial",
                            "FB Ad not loaded. Click load to request an ad.", "NO Network : trying next"));
}

TEST_F(TruminSdkTest, HouseInterstitialAlwaysEndsTheSequence) {
    // A loaded network A interstitial stands behind the house one, so the zero shows checked at
    // the end mean that the loop stopped at the first source.
    sequences = {sequence({A::TRUMININTERSTITIAL, A::ADMOBINTERSTITIAL})};
    start();
    settle();
    ASSERT_TRUE(sdk().crossPromo);
    // The house interstitial is the mediator's own child.
    EXPECT_EQ(sdk().crossPromo->transform().parent()->parent(), &sdk().transform());
    sdk().ShowSequence(0);
    EXPECT_THAT(lines(), ElementsAre("Looking for Trumin Interstitial", "Network Successful : Break"));
    EXPECT_EQ(count("network-a", "interstitial.show"), 0);
}

TEST_F(TruminSdkTest, EveryShowAttemptSchedulesItsOwnReloadOnGameTime) {
    fill("a", false);
    fill("b", false);
    sequences = {sequence({A::ADMOBINTERSTITIAL, A::FBInterstitial})};
    start();
    settle();
    sdk().ShowSequence(0);
    wait(1);
    sdk().ShowSequence(0);
    wait(4.5);
    // The attempts came at 0 s and 1 s, so their reloads fall due at 5 s and 6 s. At 5.5 s only
    // the first has run; one second later, at 6.5 s, both have.
    EXPECT_EQ(count("network-a", "interstitial.create"), 1);
    EXPECT_EQ(count("network-b", "interstitial.create"), 1);
    wait(1);
    EXPECT_EQ(count("network-a", "interstitial.create"), 2);
    EXPECT_EQ(count("network-b", "interstitial.create"), 2);

    // A paused game holds the reloads back.
    hub().journal().clear();
    sdk().ShowSequence(0);
    // The ten seconds that follow add nothing to the reload delay. Once the scale is back at 1 the
    // five seconds still have to pass, hence the wait of 5.1.
    engine->setTimeScale(0);
    wait(10);
    EXPECT_EQ(count("network-a", "interstitial.create"), 0);
    engine->setTimeScale(1);
    wait(5.1);
    EXPECT_EQ(count("network-a", "interstitial.create"), 1);
    EXPECT_EQ(count("network-b", "interstitial.create"), 1);
}

TEST_F(TruminSdkTest, BannerExistsOnlyWhenAskedForWithAValidSize) {
    struct Case {
        bool asked;
        int size;
        bool exists;
    };
    // Sizes 0 and 4 are the ends of the valid range, and 5 and -1 lie just outside it. The third
    // case has a valid size but does not ask for a banner.
    for (const Case c : {Case{true, 0, true}, Case{true, 4, true}, Case{false, 0, false},
                         Case{true, 5, false}, Case{true, -1, false}}) {
        SCOPED_TRACE(testing::Message() << "asked " << c.asked << " size " << c.size);
        TearDown();
        SetUp();
        banner = c.asked;
        bannerSize = static_cast<BannerSize>(c.size);
        start();
        settle();
        // Both calls are made in every case, so the cases without a banner also show that they
        // reach no network then.
        sdk().ShowBanner();
        sdk().HideBanner();
        // The flag follows the request alone, so it is true even for sizes 5 and -1; whether a
        // banner exists has to be read from bannerView.
        EXPECT_TRUE(sdk().initAdmobBanner == c.asked);
        EXPECT_EQ(static_cast<bool>(sdk().adMob->bannerView), c.exists);
        const auto expected =
            c.exists ? std::vector<std::string>{"banner.show", "banner.hide"} : std::vector<std::string>{};
        EXPECT_EQ(calls("network-a"), expected);
    }
}

TEST_F(TruminSdkTest, RateUsAddressEndsInThisAppsIdentifier) {
    // Set to a known value so that the full address can be checked as the stored prefix followed
    // by exactly this identifier.
    ls::AppInfo::setBundleIdentifier("com.example.magnet");
    start();
    const std::string prefix = sdk().gpRateUsURL;
    EXPECT_TRUE(prefix.starts_with("https://") && prefix.ends_with("/store/apps/details?id=")) << prefix;
    EXPECT_EQ(sdk().RateUsURL(), prefix + "com.example.magnet");
    EXPECT_EQ(sdk().MoreFunURL(), "https://example.com/more");
}

TEST_F(TruminSdkTest, FailoverTriesTheSecondOnlyWhenTheFirstFails) {
    fill("a", false);
    fill("b", false);
    sequences = {sequence({A::ADMOBINTERSTITIAL, A::FBInterstitial})};
    start();
    settle();
    // The arguments are the source that failed, then the first and second fallback. Here the
    // failed source is also the first fallback, and neither fallback is looked for.
    sdk().ShowFailover(A::ADMOBINTERSTITIAL, A::ADMOBINTERSTITIAL, A::FBInterstitial);
    EXPECT_THAT(lines(), ElementsAre("Failed: ADMOBINTERSTITIAL"));

    log->clear();
    // The first fallback has nothing loaded, so its result is False and the second is tried; the
    // second one's failure is not followed by a result line.
    sdk().ShowFailover(A::UnityVideo, A::ADMOBINTERSTITIAL, A::FBInterstitial);
    EXPECT_THAT(lines(),
                ElementsAre("Failed: UnityVideo", "Looking for Admob Interstitial", "fail over result False",
                            "Looking for FB interstitial", "FB Ad not loaded. Click load to request an ad."));

    log->clear();
    // EMPTY counts as a success here as well, so the result is True and the second fallback is
    // left alone.
    sdk().ShowFailover(A::UnityVideo, A::EMPTY, A::FBInterstitial);
    EXPECT_THAT(lines(), ElementsAre("Failed: UnityVideo", "fail over result True"));
}

TEST_F(TruminSdkTest, LaterMediatorsAndStayAwakesDestroyThemselves) {
    sequences = {sequence({A::ADMOBINTERSTITIAL})};
    TruminSdk* first = start();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ls::AppInfo::sleepTimeout(), ls::kSleepNeverSleep);
    // Each pass loads the mediator's scene again, which brings in another mediator and another
    // StayAwake; the frames give those extras time to remove themselves.
    for (int i = 0; i < 2; ++i) {
        engine->loadScene(0);
        engine->advanceFrame();
        engine->advanceFrame();
    }
    EXPECT_EQ(engine->findObjectsOfType<TruminSdk>(true).size(), 1u);
    EXPECT_EQ(engine->findObjectsOfType<StayAwake>(true).size(), 1u);
    EXPECT_EQ(TruminSdk::Instance(), first);
    // One initialisation for the whole run.
    EXPECT_EQ(count("network-a", "initialize"), 1);
    // settle() has not run yet, so these counts cover everything since start(), both scene reloads
    // included.
    EXPECT_EQ(count("app-events", "init"), 1);
    settle();
    // The surviving mediator must still work after the duplicates have gone, not merely exist.
    first->ShowSequence(0);
    EXPECT_EQ(count("network-a", "interstitial.show"), 1);
}

TEST_F(TruminSdkTest, AnErrorInASourceIsReportedAndTheLoopGoesOn) {
    // EMPTY would log a success if it were reached, so its missing line shows that the loop stays
    // on the first source. The number of attempts still equals the sequence's length, which is
    // two.
    sequences = {sequence({A::FBInterstitial, A::EMPTY})};
    start();
    settle();
    // Leaves the mediator holding a reference to a destroyed adapter, which is what makes the
    // source raise an error.
    engine->destroy(sdk().fbInterstitialAd->gameObject());
    engine->advanceFrame();
    log->clear();
    sdk().ShowSequence(0);
    // Count is not advanced by an error, so the same source fails at both attempts.
    const std::string what = "TruminSdk.fbInterstitialAd refers to no object";
    EXPECT_THAT(lines(),
                ElementsAre("Looking for FB interstitial", what, "Looking for FB interstitial", what));
    // Entry 0 is the "Looking for" line and entry 1 the error. The error is logged at Info level,
    // with the mediator as its context.
    EXPECT_EQ(log->entries()[1].level, ls::LogLevel::Info);
    EXPECT_EQ(log->entries()[1].context, &sdk());
    std::vector<std::string> reports;
    for (const auto& c : hub().journal().calls())
        if (c.service == "crash-report") reports.push_back(c.name + ": " + c.detail);
    EXPECT_THAT(reports, ElementsAre("customException: showAdnetwork | at TruminSDK | " + what,
                                     "customException: showAdnetwork | at TruminSDK | " + what));
    EXPECT_EQ(sdk().adSequences[0].Count(), 0);
}

// A scene that names network B but sets no adapter: each source's error is logged and reported,
// and the rest of start-up still runs, the mediator included in what survives a scene load.
TEST_F(TruminSdkTest, AMissingNetworkBReferenceFailsOnlyItsOwnSources) {
    fbAdapters = false;
    sequences = {sequence({A::FBInterstitial, A::ADMOBINTERSTITIAL})};
    rewPriority = sequence({A::FBRewardedVideo, A::UnityRewardedVideo});
    TruminSdk* sdk = start();
    ASSERT_NE(sdk, nullptr);
    const std::string interstitial = "TruminSdk.fbInterstitialAd refers to no object";
    const std::string rewarded = "TruminSdk.fbRewardedVideoAd refers to no object";
    std::vector<std::string> reports;
    // Read before any settle(), because the reports come from start-up and settling would clear
    // them.
    for (const auto& c : hub().journal().calls())
        if (c.service == "crash-report") reports.push_back(c.name + ": " + c.detail);
    EXPECT_THAT(reports, ElementsAre("customException: initAdNetwork | at TruminSDK | " + interstitial,
                                     "customException: initAdNetwork | at TruminSDK | " + rewarded));
    for (const auto& entry : log->entries())
        if (entry.text == interstitial || entry.text == rewarded) {
            EXPECT_EQ(entry.level, ls::LogLevel::Info);
            EXPECT_EQ(entry.context, sdk);
        }
    // Each of these sources is named after a failing one, so their calls show that an error does
    // not end the initialisation loop.
    EXPECT_EQ(count("network-a", "interstitial.create"), 1);
    EXPECT_EQ(count("network-c", "initialize"), 1);
    EXPECT_EQ(count("app-events", "init"), 1);
    EXPECT_TRUE(sdk->initialized);
    engine->loadScene(1);
    engine->advanceFrame();
    EXPECT_EQ(TruminSdk::Instance(), sdk);
}

// The accessor hands out only a mediator that has registered and initialised itself: not one on
// an inactive object, nor one whose scene is still waking and has not reached it yet.
TEST_F(TruminSdkTest, TheAccessorFindsOnlyAnActiveInitialisedMediator) {
    struct EarlyCaller : ls::Component {
        // Starts as true so that the false expected below can only come from awake() having run
        // and found nothing.
        bool found = true;
        void awake() override { found = TruminSdk::Instance() != nullptr; }
    };
    sequences = {sequence({A::ADMOBINTERSTITIAL})};
    ls::AppInfo::setDebugBuild(false);
    EarlyCaller* early = nullptr;
    engine->buildScene([&](ls::Engine& e) {
        // Created before the mediator so that it wakes first, while the mediator has not yet
        // registered itself.
        early = e.createObject("Early").addComponent<EarlyCaller>();
        buildMediator(e);
    });
    EXPECT_FALSE(early->found);
    ASSERT_NE(TruminSdk::Instance(), nullptr);
    EXPECT_TRUE(TruminSdk::Instance()->initialized);
    EXPECT_EQ(count("network-a", "interstitial.create"), 1);

    TearDown();
    SetUp();
    engine->buildScene([&](ls::Engine& e) {
        buildMediator(e);
        // Switches the mediator off while the scene is still being built, before it can wake, so
        // it neither registers nor initialises any network.
        for (const auto& o : e.objects())
            if (o->name() == "TruminSdk") o->setActive(false);
    });
    EXPECT_EQ(TruminSdk::Instance(), nullptr);
    EXPECT_EQ(count("network-a", "initialize"), 0);
}

TEST_F(TruminSdkTest, StartUpInitialisesEveryNamedSourceInOrder) {
    // Both interstitials are named twice across the two sequences, which separates sources
    // initialised once from those requested at each mention. Network C is also named twice, here
    // and in the reward priority, and is initialised once.
    sequences = {sequence({A::ADMOBINTERSTITIAL, A::FBInterstitial, A::UnityVideo}),
                 sequence({A::FBInterstitial, A::ADMOBINTERSTITIAL})};
    rewPriority = sequence({A::ADMOBREWARDEDVIDEO, A::UnityRewardedVideo});
    start();
    // Collects the calls in journal order and leaves out entries flagged as events. It runs
    // straight after start(), before settle() would clear the journal.
    std::vector<std::string> order;
    for (const auto& c : hub().journal().calls())
        if (!c.event) order.push_back(c.service + " " + c.name);
    EXPECT_THAT(order,
                ElementsAre("network-a initialize", "analytics initialize", "analytics progression.start",
                            "network-a interstitial.create", "network-a interstitial.load",
                            "network-b interstitial.create", "network-b interstitial.register",
                            "network-b interstitial.load", "network-c initialize",
                            // network B is requested at every mention, network A once
                            "network-b interstitial.create", "network-b interstitial.register",
                            "network-b interstitial.load", "network-a rewarded.load", "app-events init"));
    EXPECT_TRUE(log->contains("initializing RwPriority: ADMOBREWARDEDVIDEO"));
    EXPECT_TRUE(log->contains("initializing RwPriority: UnityRewardedVideo"));
    EXPECT_TRUE(sdk().initialized);
}

TEST_F(TruminSdkTest, NetworkCVideoShowsByPlacement) {
    sequences = {sequence({A::UnityVideo, A::UnityRewardedVideo})};
    start();
    settle();
    sdk().ShowSequence(0);
    EXPECT_THAT(lines(), ElementsAre("Looking for Looking for Unity Video", "Unity ID: game-c",
                                     "Network Successful : Break"));
    wait(1);
    // The video is still up and its placement not ready again; the rewarded one shows after it,
    // and its finish pays the reward.
    log->clear();
    sdk().ShowSequence(0);
    EXPECT_THAT(lines(), ElementsAre("Looking for Looking for Unity Video", "Unity ID: game-c",
                                     "NO Network : trying next", "Looking for Looking for Unity Rewarded",
                                     "Unity ID: game-c", "Network Successful : Break"));
    log->clear();
    // Long enough for the video and then the rewarded view to finish. The plain video's end adds
    // no line, so the first one belongs to the rewarded view.
    wait(7);
    // The reward step resumes the reward-button poll, which finds the next video ready.
    EXPECT_THAT(lines(),
                ElementsAre("Unity rewarded ad was successfully shown.",
                            "any network Completed! give me reward: ", "Checking isUnityRew available"));
}

// ---------------------------------------------------------------- analytics

std::vector<std::string> eventsOf(const ls::services::ServiceHub& hub) {
    std::vector<std::string> out;
    for (const auto& c : hub.journal().calls())
        if (!c.event && c.service != "game") out.push_back(c.service + " " + c.name + " " + c.detail);
    return out;
}

TEST_F(TruminSdkTest, LevelEventsGoToEveryServiceInOrder) {
    start();
    settle();
    // Completing level 3 also opens the next one, so two services get a start for level 4 right
    // after the end of level 3.
    sdk().LogLevelUp(3);
    EXPECT_THAT(eventsOf(hub()),
                ElementsAre("analytics progression.complete Level Completed 3",
                            "analytics progression.start Level Start 4", "app-events event Level Up 3",
                            "event-report levelEnd 3 score 0 success", "event-report levelStart 4"));
    hub().journal().clear();
    sdk().LogLevelFail(3);
    // A failure sends no start event, as the player has not moved on to another level. The texts
    // are matched exactly, including the missing space in "Level Fail3".
    EXPECT_THAT(eventsOf(hub()),
                ElementsAre("analytics progression.fail Level Fail3", "app-events event Level Fail 3",
                            "event-report levelEnd 3 score 0 failure"));
    hub().journal().clear();
    sdk().LogScreen("Main Menu");
    // Adds nothing to the list below, which holds only the three calls made by LogScreen().
    sdk().SetGenderAge(Gender::Female, 30);
    EXPECT_THAT(eventsOf(hub()), ElementsAre("analytics design Main Menu", "app-events event Main Menu",
                                             "event-report custom Main Menu"));
}

TEST_F(TruminSdkTest, ScreenLoggedBeforeTheFirstFrameSendsNoAppEvent) {
    ls::AppInfo::setDebugBuild(false);
    // Built by hand with no frame advanced, so initFB is still unset when LogScreen() runs and the
    // app event is left out. The other two services already accept events at this point.
    engine->buildScene([this](ls::Engine& e) { buildMediator(e); });
    hub().journal().clear();
    sdk().LogScreen("Main Menu");
    EXPECT_THAT(eventsOf(hub()), ElementsAre("analytics design Main Menu", "event-report custom Main Menu"));
    engine->advanceFrame();
    // The first frame sets the flag, which is what later calls need in order to send their app
    // events.
    EXPECT_TRUE(sdk().initFB);
}

}  // namespace
}  // namespace lodestone::test
