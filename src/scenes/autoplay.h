#pragma once
// What the game's options add to a run: the match report and the autoplay bot that plays from the
// menu to the match and back.

#include <string>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "scenes/game_options.h"
#include "scenes/scenes.h"

namespace ls {
class Joystick;
}

namespace lodestone {

// Installs the match watcher (reports, match count) and, with --autoplay, the bot: the test
// bench's when the run starts on the bench (`firstScene`), else the one that plays matches.
void installMatchWatcher(ls::Engine& engine, const GameOptions& options, int firstScene = kMenuScene);

// One match's report line (JSON, no newline).
std::string matchReportLine(ls::Engine& engine, int outcome, int rankPoints);

// Steers the player's joystick and presses the buttons a player would press.
class AutoplayBot : public ls::Component {
public:
    int matchesWanted = 1;
    int matchesEnded = 0;
    // A newcomer's steering instead of the hunter's: a new random direction every wanderPeriod
    // seconds, taking whatever it drives into.
    bool wander = false;
    double wanderPeriod = 2;

    void update() override;
    std::string_view typeName() const override { return "AutoplayBot"; }

    // The direction the bot steers the player this frame (length at most 1).
    static ls::Vec2 chooseDirection(ls::Engine& engine);

private:
    void playMatch();
    bool pressButton(const std::string& name);
    double waited_ = 0;
    int lastScene_ = -2;
    int sceneLoadsSeen_ = -1;
    double retargetIn_ = 0;
    ls::Vec2 heading_{0};
    ls::Random wanderRandom_{20261224};
    ls::Ref<ls::Joystick> stick_;
};

}  // namespace lodestone
