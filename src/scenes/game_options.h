#pragma once
// The game's own command-line options, added to the platform's through its options hook.

#include <optional>
#include <string>

#include "platform/app/app.h"
#include "platform/app/command_line.h"

namespace lodestone {

struct GameOptions {
    std::optional<std::string> mode;  // "timed" or "survival"
    std::optional<std::string> name;
    bool autoplay = false;
    int matches = 1;
    std::string report;
    bool exportAds = false;
    bool mute = false;  // no sound: the audio device is never opened
};

// Declares --mode, --name, --autoplay, --matches, --report, --export-ads and --mute, read into
// `options`.
void addGameOptions(ls::CommandLine& commandLine, GameOptions& options);

// Before the run starts: a --report file that cannot be opened stops it ("" when all is well); the
// autoplay bot plays on a profile in memory unless --profile is given, and is the ads' viewer.
std::string prepareRun(const GameOptions& options, const ls::AppOptions& app, ls::RunChoices& choices);

// --mode and --name, stored as the menu's controls would store them.
void applyProfileOptions(const GameOptions& options);

// The game's part of a run, its options read into `options` (which must outlive the run).
ls::AppSetup appSetup(GameOptions& options);

}  // namespace lodestone
