/*
 * The match HUD is checked in two ways: by letting frames pass until the clock runs out, and by
 * setting the time or the standings by hand and calling one method. The standings fill five rows;
 * a player placed lower gets a line and a place text of its own. The hand-set values go in after
 * the match is built and has run a frame.
 */
#include "match/game_play_gui.h"

#include "match/match_fixture.h"

namespace lodestone {
namespace {

struct HudTest : test::MatchFixture {};

// 11, 12 and 13 take th although they end in 1, 2 and 3, while 21, 22 and 23 go by the last digit.
TEST(PlaceText, OrdinalSuffixes) {
    const std::pair<int, const char*> cases[] = {{6, "6th"},   {7, "7th"},   {11, "11th"}, {12, "12th"},
                                                 {13, "13th"}, {20, "20th"}, {21, "21st"}, {22, "22nd"},
                                                 {23, "23rd"}, {24, "24th"}};
    for (auto [place, text] : cases) EXPECT_EQ(placeText(place), text);
}

TEST_F(HudTest, CountdownLabelsAndTheRedWarning) {
    struct Case {
        int left;
        const char* label;
        bool red;
    };
    // UpdateTimer takes a second off before it writes, so 65 shows 01:04. The warning starts below
    // ten: 11 becomes 10 and stays plain, 10 becomes 9 and turns red.
    const Case cases[] = {
        {65, "01:04", false}, {61, "01:00", false}, {11, "00:10", false}, {10, "00:09", true}};
    buildMatch(kStoredTimed);
    frames(1);
    for (const auto& c : cases) {
        gui->time = c.left;
        // Reset so that red can come only from this case's call.
        gui->timerText->setColor(ls::Color::white());
        gui->UpdateTimer();
        EXPECT_EQ(gui->timerText->text(), c.label);
        EXPECT_EQ(gui->timerText->color() == gui->timerWarningColor, c.red) << c.left;
    }
}

TEST_F(HudTest, TimedMatchEndsAfter120SecondsWithTheStandings) {
    buildMatch(kStoredTimed);
    std::vector<std::pair<MatchOutcome, int>> ends;
    GamePlayGUI::onMatchEnded() = [&](MatchOutcome o, int rp) { ends.emplace_back(o, rp); };
    auto* p = addPlayer(0);
    // The bots end with 10 to 15 points, which puts Bot5 on top and the player's 0 seventh.
    for (int i = 0; i < 6; ++i) addOpponent("Bot" + std::to_string(i), 0)->UpdatePoints(10 + i);
    frames(1);
    EXPECT_EQ(gui->timerText->text(), "01:59");
    // The first frame already counts one second, so 119 more bring the clock to 00:00. The end
    // comes with the tick after that, within the next 61 frames.
    frames(60 * 119);
    EXPECT_EQ(gui->timerText->text(), "00:00");
    EXPECT_FALSE(gui->TimeUpPanel->activeSelf());
    frames(61);
    EXPECT_TRUE(gui->TimeUpPanel->activeSelf());
    EXPECT_FALSE(gui->HUD->activeSelf());
    EXPECT_EQ(engine.timeScale(), 0);
    // Seventh of seven: its own line and place.
    EXPECT_EQ(gui->TimeUpPointList[0]->text(), "15 pts Bot5");
    EXPECT_EQ(gui->playerPositionText->text(), "0 pts You");
    EXPECT_EQ(gui->playerRankText->text(), "7th");
    EXPECT_TRUE(gui->playerPositionImage->activeSelf());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], std::make_pair(MatchOutcome::TimeUp, 1));
    EXPECT_EQ(DataManager::RankPoints(), 1);
    // The end must be reported once, however long the finished match is left standing.
    frames(600);
    EXPECT_EQ(ends.size(), 1u);
    (void)p;
}

TEST_F(HudTest, PlayerInTheFirstFiveHidesItsOwnLine) {
    buildMatch(kStoredTimed);
    frames(1);
    for (auto [n, pts] : {std::pair{"A", 9}, {"B", 8}, {"You", 7}}) manager->playerDic.append(n, pts);
    gui->UpdateOnTimeOver();
    EXPECT_EQ(rowTexts(gui->TimeUpPointList),
              (std::vector<std::string>{"9 pts A", "8 pts B", "7 pts You", "", ""}));
    EXPECT_FALSE(gui->playerPositionImage->activeSelf());
}

TEST_F(HudTest, SixthPlaceGetsItsOwnLineAndRowsPastTheBoardAreBlank) {
    struct Case {
        int ahead;  // entries before the player
        std::vector<std::string> rows;
        const char* place;
    };
    const Case cases[] = {
        {5, {"9 pts A", "8 pts B", "7 pts C", "6 pts D", "5 pts E"}, "6th"},
        {1, {"9 pts A", "1 pts You", "", "", ""}, nullptr},
    };
    buildMatch(kStoredTimed);
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ahead);
        // The cases share one HUD, so whatever the last one left is put back first. The rows and
        // the rank get marker text: an unused row must turn blank, and an unneeded rank must stay
        // unwritten.
        manager->playerDic.clear();
        gui->isInFirstFive = false;
        gui->playerPositionImage->setActive(true);
        for (auto& row : gui->TimeUpPointList) row->setText("left over");
        gui->playerRankText->setText("scene text");
        const char* names[] = {"A", "B", "C", "D", "E"};
        for (int i = 0; i < c.ahead; ++i) manager->playerDic.append(names[i], 9 - i);
        manager->playerDic.append("You", 1);
        gui->UpdateOnTimeOver();
        EXPECT_EQ(rowTexts(gui->TimeUpPointList), c.rows);
        if (c.place) {
            EXPECT_EQ(gui->playerRankText->text(), c.place);
            EXPECT_EQ(gui->playerPositionText->text(), "1 pts You");
            EXPECT_TRUE(gui->playerPositionImage->activeSelf());
        } else {
            EXPECT_EQ(gui->playerRankText->text(), "scene text");
            EXPECT_FALSE(gui->playerPositionImage->activeSelf());
        }
    }
}

TEST_F(HudTest, SurvivalShowsNoTimer) {
    buildMatch(kStoredSurvival);
    frames(60 * 3);
    EXPECT_FALSE(gui->timerText->transform().parent()->gameObject()->activeSelf());
    // The clock isn't just hidden: after 3 seconds it still holds its full 120.
    EXPECT_EQ(gui->time, 120);
}

TEST_F(HudTest, SizeUpLabelRisesThenHidesAndReturns) {
    buildMatch(kStoredTimed);
    frames(1);
    gui->ShowSizeUpText();
    EXPECT_TRUE(gui->sizeUpText->activeSelf());
    frames(30);
    EXPECT_NEAR(gui->sizeUpText->transform().localPosition().y, 250, 10);
    frames(32);
    EXPECT_FALSE(gui->sizeUpText->activeSelf());
    // Back at 0, so the next size-up rises from the same place.
    EXPECT_EQ(gui->sizeUpText->transform().localPosition().y, 0);
}

}  // namespace
}  // namespace lodestone
