// Network C's stand-in: placements are ready only after initialising and filling, a show takes the
// placement until the ad closes, and the result follows the viewer.

#include "platform/services/network_c.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/services/service_hub.h"
#include "platform/services/stand_in_fixture.h"

namespace ls::services::networkc {
namespace {

using testing::ElementsAre;

struct NetworkCTest : test::StandInFixture {
    void SetUp() override {
        StandInFixture::SetUp();
        serviceSettings().loadSeconds = 0.5;
    }
    std::vector<std::string> events() { return StandInFixture::events("network-c"); }
};

TEST_F(NetworkCTest, PlacementsAreReadyOnlyOnceInitialisedAndFilled) {
    serviceSettings().fill = {{"c.video", false}};
    make();
    std::vector<ShowResult> results;
    Advertisement::Show("rewardedVideo", {[&](ShowResult r) { results.push_back(r); }});
    EXPECT_FALSE(hub().presenter().showing());
    wait(0.1);
    EXPECT_THAT(results, ElementsAre(ShowResult::Failed));
    EXPECT_FALSE(Advertisement::isInitialized());
    Advertisement::Initialize("game");
    Advertisement::Initialize("game");
    EXPECT_TRUE(Advertisement::isInitialized());
    EXPECT_FALSE(Advertisement::IsReady("rewardedVideo"));
    wait(0.6);
    EXPECT_FALSE(Advertisement::IsReady("video"));
    EXPECT_TRUE(Advertisement::IsReady("rewardedVideo"));
    EXPECT_THAT(events(), ElementsAre("result rewardedVideo failed", "ready rewardedVideo"));
}

// A video without a countdown counts as finished however soon it is closed; a rewarded one only
// when watched to its end; leaving the app skips either. The placement is taken while its ad is
// up and ready again a load after it closes.
TEST_F(NetworkCTest, TheResultFollowsTheViewerAndThePlacementLoadsAgain) {
    struct Case {
        AdViewer viewer;
        ShowResult video, rewarded;
    };
    const Case cases[] = {{AdViewer::Watch, ShowResult::Finished, ShowResult::Finished},
                          {AdViewer::Close, ShowResult::Finished, ShowResult::Skipped},
                          {AdViewer::Leave, ShowResult::Skipped, ShowResult::Skipped}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.viewer));
        serviceSettings().viewer = c.viewer;
        make();
        Advertisement::Initialize("game");
        wait(0.6);
        for (const char* placement : {"video", "rewardedVideo"}) {
            SCOPED_TRACE(placement);
            std::vector<ShowResult> results;
            Advertisement::Show(placement, {[&](ShowResult r) { results.push_back(r); }});
            EXPECT_TRUE(hub().presenter().showing());
            EXPECT_FALSE(Advertisement::IsReady(placement));
            wait(AdPresenter::kRewardedCountdown + 0.2);
            EXPECT_FALSE(hub().presenter().showing());
            EXPECT_THAT(results, ElementsAre(placement[0] == 'v' ? c.video : c.rewarded));
            wait(0.6);
            EXPECT_TRUE(Advertisement::IsReady(placement));
        }
        make();  // ends this case's engine before its ads; the next case's settings go to the new one
    }
}

}  // namespace
}  // namespace ls::services::networkc
