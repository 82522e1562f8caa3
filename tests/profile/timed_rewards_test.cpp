// The play-time counter at its edges: a period that ends exactly on a frame, game time against
// real time, what becoming active reads and becoming inactive writes, and the day count.

#include "profile/timed_rewards.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/store/preference_store.h"

namespace lodestone {
namespace {

// A sixteenth of a second is exact in binary, so a period of whole frames ends exactly on zero.
constexpr double kFrame = 0.0625;

struct TimedRewardsTest : testing::Test {
    ls::PreferenceStore& store() { return ls::PreferenceStore::current(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.advanceFrame(kFrame);
    }
    ls::Engine engine;
};

TEST_F(TimedRewardsTest, APeriodEndingExactlyOnAFrameStopsTheCounterWithoutADay) {
    auto* t = engine.createObject("Timer").addComponent<TimedRewards>(static_cast<float>(2 * kFrame));
    frames(1);
    EXPECT_FALSE(t->canClaim);
    frames(1);
    EXPECT_EQ(t->timer, 0.0);
    EXPECT_TRUE(t->canClaim);
    frames(10);
    EXPECT_EQ(t->timer, 0.0);
    EXPECT_EQ(TimedRewards::Days(), 1);
    EXPECT_EQ(t->currentDay, 1);
    EXPECT_FALSE(store().hasKey("playingDays"));
    // Reset starts the next period, which then runs past zero and counts a day.
    t->Reset();
    engine.advanceFrame(0.1);
    engine.advanceFrame(0.1);
    EXPECT_EQ(TimedRewards::Days(), 2);
    EXPECT_EQ(t->currentDay, 2);
    EXPECT_EQ(store().getInt("playingDays"), 2);
    EXPECT_FALSE(t->canClaim);
    EXPECT_EQ(t->timer, 2 * kFrame);
}

TEST_F(TimedRewardsTest, CountsGameTimeInWholeSecondsLeft) {
    auto* t = engine.createObject("Timer").addComponent<TimedRewards>(3.0f);
    frames(2);  // 2.875 s left
    EXPECT_EQ(t->remainingTime, 2);
    engine.setTimeScale(0);
    frames(100);
    EXPECT_EQ(t->timer, 3.0 - 2 * kFrame);
    engine.setTimeScale(2);
    frames(2);  // twice as fast: 2.625 s left
    EXPECT_EQ(t->timer, 3.0 - 6 * kFrame);
    EXPECT_EQ(t->remainingTime, 2);
}

TEST_F(TimedRewardsTest, BecomingActiveReadsTheDaysAndThePeriodStart) {
    store().setInt("playingDays", 7);
    const ls::DateTime start = ls::DateTime::now().addSeconds(-100);
    store().setString("TimedRewardsTime", ls::formatRoundTrip(start));
    auto* t = engine.createObject("Timer").addComponent<TimedRewards>(3600.0f);
    EXPECT_EQ(TimedRewards::Days(), 7);
    EXPECT_EQ(t->currentDay, 7);
    ASSERT_TRUE(t->lastRewardTime);
    EXPECT_EQ(*t->lastRewardTime, *ls::parseRoundTrip(ls::formatRoundTrip(start)));
    EXPECT_NEAR(t->timer, 3500, 2);
}

// The scene sets the period after construction; with no stored start it begins full.
TEST_F(TimedRewardsTest, APeriodSetByTheSceneStartsFull) {
    TimedRewards* t = nullptr;
    engine.buildScene([&](ls::Engine& e) {
        t = e.createObject("Timer").addComponent<TimedRewards>();
        t->maxTimeInSec = 60;
    });
    EXPECT_EQ(t->timer, 60.0);
    EXPECT_FALSE(t->lastRewardTime);
}

TEST_F(TimedRewardsTest, BecomingInactiveWritesTheDaysAndTheRunningPeriodsStart) {
    store().setInt("playingDays", 3);
    auto& obj = engine.createObject("Timer");
    auto* t = obj.addComponent<TimedRewards>(600.0f);
    TimedRewards::Days() = 5;
    t->timer = 450;  // 150 s into the period
    obj.setActive(false);
    EXPECT_EQ(store().getInt("playingDays"), 5);
    const auto stored = ls::parseRoundTrip(store().getString("TimedRewardsTime"));
    ASSERT_TRUE(stored);
    EXPECT_NEAR(ls::DateTime::now().totalSecondsSince(*stored), 150, 2);
}

}  // namespace
}  // namespace lodestone
