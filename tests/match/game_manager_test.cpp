/*
 * Tests the leaderboard container first by itself and then through the manager that owns it. The
 * container tests compare its order with hand-written lists and with a plain vector that is stably
 * sorted. The manager tests build a match, report points or deliver contacts, and then read the
 * panels, the log, the time scale and the stored rank points. Scores reach the board in two ways,
 * and the difference matters throughout: appending leaves a name at the end, while updating puts
 * the board in order.
 */
#include "match/game_manager.h"

#include <algorithm>

#include "match/match_fixture.h"

namespace lodestone {
namespace {

TEST(Leaderboard, StableSortUnsortedAppendAndRemoval) {
    OrderedDictionary d;
    d.append("Ana", 5);
    d.append("Ben", 5);
    d.append("Cy", 9);  // new names go to the end unsorted
    EXPECT_EQ(d.at(2).first, "Cy");
    // The points do not change, yet the update still sorts: Cy moves up from the end, and Ana
    // stays ahead of Ben on the tie at 5.
    d.update("Ben", 5);  // equal points keep their order
    EXPECT_EQ(d.entries(), (std::vector<OrderedDictionary::Entry>{{"Cy", 9}, {"Ana", 5}, {"Ben", 5}}));
    // Six points take Ben past Ana's 5 but not past Cy's 9, so he lands at index 1.
    d.update("Ben", 6);
    EXPECT_EQ(d.at(1).first, "Ben");
    d.remove("Cy");
    EXPECT_EQ(d.entries(), (std::vector<OrderedDictionary::Entry>{{"Ben", 6}, {"Ana", 5}}));
    EXPECT_FALSE(d.update("Nobody", 1));
}

// The board moves one entry per update instead of sorting everyone; it must land exactly where a
// stable sort of the whole board would put it, ties and unsorted newcomers included.
TEST(Leaderboard, EveryChangeOrdersAsAStableSortOfTheWholeBoard) {
    OrderedDictionary d;
    std::vector<OrderedDictionary::Entry> model;
    // The start value is fixed, so a failing round comes back on each run. Unsigned overflow
    // wraps, which the generator relies on.
    std::uint32_t x = 7;
    auto next = [&](std::uint32_t n) {
        x = x * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so the lowest eight are
        // dropped before the remainder is taken.
        return (x >> 8) % n;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string name = "N" + std::to_string(next(30));
        const int points = static_cast<int>(next(6));  // few values: many ties
        const bool listed = d.contains(name);
        // One round in ten removes a name, about one in 500 clears the board, and eight in ten
        // append or update.
        switch (next(10)) {
            case 0:
                // The name may not be listed. Both sides must then stay as they were.
                d.remove(name);
                std::erase_if(model, [&](const auto& e) { return e.first == name; });
                break;
            case 1:
                if (next(50) == 0) {
                    d.clear();
                    model.clear();
                }
                break;
            default:
                if (!listed) {
                    // A newcomer is left unsorted in the model too, until some later update sorts
                    // the whole list.
                    d.append(name, points);
                    model.emplace_back(name, points);
                } else {
                    EXPECT_TRUE(d.update(name, points));
                    // The search cannot come up empty: the name is listed in `d`, and the check
                    // that ended the previous round proved both lists equal.
                    std::find_if(model.begin(), model.end(), [&](const auto& e) {
                        return e.first == name;
                    })->second = points;
                    std::stable_sort(model.begin(), model.end(),
                                     [](const auto& a, const auto& b) { return a.second > b.second; });
                }
        }
        // Stops at the first difference, because later rounds depend on the two lists still
        // matching.
        ASSERT_EQ(d.entries(), model) << "round " << round;
    }
}

struct ManagerTest : test::MatchFixture {};

TEST_F(ManagerTest, StoredModeMapsToTheMatchMode) {
    struct Case {
        int stored;
        GameMode mode;
    };
    // Zero selects the timed mode, and the 7 shows that a value outside the known pair falls to
    // survival. The mode is already set when `addComponent` returns, with no frame in between.
    for (const Case c :
         {Case{0, GameMode::timeBase}, Case{1, GameMode::survival}, Case{7, GameMode::survival}}) {
        ls::PreferenceStore::current().setInt("GameMode", c.stored);
        auto& o = engine.createObject("GM");
        EXPECT_EQ(o.addComponent<GameManager>()->currentMode, c.mode) << c.stored;
    }
}

TEST_F(ManagerTest, FirstReportAppendsAndLogsTheSecondSortsAndFillsTheRows) {
    buildMatch(kStoredTimed, 5);
    ls::LogCapture log;
    manager->Init_PlayerStats("Ana", 3);
    manager->Init_PlayerStats("Ben", 7);
    manager->Init_PlayerStats("Cy", 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string>(3, "Adding Player To List")));
    EXPECT_EQ(rowTexts(gui->pointList), (std::vector<std::string>(5, "")));
    // Repeating Ana's unchanged score is enough to sort all three names and fill the rows. The two
    // rows past the board stay blank.
    manager->Init_PlayerStats("Ana", 3);
    EXPECT_EQ(rowTexts(gui->pointList),
              (std::vector<std::string>{"7 pts Ben", "3 pts Ana", "1 pts Cy", "", ""}));
}

TEST_F(ManagerTest, RankPointsByFinishingPlace) {
    const int award[] = {20, 10, 5, 3, 2, 1, 1};
    for (int place = 0; place < 7; ++place) {
        // A fresh store for each place keeps the award of one pass out of the next one's total.
        ls::PreferenceStore::current().openMemory();
        auto& o = engine.createObject("GM");
        auto* gm = o.addComponent<GameManager>();
        // Names go in from 100 points downwards, since appending does not sort. "You" takes the
        // index under test and bots fill the other six.
        for (int i = 0; i < 7; ++i)
            gm->playerDic.append(i == place ? "You" : "Bot" + std::to_string(i), 100 - i);
        EXPECT_EQ(gm->CheckingPlayerPosition(), award[place]) << "place " << place + 1;
        EXPECT_EQ(DataManager::RankPoints(), award[place]);
        EXPECT_EQ(DataManager::FirstInClassicMode(), place == 0 ? 1 : 0);
    }
}

TEST_F(ManagerTest, SurvivalEndsWithLevelClearWhenTheLastOpponentIsCaught) {
    buildMatch(kStoredSurvival);
    auto* p = addPlayer(3);
    auto* a = addOpponent("Ana", 1);
    auto* b = addOpponent("Ben", 1);
    frames(1);
    ls::LogCapture log;
    touch(*p->gameObject(), *a->gameObject());
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Ai Found", "Removing From Dictionary"}));
    EXPECT_EQ(engine.timeScale(), 1);
    // Forty frames are about 0.67 s, past the half second in which a second kill would not count.
    frames(40);
    p->UpdatePoints(4);
    touch(*p->gameObject(), *b->gameObject());
    EXPECT_TRUE(log.contains("Ai Not Found0"));
    EXPECT_TRUE(gui->LevelClear->activeSelf());
    EXPECT_EQ(gui->playerWinText->text(), "4 pts You");
    EXPECT_EQ(DataManager::RankPoints(), 30);
    EXPECT_EQ(engine.timeScale(), 0);
    EXPECT_FALSE(manager->playerDic.contains("Ana"));
}

TEST_F(ManagerTest, SurvivalEndsWithGameOverWhenNoOpponentIsLeftAndThePlayerIsGone) {
    buildMatch(kStoredSurvival);
    auto* p = addPlayer(0);
    auto* big = addOpponent("Big", 3);
    auto* bigger = addOpponent("Bigger", 4);
    frames(1);
    touch(*big->gameObject(), *p->gameObject());
    EXPECT_TRUE(gui->GameOverPanel->activeSelf());
    // The first game over is undone by hand, so the checks below prove that the panel was shown a
    // second time.
    gui->GameOverPanel->setActive(false);
    engine.setTimeScale(1);
    touch(*bigger->gameObject(), *big->gameObject());
    // Big is already captured, so this takes away the last opponent while the player is gone too.
    // That counts as a loss and not as a clear.
    bigger->gameObject()->setActive(false);
    EXPECT_TRUE(gui->GameOverPanel->activeSelf());
    EXPECT_FALSE(gui->LevelClear->activeSelf());
    EXPECT_EQ(DataManager::RankPoints(), 0);
}

TEST_F(ManagerTest, LeavingASurvivalArenaAwardsNothing) {
    ls::SceneRegistry registry;
    engine.setSceneRegistry(&registry);
    registry.add({0, "menu", [](ls::Engine&) {}});
    buildMatch(kStoredSurvival);
    addPlayer(2);
    addOpponent("Ana", 1);
    frames(1);
    engine.loadScene(0);
    // Gives the scene change a frame to complete before the award is read.
    frames(1);
    // The last opponent still counts itself while the unload disables it: no clear, no award.
    EXPECT_EQ(DataManager::RankPoints(), 0);
}

TEST_F(ManagerTest, RestartWithoutAMediatorStillLoadsTheMenu) {
    ls::SceneRegistry registry;
    engine.setSceneRegistry(&registry);
    bool menuBuilt = false;
    registry.add({0, "menu", [&](ls::Engine&) { menuBuilt = true; }});
    buildMatch(kStoredTimed);
    // The fixture creates no mediator, so the button has to reach scene 0 without one. The flag
    // turns true only if that scene's builder runs.
    manager->OnRestartButtonClick();
    frames(1);
    EXPECT_TRUE(menuBuilt);
}

}  // namespace
}  // namespace lodestone
