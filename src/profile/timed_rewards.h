#pragma once
// The play-time counter: counts periods of maxTimeInSec seconds from a start moment that survives
// restarts. While active it counts game time; the time between becoming inactive and active again
// counts as wall-clock time.

#include <optional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/run_value.h"
#include "platform/data/date_time.h"

namespace lodestone {

class TimedRewards : public ls::Component {
public:
    std::optional<ls::DateTime> lastRewardTime;
    double timer = 3600;  // seconds left in the current period
    float maxTimeInSec = 3600;
    bool canClaim = false;
    static constexpr const char* TIMED_REWARDS_TIME = "TimedRewardsTime";
    static constexpr const char* FMT = "O";
    // Completed periods, one count per run (a new engine starts at 0).
    static int& Days() { return ls::runValue<TimedRewards, int>(); }
    int remainingTime = 0;
    int currentDay = 0;

    TimedRewards() = default;
    explicit TimedRewards(float periodSeconds) : timer(periodSeconds), maxTimeInSec(periodSeconds) {}

    void onEnable() override;
    void update() override;
    void onDisable() override;
    std::string_view typeName() const override { return "TimedRewards"; }

    void Claim();
    void Reset();

private:
    void initTimer();
};

}  // namespace lodestone
