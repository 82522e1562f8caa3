// Whole runs through the application's own entry: what they keep, where and what they log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/data/date_time.h"
#include "platform/store/preference_store.h"
#include "profile/timed_rewards.h"
#include "scenes/autoplay.h"
#include "scenes/game_options.h"
#include "scenes/scenes.h"

namespace lodestone {
namespace {

// Sends the process a polite kill after a few frames, as a desktop session ending would.
class KillAfterFrames : public ls::EngineSystem {
public:
    explicit KillAfterFrames(ls::Engine&) {}
    void processEvents() override {
        // Equality makes the signal go out once, on the twentieth call. Unhandled, SIGTERM would
        // end the whole test process, so a normal return from run() already shows that the
        // application caught it.
        if (++frames_ == 20) std::raise(SIGTERM);
    }

private:
    int frames_ = 0;
};

// Runs the application inside the test process and returns its exit status. The arguments are
// taken by value because argv needs writable character pointers, and these stay valid only while
// the strings live.
int run(std::vector<std::string> args, bool kill) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    GameOptions game;
    ls::AppSetup setup = appSetup(game);
    // The original hook is copied into the lambda before the assignment replaces it, so the
    // application's own preparation still runs, ahead of the system that raises the signal.
    setup.beforeFirstScene = [kill, first = setup.beforeFirstScene](ls::Engine& engine,
                                                                    const ls::AppOptions& options) {
        first(engine, options);
        if (kill) engine.system<KillAfterFrames>();
    };
    return ls::runApp(static_cast<int>(argv.size()), argv.data(), setup);
}

TEST(AppQuit, PlayTimeIsStoredOnEveryWayOut) {
    struct Case {
        const char* label;
        std::vector<std::string> extra;
        bool kill;
    };
    // The SIGTERM case passes no --seconds, so the signal is what ends its run.
    const Case cases[] = {
        {"end of --seconds", {"--seconds", "1"}, false},
        {"SIGTERM", {}, true},
    };
    for (const auto& c : cases) {
        const std::string dir = testing::TempDir() + "/quit_" + std::to_string(getpid());
        const std::string profile = dir + "_profile.db";
        // Both cases use the same path, as the process id does not change between them. Without
        // this, the time stored by the first would satisfy the second. SQLite's -wal and -shm
        // companions go too, since a leftover write-ahead log can hold data of the old database.
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((profile + suffix).c_str());
        std::vector<std::string> args{"lodestone", "--headless", "--profile", profile, "--log", dir + ".log"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_EQ(run(args, c.kill), 0) << c.label;

        ls::Engine reader;  // the profile the run left, closed at the end of the case
        ASSERT_TRUE(ls::PreferenceStore::open(profile));
        const std::string stored = ls::PreferenceStore::current().getString(TimedRewards::TIMED_REWARDS_TIME);
        auto start = ls::parseRoundTrip(stored);
        ASSERT_TRUE(start) << c.label << ": nothing stored";
        // A fresh profile: the period began when this short run did.
        const double ago = ls::DateTime::now().totalSecondsSince(*start);
        // The stored value is the start of the period, so a one-second run should give an age of a
        // little over one second. The upper bound leaves room for a slow machine yet rejects a
        // time that was not set by this run.
        EXPECT_GT(ago, 0.0) << c.label;
        EXPECT_LT(ago, 30.0) << c.label;
    }
}

// The process id keeps test processes running side by side apart. The same name gives the same
// path again within one process, so callers clear leftovers before use.
std::string tempName(const std::string& what) {
    return testing::TempDir() + "/run_" + std::to_string(getpid()) + "_" + what;
}

void removeStore(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// XDG_DATA_HOME points to an empty temporary directory, so a default profile would appear there
// and not among the user's real data. The second run, given a profile by name, shows that autoplay
// does store when told where.
TEST(AppRun, AutoplayLeavesThePlayersProfileAloneUnlessGivenOne) {
    const std::string data = tempName("data");
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer serves only to tell an unset variable from an empty one, so that the right state is
    // put back.
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string log = tempName("autoplay.log");
    ASSERT_EQ(run({"lodestone", "--headless", "--autoplay", "--seconds", "2", "--log", log}, false), 0);
    EXPECT_FALSE(std::filesystem::exists(data + "/lodestone/profile.db"))
        << "the default profile was written";

    const std::string profile = tempName("bot.db");
    removeStore(profile);
    ASSERT_EQ(
        run({"lodestone", "--headless", "--autoplay", "--seconds", "2", "--log", log, "--profile", profile},
            false),
        0);
    {
        ls::Engine reader;  // the profile the run left
        ASSERT_TRUE(ls::PreferenceStore::open(profile));
        EXPECT_FALSE(ls::PreferenceStore::current().getString(TimedRewards::TIMED_REWARDS_TIME).empty());
    }
    // The reader's scope has ended by now, so the engine that opened the profile is gone before
    // its files are deleted.
    removeStore(profile);
    if (saved)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(data);
}

// The profile is seeded with SQLite's 16-byte file signature and 200 bytes of filler. The explicit
// length keeps the signature's closing NUL, which a plain string literal conversion would drop.
TEST(AppRun, TheLogFileHoldsTheGamesLinesAndPlatformDiagnosticsGoToStandardError) {
    const std::string profile = tempName("broken.db");
    removeStore(profile);
    // A damaged database (a named file that is no database at all is refused instead): moved aside
    // with a diagnostic.
    std::ofstream(profile, std::ios::binary) << std::string("SQLite format 3\0", 16) << std::string(200, 'x');
    const std::string log = tempName("game.log");
    std::remove(log.c_str());
    testing::internal::CaptureStderr();
    const int status =
        run({"lodestone", "--headless", "--seconds", "0.5", "--profile", profile, "--log", log}, false);
    // Capturing stops before the first assertion, so a failed run cannot leave standard error
    // redirected for later tests.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0);
    EXPECT_NE(err.find("[platform]"), std::string::npos) << err;
    EXPECT_EQ(readFile(log).find("[platform]"), std::string::npos) << readFile(log);
    removeStore(profile);
    // The database moved aside has a name that starts with the profile's path plus ".corrupt", so
    // it is found by prefix. The process id in that path keeps other runs' files out of the sweep.
    for (const auto& f : std::filesystem::directory_iterator(testing::TempDir()))
        if (f.path().string().starts_with(profile + ".corrupt")) std::filesystem::remove(f.path());
    std::remove(log.c_str());
}

}  // namespace
}  // namespace lodestone
