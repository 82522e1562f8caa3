/*
 * Drives the player's magnet through captures, growth, pulls, respawn and steering, and checks its
 * fields along with the HUD, the stored bests and the other objects. Contacts are mostly handed
 * straight to the hooks after a frame has let the new objects start, and the last test leaves them
 * to the physics world. Waits are given as frames of 1/60 s, or as explicit step lengths where a
 * movement must be measured.
 */
#include "match/player_controller.h"

#include "match/match_fixture.h"
#include "match/match_rules.h"
#include "platform/ui/joystick.h"

namespace lodestone {
namespace {

using test::MatchFixture;

TEST(SizeThresholds, RiseByAQuarterInSinglePrecisionWithHalvesToEven) {
    const float expected[] = {12,  15,  19,  24,  30,  38,  48,  60,  75,  94,  118,
                              147, 184, 230, 288, 360, 450, 562, 702, 878, 1098};
    float t = 12;
    // Each step starts from the rounded result of the one before: 15 leads to 19, and 19, not
    // 18.75, is what leads to 24.
    for (std::size_t i = 1; i < std::size(expected); ++i) {
        t = nextThreshold(t);
        EXPECT_EQ(t, expected[i]) << "after " << expected[i - 1];
    }
}

struct PlayerTest : MatchFixture {};

TEST_F(PlayerTest, OneLevelPerCaptureWithTheExcessCarried) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer();
    // 30 points pass the first threshold of 12, leaving 18. That is already above the next
    // threshold of 15, yet one call raises one level, so the 18 waits.
    p->UpdatePoints(30);
    EXPECT_EQ(p->level, 1);
    EXPECT_EQ(p->currentPoints, 18);
    EXPECT_EQ(p->pointsNeedToUpgrade, 15);
    EXPECT_EQ(p->moveSpeed, 10);
    EXPECT_EQ(p->MagnetEffect->startSize, 3);
    EXPECT_EQ(gui->pointsText->text(), "30 pts You");
    // A single point brings the waiting 18 to 19, which passes 15 and leaves 4 at level 2.
    p->UpdatePoints(1);
    EXPECT_EQ(p->level, 2);
    EXPECT_EQ(p->currentPoints, 4);
    // Both growth tweens started from the same scale, so two quick levels grow one step.
    frames(20);
    EXPECT_NEAR(p->transform().localScale().x, 1.1f, 1e-5f);
}

TEST_F(PlayerTest, MetalBelowTheRequiredLevelGivesNothing) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(3);
    // The metal asks for level 4 and the player has 3, so the contact must neither score nor
    // stick.
    auto* metal = addMetal(5, 4);
    frames(1);
    touch(*p->gameObject(), *metal->gameObject());
    EXPECT_EQ(p->totalPoints, 0);
    EXPECT_TRUE(p->attachObjectsList.empty());
}

TEST_F(PlayerTest, KillDebounceCountsOneOfTwoQuickCapturesButVibratesTwice) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(2);
    auto* a = addOpponent("Ana", 1);
    auto* b = addOpponent("Ben", 1);
    frames(1);
    touch(*p->gameObject(), *a->gameObject());
    touch(*p->gameObject(), *b->gameObject());
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_FALSE(b->gameObject()->activeSelf());
    // The second capture still takes Ben out of play and vibrates, but it falls inside the
    // half-second wait and adds no kill.
    EXPECT_EQ(p->kills, 1);
    EXPECT_EQ(ls::AppInfo::vibrationCount(), 2);
    EXPECT_EQ(gui->killsText->text(), "1");
    // 31 frames are about 0.52 s, just past the half second after which kills count again.
    frames(31);
    EXPECT_TRUE(p->canUpdate);
}

TEST_F(PlayerTest, EqualLevelsNeverCaptureOrPull) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(2);
    auto* rival = addOpponent("Ana", 2);
    frames(1);
    // Both sides get the contact and both triggers, so neither one may treat an equal as prey. A
    // tween count of zero shows that no pull was started.
    collide(*p->gameObject(), *rival->gameObject());
    enterTrigger(*p->gameObject(), *rival->gameObject());
    enterTrigger(*rival->gameObject(), *p->gameObject());
    EXPECT_TRUE(p->gameObject()->activeSelf());
    EXPECT_TRUE(rival->gameObject()->activeSelf());
    EXPECT_EQ(engine.tweens().count(), 0u);
}

// One row per mode: the stored mode and the bests expected after scoring 20 points and catching
// one opponent. Survival expects both to stay at 0.
struct BestScores {
    int storedMode;
    int maxPoints, maxKill;
};
struct BestScoreTest : MatchFixture, testing::WithParamInterface<BestScores> {};

TEST_P(BestScoreTest, BestPointsAndKillsAreStoredInTheTimedModeOnly) {
    const BestScores c = GetParam();
    buildMatch(c.storedMode);
    auto* p = addPlayer(1);
    auto* rival = addOpponent("Ana", 0);
    frames(1);
    p->UpdatePoints(20);
    touch(*p->gameObject(), *rival->gameObject());
    EXPECT_EQ(DataManager::MaxPoints(), c.maxPoints);
    EXPECT_EQ(DataManager::MaxKill(), c.maxKill);
}
INSTANTIATE_TEST_SUITE_P(Modes, BestScoreTest,
                         testing::Values(BestScores{kStoredTimed, 20, 1}, BestScores{kStoredSurvival, 0, 0}));

TEST_F(PlayerTest, TheBestPointsAreWrittenAtEveryPickupPastTheStoredBestAndOnlyThen) {
    DataManager::MaxPoints(30);  // an earlier match's best
    buildMatch(kStoredTimed);
    auto* p = addPlayer(1);
    frames(1);
    // The running totals are 20, 35, 36 and 40. The first stays under the stored 30 and leaves it
    // alone; from 35 on, the stored best follows the total.
    for (const auto& [points, best] : {std::pair{20, 30}, {15, 35}, {1, 36}, {4, 40}}) {
        p->UpdatePoints(points);
        EXPECT_EQ(DataManager::MaxPoints(), best) << "after " << points;
    }
}

TEST_F(PlayerTest, AttachListSettlesAtTwoAndTheFourEntryCaseShrinksTheThird) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(5);
    std::vector<AttractorObjectScript*> metal;
    for (int i = 0; i < 4; ++i) metal.push_back(addMetal(1, 0));
    frames(1);
    touch(*p->gameObject(), *metal[0]->gameObject());
    touch(*p->gameObject(), *metal[1]->gameObject());
    frames(1);
    EXPECT_EQ(p->attachObjectsList.size(), 2u);
    // Two captures before the next step: four entries, the first new one shrinks.
    touch(*p->gameObject(), *metal[2]->gameObject());
    touch(*p->gameObject(), *metal[3]->gameObject());
    // The checks below index into the list, so a wrong size has to stop the test here.
    ASSERT_EQ(p->attachObjectsList.size(), 4u);
    engine.advanceFrame(0.02);  // one step
    engine.advanceFrame(0.02);
    // The two older pieces are dropped and switched off, while the two newest stay in the list.
    ASSERT_EQ(p->attachObjectsList.size(), 2u);
    EXPECT_EQ(p->attachObjectsList[0].get(), metal[2]->gameObject());
    EXPECT_EQ(p->attachObjectsList[1].get(), metal[3]->gameObject());
    EXPECT_FALSE(metal[0]->gameObject()->activeSelf());
    EXPECT_FALSE(metal[1]->gameObject()->activeSelf());
    // Leaves a third of a second for the shrinking to finish. The third piece ends at zero size,
    // although it was still listed above, and the fourth keeps its full size.
    frames(20);
    EXPECT_EQ(metal[2]->transform().localScale(), ls::Vec3(0));
    EXPECT_EQ(metal[3]->transform().localScale(), ls::Vec3(1));
}

TEST_F(PlayerTest, TimedModeRespawnAfterFiveSecondsKeepsEverything) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(3);
    p->UpdatePoints(7);
    p->kills = 2;
    auto* metal = addMetal(1, 0);
    frames(1);
    touch(*p->gameObject(), *metal->gameObject());
    const ls::Vec3 scale = p->transform().localScale();
    // Switching the player off stands in for a capture. The metal it carried is let go at once:
    // the list empties, and the piece loses its parent and goes inactive.
    p->gameObject()->setActive(false);
    EXPECT_TRUE(p->attachObjectsList.empty());
    EXPECT_FALSE(metal->gameObject()->activeSelf());
    EXPECT_EQ(metal->transform().parent(), nullptr);
    // 299 frames are about 4.98 s, just short of the respawn; the two after them go past five
    // seconds.
    frames(299);
    EXPECT_FALSE(p->gameObject()->activeSelf());
    frames(2);
    EXPECT_TRUE(p->gameObject()->activeSelf());
    EXPECT_EQ(p->level, 3);
    // Seven points given directly and one from the metal; the respawn takes none of them away.
    EXPECT_EQ(p->totalPoints, 8);
    EXPECT_EQ(p->kills, 2);
    EXPECT_EQ(p->transform().localScale(), scale);
    // Subscribed again: a size level raises the level once.
    EventManager::OnPlayerSizedIncrease();
    EXPECT_EQ(p->level, 4);
}

TEST_F(PlayerTest, SurvivalCaptureEndsTheMatch) {
    buildMatch(kStoredSurvival);
    auto* p = addPlayer(0);
    auto* big = addOpponent("Big", 3);
    frames(1);
    // The contact goes to the bigger opponent alone, so the capture and the end of the match both
    // follow from its hook.
    touch(*big->gameObject(), *p->gameObject());
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_TRUE(gui->GameOverPanel->activeSelf());
    EXPECT_FALSE(gui->HUD->activeSelf());
    EXPECT_FALSE(gui->IndicatorPanel->activeSelf());
    EXPECT_EQ(gui->EatenByText->text(), "Killed By Big");
    EXPECT_EQ(engine.timeScale(), 0);
    EXPECT_EQ(ls::AppInfo::vibrationCount(), 1);
}

TEST_F(PlayerTest, LevelAboveSixteenSwitchesTheBuildingsOnOnce) {
    buildMatch(kStoredTimed);
    auto& city = engine.createObject("City");
    auto* list = city.addComponent<EnableBuildings>();
    auto* building = addMetal(100, 17);
    // Buildings begin disabled, so finding this one enabled later proves that the level change did
    // it.
    building->setEnabled(false);
    list->buildings.emplace_back(building);
    auto* p = addPlayer(16);
    // Raises the size event directly, which takes the player from 16 to 17 without needing any
    // points.
    EventManager::OnPlayerSizedIncrease();
    EXPECT_EQ(p->level, 17);
    EXPECT_TRUE(building->enabled());
    EXPECT_TRUE(manager->isBuildingsEnable);
    // Turned off by hand, so that a second run of the switch would show up as the building coming
    // back on.
    building->setEnabled(false);
    EventManager::OnPlayerSizedIncrease();  // level 18: the switch does nothing now
    EXPECT_FALSE(building->enabled());
}

TEST_F(PlayerTest, PointsThatLandExactlyOnTheThresholdGrowALevel) {
    struct Case {
        int points;
        int level;
        float carried, next;
    };
    const Case cases[] = {{11, 0, 11, 12}, {12, 1, 0, 15}, {27, 2, 0, 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // Each case gets its own engine with a lone player, without a manager or HUD, so no points
        // or levels carry over.
        ls::Engine local(ls::EngineSettings{.seed = 7, .seeded = true});
        auto& o = local.createObject("Player");
        auto* p = o.addComponent<PlayerController>();
        p->MagnetEffect = local.createObject("Field", &o.transform()).addComponent<ls::ParticleEffect>();
        local.advanceFrame();
        // One capture at a time, as points arrive in a match: 12, then 15 more.
        p->UpdatePoints(std::min(c.points, 12));
        if (c.points > 12) p->UpdatePoints(c.points - 12);
        EXPECT_EQ(p->level, c.level);
        EXPECT_EQ(p->currentPoints, c.carried);
        EXPECT_EQ(p->pointsNeedToUpgrade, c.next);
    }
}

TEST_F(PlayerTest, TheJoystickSteersAlongTheFloorAndTheMagnetFacesItsWay) {
    struct Case {
        ls::Vec2 input;
        ls::Vec3 step;  // one physics step at 8 units a second
    };
    // A step is speed times time along the input: 8 times 0.02 gives 0.16. For the slanted input
    // that is -0.6 and 0.8 times 0.16, or -0.096 and 0.128. The stick's y becomes z on the floor.
    const Case cases[] = {{{0, 1}, {0, 0, 0.16f}},
                          {{1, 0}, {0.16f, 0, 0}},
                          {{0, -1}, {0, 0, -0.16f}},
                          {{-0.6f, 0.8f}, {-0.096f, 0, 0.128f}}};
    buildMatch(kStoredTimed);
    // The stick must exist before addPlayer, whose frame starts the player; the assertion below
    // checks that the player found it.
    auto* stick = engine.createObject("Stick").addComponent<ls::Joystick>();
    auto* p = addPlayer();
    ASSERT_EQ(p->joystick.get(), stick);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.input.x << "," << c.input.y);
        stick->setBotInput(c.input);
        const ls::Vec3 before = p->transform().position();
        engine.advanceFrame(0.02);
        const ls::Vec3 moved = p->transform().position() - before;
        EXPECT_NEAR(moved.x, c.step.x, 1e-4f);
        EXPECT_NEAR(moved.z, c.step.z, 1e-4f);
        const ls::Vec3 facing = p->transform().forward();
        // Both vectors have length one, so their dot product reaches 1 only when they point the
        // same way.
        EXPECT_NEAR(glm::dot(facing, glm::normalize(c.step)), 1.0f, 1e-4f);
    }
    // At rest the magnet keeps its place and its heading.
    stick->setBotInput(ls::Vec2(0));
    const ls::Vec3 at = p->transform().position();
    const ls::Vec3 facing = p->transform().forward();
    engine.advanceFrame(0.02);
    EXPECT_NEAR(glm::distance(p->transform().position(), at), 0, 1e-5f);
    EXPECT_NEAR(glm::distance(p->transform().forward(), facing), 0, 1e-5f);
}

TEST_F(PlayerTest, AKillCountsAgainOnlyHalfASecondAfterTheLast) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(2);
    std::vector<AI_Script*> prey;
    for (int i = 0; i < 3; ++i) prey.push_back(addOpponent("Prey" + std::to_string(i), 1));
    frames(1);
    touch(*p->gameObject(), *prey[0]->gameObject());
    // At 0.45 s the wait is still running, so the next capture does not count as a kill.
    frames(27);  // 0.45 s
    touch(*p->gameObject(), *prey[1]->gameObject());
    EXPECT_EQ(p->kills, 1);
    // This is 31 frames after the first capture but only 4 after the second. The third still
    // counts, so a capture that adds no kill does not restart the wait.
    frames(4);  // 0.52 s after the first
    touch(*p->gameObject(), *prey[2]->gameObject());
    EXPECT_EQ(p->kills, 2);
    EXPECT_EQ(ls::AppInfo::vibrationCount(), 3);
}

TEST_F(PlayerTest, ASmallerOpponentIsPulledInAQuarterSecondToWhereThePlayerWas) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(2);
    auto* prey = addOpponent("Prey", 1);
    frames(1);
    const ls::Vec3 from = prey->transform().position();
    const ls::Vec3 to = p->transform().position();
    enterTrigger(*p->gameObject(), *prey->gameObject());
    p->transform().translate(ls::Vec3(5, 0, 0));  // the end point was fixed at the start
    // Four steps of 0.0625 s make up the quarter second exactly. After two of them the prey must
    // be at the midpoint, after four at the end.
    engine.advanceFrame(0.0625);
    engine.advanceFrame(0.0625);
    EXPECT_NEAR(glm::distance(prey->transform().position(), (from + to) * 0.5f), 0, 0.05f);
    engine.advanceFrame(0.0625);
    engine.advanceFrame(0.0625);
    EXPECT_NEAR(glm::distance(prey->transform().position(), to), 0, 0.05f);
}

}  // namespace
}  // namespace lodestone

namespace lodestone {
namespace {

// The whole chain through the physics world: the pull trigger reaches the can, the can turns
// solid and flies in, the contact sticks it and scores.
TEST_F(PlayerTest, DrivingOverACanPullsAndCapturesItThroughThePhysicsWorld) {
    buildMatch(kStoredTimed);
    auto& ground = engine.createObject("Ground");
    // The box is 1 unit high and centred at -0.5, so its top lies at y = 0. With gravity switched
    // on below, the player needs this floor.
    ground.transform().setPosition(ls::Vec3(0, -0.5f, 0));
    ground.addComponent<ls::BoxCollider>(ls::BoxColliderDef{.size = ls::Vec3(400, 1, 400)});
    auto* p = addPlayer(0);
    p->gameObject()->getComponent<ls::Rigidbody>()->setUseGravity(true);
    // A second, larger sphere that only reports overlaps; the 0.5 one from addPlayer remains the
    // solid body.
    p->gameObject()->addComponent<ls::SphereCollider>(
        ls::SphereColliderDef{.radius = 2.6f, .isTrigger = true});
    p->transform().setPosition(ls::Vec3(0, 0.8f, 0));
    auto* can = addMetal(3, 0, ls::Vec3(6, 0, 0));
    frames(10);
    // The can starts 6 units away, well beyond the trigger's 2.6, so nothing may score while the
    // player settles.
    EXPECT_EQ(p->totalPoints, 0);
    // At 0.1 units a frame the player covers at most 6 units, as far as the can's starting place.
    // The loop stops as soon as the can scores.
    for (int i = 0; i < 60 && p->totalPoints == 0; ++i) {
        p->transform().translate(ls::Vec3(0.1f, 0, 0));
        engine.advanceFrame();
    }
    EXPECT_EQ(p->totalPoints, 3);
    EXPECT_EQ(can->transform().parent(), &p->attachParent->transform());
}

}  // namespace
}  // namespace lodestone
