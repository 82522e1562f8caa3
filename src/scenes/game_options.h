#pragma once
// The game's own command-line options, added to the platform's through its options hook.

#include <optional>
#include <string>

#include "platform/app/command_line.h"

namespace lodestone {

struct GameOptions {
    std::optional<std::string> mode;  // "timed" or "survival"
    std::optional<std::string> name;
    bool autoplay = false;
    int matches = 1;
    std::string report;
};

// Declares --mode, --name, --autoplay, --matches and --report, read into `options`.
void addGameOptions(ls::CommandLine& commandLine, GameOptions& options);

// --mode and --name, stored as the menu's controls would store them.
void applyProfileOptions(const GameOptions& options);

}  // namespace lodestone
