#pragma once
// The application: parses the command line, sets up the log and the store, registers the game's
// scenes and runs the frame loop, in a window or headless.

#include <functional>
#include <string>

#include "platform/app/command_line.h"

namespace ls {

class Engine;

// What the game adds to a run; main() fills it in. Each hook may be empty.
struct AppSetup {
    // Adds the game's options to the command line (under their own group in --help).
    OptionsHook addOptions;
    // Registers the build's scenes (SceneRegistry::global()).
    std::function<void()> registerScenes;
    // After the store is open, before the first scene: the game's options that go to the profile.
    std::function<void(const AppOptions&)> applyProfileOptions;
    // After the engine exists, before the first scene: whatever the game's options start.
    std::function<void(Engine&, const AppOptions&)> beforeFirstScene;
};

// Runs the game; returns the process exit status (0 normal end, 2 bad arguments, 1 a failure
// such as no window or no GL, after one clear line on standard error).
int runApp(int argc, char** argv, const AppSetup& setup = {});

// The headless loop: fixed 1/60 s frames until --seconds of running time or a quit request.
void runHeadless(Engine& engine, const AppOptions& options);

// The windowed loop (platform/app/window.cpp). Returns the exit status.
int runWindowed(Engine& engine, const AppOptions& options);

}  // namespace ls
