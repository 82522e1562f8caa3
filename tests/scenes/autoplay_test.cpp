/*
 * Checks the autoplay support on bare engines, without building the arena scene. The report tests
 * build a result line directly or fire the match-end callback that the watcher installed, then
 * parse the JSON or look at the quit request and exit status. The target test refreshes the bot's
 * lists after objects are created, destroyed or given a component, and compares names and order.
 */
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

struct CommandLineProfileTest : testing::Test {};

TEST_F(CommandLineProfileTest, ReportPlacesAPlayerOffTheBoardAtZero) {
    ls::Engine engine;
    auto* gm = engine.createObject("GM").addComponent<GameManager>();
    gm->playerDic.append("Mia", 12);
    gm->playerDic.append("Leo", 9);
    // Only Mia and Leo are on the board, so the player gets place 0, which no listed player can
    // have.
    const auto j = nlohmann::json::parse(matchReportLine(engine, 0, 1));
    EXPECT_EQ(j["mode"], "timed");
    EXPECT_EQ(j["outcome"], "time-up");
    EXPECT_EQ(j["player"]["name"], "You");
    EXPECT_EQ(j["player"]["place"], 0);
    EXPECT_EQ(j["leaderboard"][0]["name"], "Mia");
    EXPECT_EQ(j["rankPoints"], 1);
}

TEST_F(CommandLineProfileTest, AReportIsWrittenWhateverTheNameAndAFailedOneEndsTheRun) {
    const std::string good = testing::TempDir() + "/autoplay_report_" + std::to_string(getpid()) + ".jsonl";
    // A file left by an earlier run could supply the line read below, so it goes first.
    std::remove(good.c_str());
    struct Case {
        std::string report;
        bool fails;
    };
    // On Linux /dev/full opens normally but fails writes for lack of space, so the error shows up
    // only when the line is written out. The good case runs first, while the exit status is still
    // 0.
    for (const Case& c : {Case{good, false}, Case{"/dev/full", true}}) {
        SCOPED_TRACE(c.report);
        ls::Engine engine;
        DataManager::PlayerName("Ana\xff\xc0");  // not UTF-8: stored as typed
        GameOptions options;
        options.report = c.report;
        installMatchWatcher(engine, options);
        GamePlayGUI::onMatchEnded()(MatchOutcome::TimeUp, 1);
        EXPECT_EQ(engine.quitRequested(), c.fails);
        EXPECT_EQ(ls::exitStatus(), c.fails ? 1 : 0);
    }
    std::ifstream in(good);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    // JSON text must be UTF-8. Neither 0xff nor 0xc0 can occur in it, so each becomes U+FFFD, the
    // bytes ef bf bd, and the line still parses.
    EXPECT_EQ(nlohmann::json::parse(line)["player"]["name"], "Ana\xef\xbf\xbd\xef\xbf\xbd");
    std::remove(good.c_str());
}

// The bot's kept lists hold what a find would give: new objects join, destroyed ones go, and the
// same order throughout.
TEST(AutoplayTargets, KeptListsFollowTheSceneAsAFindWould) {
    ls::Engine engine;
    auto metal = [&](const char* name) {
        return engine.createObject(name).addComponent<AttractorObjectScript>(5, 0);
    };
    auto* can = metal("Can");
    auto* rival = engine.createObject("Rival").addComponent<AI_Script>();
    AutoplayBot::Targets targets;
    // Refreshes, then names the live metal followed by the live opponents. Dead references are
    // skipped here, so leftover entries do not show in the names.
    auto listed = [&] {
        targets.refresh(engine);
        std::vector<std::string> names;
        for (auto& m : targets.metal)
            if (m.get()) names.push_back(m->gameObject()->name());
        for (auto& ai : targets.opponents)
            if (ai.get()) names.push_back(ai->gameObject()->name());
        return names;
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{"Can", "Rival"}));
    auto* bus = metal("Bus");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Can", "Bus", "Rival"}));
    engine.destroy(can->gameObject());
    engine.advanceFrame(ls::Engine::kFixedStep);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Bus", "Rival"}));
    std::vector<std::string> found;
    for (auto* m : engine.findObjectsOfType<AttractorObjectScript>())
        found.push_back(m->gameObject()->name());
    EXPECT_EQ(found, (std::vector<std::string>{"Bus"}));
    // Looks at the list itself, where a dead entry left at the end would show.
    EXPECT_EQ(targets.metal.back().get(), bus);
    EXPECT_EQ(targets.opponents.front().get(), rival);

    // Objects that only went leave the lists as they were; a component added to a kept object
    // meanwhile must still be found, and in a find's order.
    auto* van = metal("Van");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Bus", "Van", "Rival"}));
    // Rival is now both metal and opponent, so it is named twice. With Van gone the metal count is
    // two before and after, so a count alone would not reveal the change. Rival was created before
    // Bus and therefore comes first.
    rival->gameObject()->addComponent<AttractorObjectScript>(5, 0);
    engine.destroy(van->gameObject());
    engine.advanceFrame(ls::Engine::kFixedStep);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Rival", "Bus", "Rival"}));
    engine.destroy(bus->gameObject());
    engine.advanceFrame(ls::Engine::kFixedStep);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Rival", "Rival"}));
    metal("Car");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Rival", "Car", "Rival"}));
}

}  // namespace
}  // namespace lodestone
