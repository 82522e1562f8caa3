// When the services' callbacks arrive: in a later frame, in the order they fell due.

#include "platform/services/callback_queue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/services/network_a.h"
#include "platform/services/service_hub.h"
#include "platform/services/stand_in_fixture.h"

namespace ls::services {
namespace {

using testing::ElementsAre;

using CallbackQueueTest = test::StandInFixture;

TEST_F(CallbackQueueTest, CallbacksArriveInALaterFrameNeverInsideTheCall) {
    serviceSettings().loadSeconds = 0;
    make();
    auto ad = networka::InterstitialAd::create("unit");
    int loaded = 0;
    ad->OnAdLoaded += [&](networka::InterstitialAd&, const EventArgs&) { ++loaded; };
    ad->LoadAd(networka::AdRequest::Builder().Build());
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(ad->IsLoaded());
    engine->advanceFrame();
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(ad->IsLoaded());
}

// Callbacks due in one frame run in the order they fell due, ties in the order they were posted.
TEST_F(CallbackQueueTest, CallbacksDueInOneFrameRunInDueOrder) {
    make();
    std::vector<std::string> got;
    hub().callbacks().post(0.010, [&] { got.push_back("late"); });
    hub().callbacks().post(0.001, [&] { got.push_back("early"); });
    hub().callbacks().post(0.010, [&] { got.push_back("late, posted second"); });
    hub().callbacks().post(1, [&] { got.push_back("next second"); });
    engine->advanceFrame();
    EXPECT_THAT(got, ElementsAre("early", "late", "late, posted second"));
}

}  // namespace
}  // namespace ls::services
