#include "scenes/game_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/store/preference_store.h"
#include "profile/data_manager.h"

namespace lodestone {
namespace {

ls::ParseResult parseWithGame(const std::vector<std::string>& args, GameOptions& game) {
    return ls::parseCommandLine(args, [&game](ls::CommandLine& cl) { addGameOptions(cl, game); });
}

TEST(GameOptions, EveryOptionIsParsedAndKept) {
    GameOptions o;
    auto r = parseWithGame({"--headless", "--mode=survival", "--name", "Ana", "--autoplay", "--matches", "3",
                            "--report", "r.jsonl"},
                           o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.options.headless);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.mode, "survival");
    EXPECT_EQ(o.name, "Ana");
    EXPECT_EQ(o.matches, 3);
    EXPECT_EQ(o.report, "r.jsonl");
}

TEST(GameOptions, BadArgumentsGiveOneLineReasons) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--mode", "fast"}, "--mode must be 'timed' or 'survival', got 'fast'"},
        {{"--matches", "0"}, "--matches needs a whole number of 1 or more, got '0'"},
    };
    for (const auto& c : cases) {
        GameOptions o;
        auto r = parseWithGame(c.args, o);
        EXPECT_EQ(r.error, c.error) << c.args[0];
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(GameOptions, HelpListsPlatformAndGameOptionsInTheirGroups) {
    GameOptions o;
    const std::string help = ls::usageText([&o](ls::CommandLine& cl) { addGameOptions(cl, o); });
    const auto platform = help.find("Platform options"), game = help.find("Game options");
    ASSERT_NE(platform, std::string::npos);
    ASSERT_NE(game, std::string::npos);
    EXPECT_LT(platform, help.find("--headless"));
    EXPECT_LT(game, help.find("--autoplay"));
    EXPECT_GT(help.find("--autoplay"), help.find("--bundle-id"));
}

struct CommandLineProfileTest : testing::Test {
    void SetUp() override { ls::PreferenceStore::current().openMemory(); }
    void TearDown() override { ls::PreferenceStore::close(); }
};

TEST_F(CommandLineProfileTest, ModeAndNameAreStoredAsTheMenuStoresThem) {
    struct Case {
        const char* mode;
        int stored;
    };
    for (const Case c : {Case{"survival", kStoredSurvival}, Case{"timed", kStoredTimed}}) {
        GameOptions o;
        o.mode = c.mode;
        o.name = "Ana";
        applyProfileOptions(o);
        EXPECT_EQ(DataManager::GameMode(), c.stored) << c.mode;
        EXPECT_EQ(DataManager::PlayerName(), "Ana");
    }
    GameOptions none;
    applyProfileOptions(none);  // nothing given: nothing changes
    EXPECT_EQ(DataManager::PlayerName(), "Ana");
}

// The real binary: a short headless run ends normally, a bad option exits 2 with one line.
TEST(CommandLine, BinaryExitStatus) {
    const std::string bin = std::string(LODESTONE_BINARY_DIR) + "/lodestone";
    const std::string profile = testing::TempDir() + "/cl_profile.db";
    int ok = std::system((bin + " --headless --seconds 2 --profile " + profile + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(ok), 0);
    int bad = std::system((bin + " --no-such-option 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(bad), 2);
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((profile + suffix).c_str());
}

}  // namespace
}  // namespace lodestone
