/*
 * Counts a period down in `timer` and keeps its start in the preference store. Enabling turns the
 * stored start into seconds left, each update subtracts the frame's time, and disabling works the
 * start back out of `timer`. Once `timer` falls below zero, update adds a day and begins a full
 * period.
 */
#include "profile/timed_rewards.h"

#include "platform/core/log.h"
#include "platform/store/preference_store.h"

namespace lodestone {

namespace {
ls::PreferenceStore& store() {
    return ls::PreferenceStore::current();
}
}  // namespace

void TimedRewards::onEnable() {
    initTimer();
    Days() = store().getInt("playingDays", 1);
    currentDay = Days();
}

void TimedRewards::initTimer() {
    const std::string stored = store().getString(TIMED_REWARDS_TIME, "");
    if (stored.empty()) {
        timer = maxTimeInSec;
        return;
    }
    auto parsed = ls::parseRoundTrip(stored);
    if (!parsed) {
        // Only this counter writes the key, so a bad value means a damaged profile: start afresh.
        ls::Debug::logError("TimedRewardsTime is not a readable date and time; starting a new period", this);
        lastRewardTime.reset();
        timer = maxTimeInSec;
        return;
    }
    lastRewardTime = *parsed;
    const double sinceStart = ls::DateTime::now().totalSecondsSince(*parsed);
    // With a period of 3600, a start 600 seconds ago leaves 3000. A start 4000 seconds ago gives
    // -400, which the next counting update turns into one completed period.
    timer = -sinceStart + maxTimeInSec;
}

void TimedRewards::update() {
    if (canClaim) return;
    timer -= engine().deltaTime();
    if (timer <= 0) canClaim = true;
    if (timer < 0) {
        Days() += 1;
        Reset();
        store().setInt("playingDays", Days());
        currentDay = Days();
    } else {
        remainingTime = static_cast<int>(timer);
    }
}

void TimedRewards::onDisable() {
    store().setInt("playingDays", Days());
    // The inverse of `initTimer`: 3000 seconds left of 3600 stores a start 600 seconds before now.
    const ls::DateTime start = ls::DateTime::now().addSeconds(-(maxTimeInSec - timer));
    store().setString(TIMED_REWARDS_TIME, ls::formatRoundTrip(start));
}

void TimedRewards::Reset() {
    store().deleteKey(TIMED_REWARDS_TIME);
    canClaim = false;
    timer = maxTimeInSec;
}

void TimedRewards::Claim() {
    store().setString(TIMED_REWARDS_TIME, ls::formatRoundTrip(ls::DateTime::now()));
    timer = maxTimeInSec;
    canClaim = true;
}

}  // namespace lodestone
