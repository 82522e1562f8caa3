// The hub as a whole: ads on real time, and what each network raises for a full-screen ad per
// viewer.

#include "platform/services/service_hub.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/services/network_a.h"
#include "platform/services/network_b.h"
#include "platform/services/network_c.h"
#include "platform/services/stand_in_fixture.h"

namespace ls::services {
namespace {

using testing::ElementsAre;

using ServiceHubTest = test::StandInFixture;

// Stops game time and then runs a whole load and show by stepping frames, so both the load delay
// and the viewing time must count real time to get through.
TEST_F(ServiceHubTest, AdsLoadAndCloseWhileTheGameIsPaused) {
    serviceSettings().loadSeconds = 1;
    make();
    // At scale 0 a delay counted in scaled time would never end, and the load below would stay
    // pending.
    engine->setTimeScale(0);
    auto ad = networka::InterstitialAd::create("unit");
    ad->LoadAd(networka::AdRequest::Builder().Build());
    // At 60 frames a second this is 66 frames, six more than the 60 that a one-second load needs.
    wait(1.1);
    ASSERT_TRUE(ad->IsLoaded());
    ad->Show();
    EXPECT_TRUE(hub().presenter().showing());
    wait(AdPresenter::kInterstitialViewSeconds + 0.1);
    EXPECT_FALSE(hub().presenter().showing());
    EXPECT_THAT(events("network-a"),
                ElementsAre("interstitial.loaded", "interstitial.opening", "interstitial.closed"));
}

// What each network raises for a full-screen ad, per viewer.
TEST_F(ServiceHubTest, FullScreenEventOrdersFollowTheViewer) {
    struct Case {
        AdViewer viewer;
        std::vector<std::string> a, b, c;
    };
    // Only the watched ad gives network A's reward event. On leaving, network B raises no didClose
    // at all, while network C reports the same skip as for an early close. Both of C's placements
    // become ready though only one is shown, since initialising loads them together.
    const Case cases[] = {
        {AdViewer::Watch,
         {"rewarded.loaded", "rewarded.opening", "rewarded.started", "rewarded.rewarded coins 10",
          "rewarded.closed"},
         {"rewarded.didLoad", "rewarded.willLogImpression", "rewarded.didClose watched",
          "rewarded.activityDestroyed"},
         {"ready video", "ready rewardedVideo", "result rewardedVideo finished"}},
        {AdViewer::Close,
         {"rewarded.loaded", "rewarded.opening", "rewarded.started", "rewarded.closed"},
         {"rewarded.didLoad", "rewarded.willLogImpression", "rewarded.didClose early",
          "rewarded.activityDestroyed"},
         {"ready video", "ready rewardedVideo", "result rewardedVideo skipped"}},
        {AdViewer::Leave,
         {"rewarded.loaded", "rewarded.opening", "rewarded.started", "rewarded.leavingApplication",
          "rewarded.closed"},
         {"rewarded.didLoad", "rewarded.willLogImpression", "rewarded.activityDestroyed"},
         {"ready video", "ready rewardedVideo", "result rewardedVideo skipped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.viewer));
        // The settings have to be in place before make(), which carries them over to the new
        // engine.
        serviceSettings().viewer = c.viewer;
        serviceSettings().loadSeconds = 0.5;
        make();
        GameObject& owner = engine->createObject("Owner");
        auto a = networka::RewardBasedVideoAd::Instance();
        a->LoadAd(networka::AdRequest::Builder().Build(), "unit");
        auto b = networkb::RewardedVideoAd::create("placement");
        b->Register(owner);
        b->LoadAd();
        networkc::Advertisement::Initialize("game");
        // The show callback keeps a reference to this list, so it is declared outside the call and
        // lives until the waiting is done.
        std::vector<networkc::ShowResult> results;
        wait(1);
        // All three shows are asked for in the same frame and share one presenter, so the later
        // ones have to wait their turn.
        a->Show();
        EXPECT_TRUE(b->Show());
        networkc::Advertisement::Show("rewardedVideo",
                                      {[&](networkc::ShowResult r) { results.push_back(r); }});
        wait(3 * (AdPresenter::kRewardedCountdown + 0.5));  // one after the other
        EXPECT_EQ(events("network-a"), c.a);
        EXPECT_EQ(events("network-b"), c.b);
        const auto cEvents = events("network-c");
        // Only the first three events are compared, because the placement loads again after its ad
        // closes and a further ready event can follow the result.
        EXPECT_EQ(std::vector<std::string>(cEvents.begin(), cEvents.begin() + 3), c.c);
        EXPECT_EQ(results.size(), 1u);
        make();  // ends this case's engine before its ads; the next case's settings go to the new one
    }
}

}  // namespace
}  // namespace ls::services
