/*
 * Checks the network A adapter through a mediator built by the fixture: which ad units it
 * requests, how rewarded events turn into a reward, and when an interstitial may be shown. Each
 * test sets the fixture's fields first, since they are copied into the mediator as the scene is
 * built, then runs frames so that loads and the simulated viewer can answer. Results are read from
 * the captured log and the service journal. Tests that loop over cases restart the engine for each
 * one, so no registration or journal entry carries over.
 */
#include "ads/ad_mob.h"

#include <gmock/gmock.h>

#include "ads_fixture.h"

namespace lodestone::test {
namespace {

using testing::ElementsAre;
using A = AdNetwork;
using AdMobTest = AdsFixture;

// Scans the journal in order and returns the detail of the first matching network-a call; "(none)"
// stands for no such call, so a missing request fails the comparison with a readable value.
std::string detailOf(ls::services::ServiceHub& hub, const std::string& name) {
    for (const auto& c : hub.journal().calls())
        if (c.service == "network-a" && c.name == name) return c.detail;
    return "(none)";
}

TEST_F(AdMobTest, DebugBuildsUseSampleUnitsForBannersAndInterstitialsOnly) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "release");
        // gtest has already run SetUp once, so the loop tears that engine down before building its
        // own; the fixture's other fields survive this and are set again below.
        TearDown();
        SetUp();
        banner = true;
        bannerSize = BannerSize::Banner;
        sequences = {sequence({A::ADMOBINTERSTITIAL})};
        rewPriority = sequence({A::ADMOBREWARDEDVIDEO});
        ls::AppInfo::setDebugBuild(debug);
        // Builds the scene directly because start() would force the debug flag back to false.
        engine->buildScene([this](ls::Engine& e) { buildMediator(e); });
        EXPECT_EQ(detailOf(hub(), "banner.load"), debug ? AdMob::kSampleBannerUnit : "banner-a");
        EXPECT_EQ(detailOf(hub(), "interstitial.load"),
                  debug ? AdMob::kSampleInterstitialUnit : "interstitial-a");
        EXPECT_EQ(detailOf(hub(), "rewarded.load"), "rewarded-a");
    }
}

// The mediator names network A's rewarded video twice; its handlers still run once per event.
struct RewardedCase {
    ls::services::AdViewer viewer;
    std::vector<std::string> lines;
};

TEST_F(AdMobTest, RewardedEventsAreHandledOnceAndOnlyARewardedEventPays) {
    // Only Watch expects the reward lines; all three cases end with the closed event and a new
    // request.
    const RewardedCase cases[] = {
        {ls::services::AdViewer::Watch,
         {"HandleRewardBasedVideoOpened event received", "HandleRewardBasedVideoStarted event received",
          "Admob: HandleRewardBasedVideoRewarded event received for 10 coins",
          "any network Completed! give me reward: ", "HandleRewardBasedVideoClosed event received",
          "Requesting new reward based video"}},
        {ls::services::AdViewer::Close,
         {"HandleRewardBasedVideoOpened event received", "HandleRewardBasedVideoStarted event received",
          "HandleRewardBasedVideoClosed event received", "Requesting new reward based video"}},
        {ls::services::AdViewer::Leave,
         {"HandleRewardBasedVideoOpened event received", "HandleRewardBasedVideoStarted event received",
          "HandleRewardBasedVideoLeftApplication event received",
          "HandleRewardBasedVideoClosed event received", "Requesting new reward based video"}},
    };
    for (const RewardedCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.viewer));
        TearDown();
        SetUp();
        ls::services::serviceSettings().viewer = c.viewer;
        sequences = {sequence({A::ADMOBREWARDEDVIDEO})};
        rewPriority = sequence({A::ADMOBREWARDEDVIDEO});
        start();
        EXPECT_THAT(
            log->lines(),
            ElementsAre("admob rewarded call back initialized once only", "Requesting new reward based video",
                        "initializing RwPriority: ADMOBREWARDEDVIDEO", "Finding rewarded buttons"));
        settle();
        sdk().ShowSequence(0);
        EXPECT_THAT(lines(), ElementsAre("Looking for Admob Rewarded", "Network Successful : Break"));
        log->clear();
        wait(6);
        // The next video loads and can be shown again.
        std::vector<std::string> expected = c.lines;
        expected.insert(expected.end(), {"HandleRewardBasedVideoLoaded Callback event received",
                                         "Admob Rewarded interstitial is completly loaded."});
        // Only a reward resumes the reward-button poll, which then finds the new video.
        if (c.viewer == ls::services::AdViewer::Watch) expected.emplace_back("Checking isAdmobRew available");
        EXPECT_EQ(lines(), expected);
        EXPECT_TRUE(sdk().ShowAdmobRewardedVideo());
    }
}

TEST_F(AdMobTest, AnInterstitialStillLoadingIsNotShown) {
    sequences = {sequence({A::ADMOBINTERSTITIAL})};
    start();
    // start() runs a single frame, far less than the 0.5 s load delay, so the request is still
    // open. The refused show is not queued either: the show count is still zero after the load.
    EXPECT_FALSE(sdk().adMob->ShowInterstitial());
    wait(1);
    EXPECT_EQ(count("network-a", "interstitial.show"), 0);
    EXPECT_TRUE(log->contains("Interstitial is Loaded Now, Ready To be Displayed"));
    EXPECT_TRUE(sdk().adMob->ShowInterstitial());
    wait(3);
    EXPECT_TRUE(log->contains("Interstitial is Opened"));
    EXPECT_TRUE(log->contains("Interstitial is Closed"));
    // Shown once: the held object is spent until the next request.
    EXPECT_FALSE(sdk().adMob->ShowInterstitial());
}

TEST_F(AdMobTest, ShowInterstitialWithoutARequestYieldsFalse) {
    // No sequence names the interstitial here, so start-up requests none and there is no object to
    // show.
    start();
    EXPECT_FALSE(sdk().adMob->ShowInterstitial());
}

}  // namespace
}  // namespace lodestone::test
