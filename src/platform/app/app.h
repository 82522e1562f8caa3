#pragma once
// The application: parses the command line, sets up the log and the store, registers the game's
// scenes and runs the frame loop, in a window or headless.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/app/command_line.h"
#include "platform/core/engine.h"
#include "platform/core/exit_status.h"

namespace ls {

// Checkpoints the preference store at every scene load, a moment a short stall does not hurt, so
// SQLite's own checkpoint seldom lands on a write during play.
class StoreCheckpoint : public EngineSystem {
public:
    explicit StoreCheckpoint(Engine&) {}
    void beforeSceneLoad() override;
};

// What the game's options decide about the run itself.
struct RunChoices {
    // Without --profile, play on a fresh profile in memory, leaving the player's untouched.
    bool profileInMemory = false;
    // The ad stand-ins' simulated viewer acts in a window too, not only headless.
    bool simulatedViewer = false;
};

// What the game adds to a run; main() fills it in. Each hook may be empty.
struct AppSetup {
    // Adds the game's options to the command line (under their own group in --help).
    OptionsHook addOptions;
    // Once the log is open, before anything starts: checks the game's options against the system
    // (a file that cannot be opened) and makes its choices about the run. Returns "" or the
    // one-line reason to stop (exit 2).
    std::function<std::string(const AppOptions&, RunChoices&)> prepareRun;
    // Registers the build's scenes (SceneRegistry::current()).
    std::function<void()> registerScenes;
    // Before the store opens: starts what the game serves to itself for the run (its bundled
    // files on a port of its own) and returns what keeps it up, held until after the last frame.
    std::function<std::shared_ptr<void>(const AppOptions&)> startServers;
    // After the store is open, before the first scene: the game's options that go to the profile.
    std::function<void(const AppOptions&)> applyProfileOptions;
    // After the engine exists, before the first scene: whatever the game's options start.
    std::function<void(Engine&, const AppOptions&)> beforeFirstScene;
    // A one-off command run instead of the game, once the log and the app's identity are set up:
    // a status ends the run with it; none runs the game.
    std::function<std::optional<int>(const AppOptions&)> runInstead;
};

// Runs the game; returns the process exit status (0 normal end, 2 bad arguments, 1 a failure
// such as no window or no GL, after one clear line on standard error).
int runApp(int argc, char** argv, const AppSetup& setup = {});

// Where the debug log goes by default: "<data folder>/debug.log", the previous runs in
// "debug.log.1" (the last) to "debug.log.4"; opening it moves the older ones along.
std::string openDefaultLogPath();

// The headless loop: fixed 1/60 s frames until --seconds of running time or a quit request.
void runHeadless(Engine& engine, const AppOptions& options);

// Runs headless frames until about `budgetSeconds` of real time have passed; false once the run
// is over (--seconds reached or a quit requested).
bool runHeadlessFrames(Engine& engine, const AppOptions& options, double budgetSeconds);

// The windowed run in steps (platform/app/window.cpp), so that either a loop here or the browser's
// animation frames can drive it. begin() opens the window (false on failure); frame() runs one
// frame and says whether to go on; end() closes the window and gives the exit status.
class WindowSystem;
class WindowedRun {
public:
    WindowedRun(Engine& engine, const AppOptions& options);
    bool begin();
    bool frame();
    int end();

private:
    Engine& engine_;
    AppOptions options_;
    WindowSystem* window_ = nullptr;
    std::uint64_t first_ = 0, last_ = 0, frames_ = 0;
    int status_ = 0;
};

// The windowed loop: begin, frames until the end, end. Returns the exit status.
int runWindowed(Engine& engine, const AppOptions& options);

}  // namespace ls
