#pragma once
// What the game's options add to a run: the match report and the autoplay bot that plays from the
// menu to the match and back.

#include <cstdint>
#include <string>
#include <vector>

#include "match/ai_script.h"
#include "match/attractor_object_script.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/ui/button.h"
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
class AutoplayBot final : public ls::Component {
public:
    int matchesWanted = 1;
    int matchesEnded = 0;
    // A newcomer's steering instead of the hunter's: a new random direction every wanderPeriod
    // seconds, taking whatever it drives into.
    bool wander = false;
    double wanderPeriod = 2;
    // A newcomer's steering as a person plays a first match: toward the nearest metal with a ring
    // on screen, seen reactionDelay seconds late, never away from a bigger magnet; with nothing in
    // view it drives on and turns now and then.
    bool newcomer = false;
    double reactionDelay = 0.3;

    void update() override;
    std::string_view typeName() const override { return "AutoplayBot"; }

    // What the bot weighs up and presses: the scene's metal, opponents and buttons in the order a
    // find lists them, kept until an object is made or destroyed (inactive ones are passed over
    // where they are used). When objects have only gone, the lists just drop what went with them.
    struct Targets {
        std::vector<ls::Ref<AttractorObjectScript>> metal;
        std::vector<ls::Ref<AI_Script>> opponents;
        std::vector<ls::Ref<ls::Button>> buttons;
        std::size_t objectCount = 0;
        std::uint64_t lastCreated = 0;
        bool listed = false;
        void refresh(ls::Engine& engine);

    private:
        struct Seen {
            std::uint64_t creationOrder;
            std::size_t components;
        };
        std::vector<Seen> scanned_;  // each object of the last scan, in the engine's order
        bool onlyRemoved(const std::vector<std::unique_ptr<ls::GameObject>>& objects) const;
    };

    // The direction the bot steers the player this frame (length at most 1).
    static ls::Vec2 chooseDirection(ls::Engine& engine);
    static ls::Vec2 chooseDirection(ls::Engine& engine, Targets& targets);
    // The newcomer's pick: the nearest metal the player can take that lies on screen, or null.
    static AttractorObjectScript* nearestInView(ls::Engine& engine, Targets& targets);

private:
    void playMatch();
    bool pressButton(const std::string& name);
    double waited_ = 0;
    int lastScene_ = -2;
    int sceneLoadsSeen_ = -1;
    double retargetIn_ = 0;
    ls::Vec2 heading_{0};
    double wanderIn_ = 0;
    ls::Vec3 aimAt_{0};
    bool aiming_ = false;
    // A newcomer gives up on a piece it has driven at for a while without taking it.
    ls::Ref<AttractorObjectScript> chased_;
    double chasedFor_ = 0;
    std::vector<ls::Ref<AttractorObjectScript>> givenUp_;
    ls::Random wanderRandom_{20261224};
    ls::Ref<ls::Joystick> stick_;
    Targets targets_;
};

}  // namespace lodestone
