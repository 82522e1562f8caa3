/*
 * Compares the notices' full text after the player is caught or a survival match ends. A capture
 * is delivered by touch with the opponent as receiver, and one more frame lets the notice write
 * its text. Timed matches bring the player back after five seconds, so the tests run on past that
 * point to see the panel close or to make the next capture.
 */
#include "match/match_notices.h"

#include "match/match_fixture.h"

namespace lodestone {
namespace {

struct MatchNoticesTest : test::MatchFixture {
    // The notices with the caught panel and its text, as the HUD wires them.
    MatchNotices* caughtNotice() {
        auto* notices = engine.createObject("Notices").addComponent<MatchNotices>();
        auto& panel = engine.createObject("CaughtPanel");
        notices->caughtPanel = &panel;
        notices->caughtText = label("Caught", &panel.transform());
        return notices;
    }
};

TEST_F(MatchNoticesTest, CaughtInTimedModeNamesTheCatcherAndCountsDown) {
    buildMatch(0);
    auto* p = addPlayer(0);
    auto* ai = addOpponent("Nora", 3);
    auto* notices = caughtNotice();
    ls::GameObject& panel = *notices->caughtPanel;
    frames(2);
    ai->transform().setPosition(p->transform().position() + ls::Vec3(1, 0, 0));
    touch(*ai->gameObject(), *p->gameObject());
    frames(1);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(notices->caughtText->text(), "Caught by Nora\nBack in 5 s at a new spot");
    // After these 150 frames, 2.5 s, about half of the five seconds is left, and the text reads 3.
    frames(150);
    EXPECT_EQ(notices->caughtText->text(), "Caught by Nora\nBack in 3 s at a new spot");
    // With the 151 frames before, this makes 311, or about 5.18 s, just past the respawn.
    frames(160);  // respawned after 5 s
    EXPECT_TRUE(p->gameObject()->activeSelf());
    EXPECT_FALSE(panel.activeSelf());
}

// The notice names whoever made the capture, not the bigger magnet that happens to stand nearest,
// and each capture its own catcher.
TEST_F(MatchNoticesTest, TheNoticeNamesTheMagnetThatCaught) {
    buildMatch(0);
    auto* p = addPlayer(0);
    auto* nora = addOpponent("Nora", 3);
    auto* omar = addOpponent("Omar", 5);
    auto* notices = caughtNotice();
    frames(2);
    struct Case {
        AI_Script* catcher;
        AI_Script* nearest;
        const char* text;
    } cases[] = {
        {omar, nora, "Caught by Omar\nBack in 5 s at a new spot"},
        {nora, omar, "Caught by Nora\nBack in 5 s at a new spot"},
    };
    // The nearest magnet stands 1 unit away and the catcher 6, so choosing the name by distance
    // would fail. The second pass swaps the roles. Positions are taken from the player afresh,
    // since it comes back at a new spot.
    for (const Case& c : cases) {
        c.nearest->transform().setPosition(p->transform().position() + ls::Vec3(1, 0, 0));
        c.catcher->transform().setPosition(p->transform().position() + ls::Vec3(0, 0, 6));
        touch(*c.catcher->gameObject(), *p->gameObject());
        frames(1);
        EXPECT_EQ(notices->caughtText->text(), c.text);
        frames(5 * 60 + 5);  // back, and the nearest magnet away again
        ASSERT_TRUE(p->gameObject()->activeSelf());
        c.nearest->transform().setPosition(ls::Vec3(1000, 1, 1000));
    }
    // No touch comes before this, so the name from the last capture must not linger in the text.
    p->gameObject()->setActive(false);  // out without a catcher
    frames(1);
    EXPECT_EQ(notices->caughtText->text(), "Caught!\nBack in 5 s at a new spot");
}

TEST_F(MatchNoticesTest, SurvivalGameOverShowsPointsPlaceAndNoRankPoints) {
    buildMatch(1);
    auto* p = addPlayer(0);
    auto* big = addOpponent("Omar", 5);
    addOpponent("Ines", 0);
    auto* notices = engine.createObject("Notices").addComponent<MatchNotices>();
    notices->gameOverSummary = label("Summary");
    frames(2);
    // With 40 points for Omar, 7 for the player and none for Ines, the player is second of three.
    p->UpdatePoints(7);
    big->UpdatePoints(40);
    frames(1);
    p->gameObject()->setActive(false);
    frames(1);
    EXPECT_EQ(notices->gameOverSummary->text(), "7 pts,  2nd of 3\nNo rank points");
}

}  // namespace
}  // namespace lodestone
