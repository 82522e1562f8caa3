#pragma once
// The test bench's autoplay: presses every button of the bench once, closes the house ad it
// shows as a player would, presses a reward button when one is offered, then quits through the
// bench's own Quit button. The two scene buttons leave the
// bench, so the tour comes back to it each time (menu and arena are left after a moment).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace lodestone {

class BenchBot : public ls::Component {
public:
    // Seconds of running time between two presses, how long a reward may take to be offered, how
    // long the ads get to load before the first press, and how long (wall clock) the house ad may
    // take to download.
    double pause = 0.6;
    double rewardPatience = 20;
    double startupWait = 2;
    double houseAdPatience = 20;

    void update() override;
    std::string_view typeName() const override { return "BenchBot"; }

    // Names of the buttons pressed so far, in order.
    const std::vector<std::string>& pressed() const { return pressed_; }

private:
    bool press(const std::string& name);
    bool pressOfferedReward();
    bool adShowing() const;

    std::size_t step_ = 0;
    int visit_ = 0;
    int scene_ = -1;
    int sceneLoads_ = -1;
    double waited_ = 0;
    double rewardWait_ = 0;
    std::optional<std::chrono::steady_clock::time_point> houseWaitFrom_;
    std::vector<std::string> pressed_;
};

}  // namespace lodestone
