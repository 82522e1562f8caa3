// Leaving the game through the application's own ways out keeps what the scenes save on the way.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/data/date_time.h"
#include "platform/store/preference_store.h"
#include "profile/timed_rewards.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"

namespace lodestone {
namespace {

// Sends the process a polite kill after a few frames, as a desktop session ending would.
class KillAfterFrames : public ls::EngineSystem {
public:
    explicit KillAfterFrames(ls::Engine&) {}
    void processEvents() override {
        // Testing for equality raises the signal once only, on the twentieth call. The run must
        // have its own SIGTERM handling in place by then, since the default action would end the
        // test process.
        if (++frames_ == 20) std::raise(SIGTERM);
    }

private:
    int frames_ = 0;
};

int run(std::vector<std::string> args, bool kill) {
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which is this function's own copy and lives
    // until runApp returns.
    for (auto& a : args) argv.push_back(a.data());
    ls::AppSetup setup;
    setup.registerScenes = registerScenes;
    setup.applyProfileOptions = applyProfileOptions;
    setup.beforeFirstScene = [kill](ls::Engine& engine, const ls::AppOptions& options) {
        installMatchWatcher(engine, options);
        // Asking the engine for the system is what puts it into the run. Without it a run needs
        // --seconds to end.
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
    const Case cases[] = {
        {"end of --seconds", {"--seconds", "1"}, false},
        {"SIGTERM", {}, true},
    };
    for (const auto& c : cases) {
        const std::string dir = testing::TempDir() + "/quit_" + std::to_string(getpid());
        const std::string profile = dir + "_profile.db";
        // Both cases use the same path, so a time stored by the first would otherwise let the
        // second pass. The suffixed names are SQLite's side files.
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((profile + suffix).c_str());
        std::vector<std::string> args{"lodestone", "--headless", "--profile", profile,
                                      "--log",     dir + ".log"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_EQ(run(args, c.kill), 0) << c.label;

        ASSERT_TRUE(ls::PreferenceStore::open(profile));
        const std::string stored = ls::PreferenceStore::current().getString(TimedRewards::TIMED_REWARDS_TIME);
        // Closed before the next case deletes the files and runs the application on them again.
        ls::PreferenceStore::close();
        auto start = ls::parseRoundTrip(stored);
        ASSERT_TRUE(start) << c.label << ": nothing stored";
        // A fresh profile: the period began when this short run did.
        const double ago = ls::DateTime::now().totalSecondsSince(*start);
        // The bounds reject a time in the future and an old or default one. A one-second run
        // should give a little over one second.
        EXPECT_GT(ago, 0.0) << c.label;
        EXPECT_LT(ago, 30.0) << c.label;
    }
}

}  // namespace
}  // namespace lodestone
