#include "scenes/autoplay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>

#include "match/game_manager.h"
#include "match/game_play_gui.h"
#include "platform/app/app.h"
#include "platform/store/preference_store.h"
#include "profile/data_manager.h"

namespace lodestone {
namespace {

struct CommandLineProfileTest : testing::Test {
    void SetUp() override { ls::PreferenceStore::current().openMemory(); }
    void TearDown() override { ls::PreferenceStore::close(); }
};

TEST_F(CommandLineProfileTest, ReportPlacesAPlayerOffTheBoardAtZero) {
    ls::Engine engine;
    auto* gm = engine.createObject("GM").addComponent<GameManager>();
    gm->playerDic.append("Mia", 12);
    gm->playerDic.append("Leo", 9);
    const auto j = nlohmann::json::parse(matchReportLine(engine, 0, 1));
    EXPECT_EQ(j["mode"], "timed");
    EXPECT_EQ(j["outcome"], "time-up");
    EXPECT_EQ(j["player"]["name"], "You");
    EXPECT_EQ(j["player"]["place"], 0);
    EXPECT_EQ(j["leaderboard"][0]["name"], "Mia");
    EXPECT_EQ(j["rankPoints"], 1);
}

TEST_F(CommandLineProfileTest, AReportIsWrittenWhateverTheNameAndAFailedOneEndsTheRun) {
    DataManager::PlayerName("Ana\xff\xc0");  // not UTF-8: stored as typed
    const std::string good = testing::TempDir() + "/autoplay_report_" + std::to_string(getpid()) + ".jsonl";
    std::remove(good.c_str());
    struct Case {
        std::string report;
        bool fails;
    };
    for (const Case& c : {Case{good, false}, Case{"/dev/full", true}}) {
        SCOPED_TRACE(c.report);
        ls::setExitStatus(0);
        ls::Engine engine;
        GameOptions options;
        options.report = c.report;
        installMatchWatcher(engine, options);
        GamePlayGUI::onMatchEnded(MatchOutcome::TimeUp, 1);
        EXPECT_EQ(engine.quitRequested(), c.fails);
        EXPECT_EQ(ls::exitStatus(), c.fails ? 1 : 0);
        GamePlayGUI::onMatchEnded = nullptr;
    }
    ls::setExitStatus(0);
    std::ifstream in(good);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(nlohmann::json::parse(line)["player"]["name"], "Ana\xef\xbf\xbd\xef\xbf\xbd");
    std::remove(good.c_str());
}

}  // namespace
}  // namespace lodestone
