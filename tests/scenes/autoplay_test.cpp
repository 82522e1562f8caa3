#include "scenes/autoplay.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "match/game_manager.h"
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

}  // namespace
}  // namespace lodestone
