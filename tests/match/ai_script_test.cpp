/*
 * Opponents are driven by hand-fed contacts: a test builds a match, adds magnets at chosen levels,
 * sends events between named objects and reads back states, lists, points and levels. A trigger on
 * the sensor fills the target list or sets a prey, a trigger on the opponent itself starts a pull,
 * and a touch collects metal or captures a smaller magnet. The tests that send contacts first run
 * one frame after creating the objects.
 */
#include "match/ai_script.h"

#include "match/match_fixture.h"

namespace lodestone {
namespace {

struct OpponentTest : test::MatchFixture {
    // The finder and its trigger sit on a child of the opponent, so a test can send sight contacts
    // and body contacts to different objects.
    ObjectFinderScript* addSensor(AI_Script* ai) {
        auto& s = engine.createObject("Sensor", &ai->transform());
        s.addComponent<ls::SphereCollider>(ls::SphereColliderDef{.radius = 6, .isTrigger = true});
        return s.addComponent<ObjectFinderScript>();
    }
};

// The opponent is level 3, so the level 4 piece is neither listed nor chased. Then 21 pieces of
// level 0 are offered, one more than the list takes.
TEST_F(OpponentTest, SensorListsAllowedMetalUpToTwentyAndIgnoresTheRest) {
    buildMatch(kStoredTimed);
    auto* ai = addOpponent("Ana", 3);
    auto* sensor = addSensor(ai);
    auto* tooBig = addMetal(1, 4);
    frames(1);
    enterTrigger(*sensor->gameObject(), *tooBig->gameObject());
    EXPECT_TRUE(ai->targetList.empty());
    EXPECT_EQ(ai->currentState, State::Wander);
    std::vector<AttractorObjectScript*> cans;
    for (int i = 0; i < 21; ++i) cans.push_back(addMetal(1, 0));
    frames(1);
    for (auto* c : cans) enterTrigger(*sensor->gameObject(), *c->gameObject());
    EXPECT_EQ(ai->targetList.size(), 20u);
    EXPECT_EQ(ai->currentState, State::Persue);
    // A metal contact below the required level gives nothing either.
    touch(*ai->gameObject(), *tooBig->gameObject());
    EXPECT_EQ(ai->totalPoints, 0);
}

// The level test is inclusive: level 3 metal against a level 3 opponent passes both for sight and
// for touch. Sight lists the piece; its 5 points come with the touch.
TEST_F(OpponentTest, MetalAtExactlyItsLevelIsSeenAndTaken) {
    buildMatch(kStoredTimed);
    auto* ai = addOpponent("Ana", 3);
    auto* sensor = addSensor(ai);
    auto* can = addMetal(5, 3);
    frames(1);
    enterTrigger(*sensor->gameObject(), *can->gameObject());
    EXPECT_EQ(ai->targetList.size(), 1u);
    EXPECT_EQ(ai->currentState, State::Persue);
    touch(*ai->gameObject(), *can->gameObject());
    EXPECT_EQ(ai->totalPoints, 5);
}

// Attaching and trimming happen at different moments. The third touch takes the list to 3, and the
// next step drops the front entry, cans[0], since the list keeps the order of attachment.
TEST_F(OpponentTest, AThirdAttachedObjectShrinksTheLastAndTheOldestGoesNextStep) {
    buildMatch(kStoredTimed);
    auto* ai = addOpponent("Ana", 5);
    std::vector<AttractorObjectScript*> cans;
    for (int i = 0; i < 3; ++i) cans.push_back(addMetal(1, 0));
    frames(1);
    touch(*ai->gameObject(), *cans[0]->gameObject());
    touch(*ai->gameObject(), *cans[1]->gameObject());
    engine.advanceFrame(0.02);
    EXPECT_EQ(ai->attractedObjectList.size(), 2u) << "two stay";
    touch(*ai->gameObject(), *cans[2]->gameObject());
    EXPECT_EQ(ai->attractedObjectList.size(), 3u);
    engine.advanceFrame(0.02);
    ASSERT_EQ(ai->attractedObjectList.size(), 2u);
    EXPECT_FALSE(cans[0]->gameObject()->activeSelf());
    EXPECT_EQ(ai->attractedObjectList[0].get(), cans[1]->gameObject());
    // Time for the shrink to finish. It falls on cans[1], the last entry when the third arrived;
    // the newest keeps full size.
    frames(20);
    EXPECT_EQ(cans[1]->transform().localScale(), ls::Vec3(0));
    EXPECT_EQ(cans[2]->transform().localScale(), ls::Vec3(1));
}

// A pull runs as a tween, so a count of 0 shows that neither trigger started one. Both directions
// are sent so that each opponent has its turn as the would-be puller.
TEST_F(OpponentTest, EqualOpponentsNeitherPullNorCatchEachOther) {
    buildMatch(kStoredTimed);
    auto* a = addOpponent("Ana", 2);
    auto* b = addOpponent("Ben", 2);
    frames(1);
    collide(*a->gameObject(), *b->gameObject());
    enterTrigger(*a->gameObject(), *b->gameObject());
    enterTrigger(*b->gameObject(), *a->gameObject());
    EXPECT_TRUE(a->gameObject()->activeSelf());
    EXPECT_TRUE(b->gameObject()->activeSelf());
    EXPECT_EQ(engine.tweens().count(), 0u);
}

// Twelve points buy one level here, even from a start at 15 or 16. Level 16 leaves the buildings
// shut and 17 opens them; the flag is on the manager, so one opponent's growth sets it for the
// match.
TEST_F(OpponentTest, GrowingToLevelSeventeenOpensTheBuildings) {
    buildMatch(kStoredTimed);
    auto* a = addOpponent("Ana", 15);
    auto* b = addOpponent("Ben", 16);
    frames(1);
    a->UpdatePoints(12);
    EXPECT_EQ(a->level, 16);
    EXPECT_FALSE(manager->isBuildingsEnable);
    b->UpdatePoints(12);
    EXPECT_EQ(b->level, 17);
    EXPECT_TRUE(manager->isBuildingsEnable);
}

TEST_F(OpponentTest, ChaseTargetStaysUntilTheTimerRunsBelowZero) {
    buildMatch(kStoredTimed);
    auto* hunter = addOpponent("Hunter", 3);
    auto* prey = addOpponent("Prey", 1);
    auto* other = addOpponent("Other", 0);
    auto* sensor = addSensor(hunter);
    frames(1);
    enterTrigger(*sensor->gameObject(), *prey->gameObject());
    EXPECT_EQ(hunter->targetOpponent.get(), prey->gameObject());
    EXPECT_EQ(hunter->currentState, State::Persue);
    engine.advanceFrame(0.02);
    EXPECT_EQ(hunter->time, hunter->timeToChasePlayer);  // held while the prey is active
    prey->gameObject()->setActive(false);
    engine.advanceFrame(0.02);
    EXPECT_EQ(hunter->currentState, State::Wander);
    EXPECT_TRUE(hunter->targetOpponent);  // stale, and it blocks a new target
    enterTrigger(*sensor->gameObject(), *other->gameObject());
    EXPECT_EQ(hunter->targetOpponent.get(), prey->gameObject());
    // Only pursue steps with no target run the timer down: sensor events put it back in pursuit.
    for (int i = 0; i < 300 && hunter->targetOpponent; ++i) {
        // Each step without an active prey ends in wandering again, so the state is set anew every
        // time round. The limit of 300 steps of 0.02 s is 6 seconds, after which a target still
        // held fails the check below.
        hunter->ChangeState(State::Persue);
        engine.advanceFrame(0.02);
    }
    EXPECT_FALSE(hunter->targetOpponent);
    EXPECT_EQ(hunter->currentState, State::Wander);
}

TEST_F(OpponentTest, GrowsLikeThePlayerAndColoursItsFieldAgainstThePlayer) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(1);
    auto* ai = addOpponent("Ana", 0);
    auto& fx = engine.createObject("Field", &ai->transform());
    ai->MagnetEffect = fx.addComponent<ls::ParticleEffect>();
    frames(1);
    auto* steer = ai->steeringBasics.get();
    const float speed = steer->maxVelocity;
    // The first upgrade costs 12: 30 - 12 leaves 18, and the next cost rises to 15. Although 18
    // already covers 15, one call gives one level only, and the next call, with just 1 more point,
    // brings level 2.
    ai->UpdatePoints(30);
    EXPECT_EQ(ai->level, 1);
    EXPECT_EQ(ai->currentPoints, 18);
    EXPECT_EQ(ai->pointsNeedToUpgrade, 15);
    EXPECT_EQ(steer->maxVelocity, speed + 2);
    EXPECT_EQ(ai->MagnetEffect->startColor, ai->EqualColor);
    ai->UpdatePoints(1);
    EXPECT_EQ(ai->level, 2);
    EXPECT_EQ(ai->MagnetEffect->startColor, ai->LargeColor);
    // The standings hold all points earned, 30 + 1, not the remainder left after paying for
    // upgrades.
    EXPECT_EQ(manager->playerDic.at(0), (OrderedDictionary::Entry{"Ana", 31}));
    (void)p;
}

TEST_F(OpponentTest, CapturesSmallerMagnetsAndPullsASmallerPlayer) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(1);
    auto* big = addOpponent("Big", 2);
    auto* small = addOpponent("Small", 1);
    frames(1);
    enterTrigger(*big->gameObject(), *p->gameObject());
    enterTrigger(*big->gameObject(), *small->gameObject());
    // One tween for each pulled magnet: the level 2 opponent draws in the level 1 player and the
    // level 1 opponent alike.
    EXPECT_EQ(engine.tweens().count(), 2u);
    touch(*big->gameObject(), *small->gameObject());
    EXPECT_FALSE(small->gameObject()->activeSelf());
    touch(*big->gameObject(), *p->gameObject());
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_EQ(gui->EatenByText->text(), "");  // timed mode leaves it
    EXPECT_EQ(ls::AppInfo::vibrationCount(), 1);
}

// The capture itself names the catcher: only a bigger opponent's touch of the player is heard, once,
// and neither an equal's touch nor a capture between opponents.
TEST_F(OpponentTest, CatchingThePlayerIsAnnouncedWithTheCatcher) {
    struct Listener : ls::Component {
        std::vector<std::string> heard;
        // The name is read inside the handler, so the catcher must be set before the event is
        // raised.
        void caught() { heard.push_back(EventManager::caughtBy()); }
    };
    buildMatch(kStoredTimed);
    auto& listener = *engine.createObject("Listener").addComponent<Listener>();
    EventManager::OnPlayerCaught.subscribe({Delegate::of<&Listener::caught>(&listener)});
    auto* p = addPlayer(1);
    auto* even = addOpponent("Even", 1);
    auto* big = addOpponent("Big", 3);
    auto* small = addOpponent("Small", 0);
    frames(1);
    touch(*even->gameObject(), *p->gameObject());
    touch(*big->gameObject(), *small->gameObject());
    EXPECT_TRUE(listener.heard.empty());
    touch(*big->gameObject(), *p->gameObject());
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_EQ(listener.heard, std::vector<std::string>{"Big"});
}

TEST_F(OpponentTest, APullTakesAQuarterSecondToWhereThePullerWas) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(1);
    auto* big = addOpponent("Big", 2);
    auto* small = addOpponent("Small", 1);
    frames(1);
    const ls::Vec3 to = big->transform().position();
    const ls::Vec3 fromPlayer = p->transform().position(), fromSmall = small->transform().position();
    enterTrigger(*big->gameObject(), *p->gameObject());
    enterTrigger(*big->gameObject(), *small->gameObject());
    // Four steps of 0.0625 s make up the 0.25 s pull, so two of them reach half time, where an
    // even speed puts each magnet midway. The goal was read before the triggers, because the pull
    // doesn't follow the puller afterwards.
    engine.advanceFrame(0.0625);
    engine.advanceFrame(0.0625);
    EXPECT_NEAR(glm::distance(p->transform().position(), (fromPlayer + to) * 0.5f), 0, 0.05f);
    EXPECT_NEAR(glm::distance(small->transform().position(), (fromSmall + to) * 0.5f), 0, 0.05f);
    engine.advanceFrame(0.0625);
    engine.advanceFrame(0.0625);
    EXPECT_NEAR(glm::distance(p->transform().position(), to), 0, 0.05f);
    EXPECT_NEAR(glm::distance(small->transform().position(), to), 0, 0.05f);
}

TEST_F(OpponentTest, TimedModeRespawnsAfterFiveSecondsWithItsSensorListEmptied) {
    buildMatch(kStoredTimed);
    auto* ai = addOpponent("Ana", 2);
    auto* metal = addMetal(1, 0);
    frames(1);
    ai->targetList.emplace_back(metal);
    touch(*ai->gameObject(), *metal->gameObject());
    // Switching the object off is itself what starts the respawn; no catcher is needed.
    ai->gameObject()->setActive(false);
    const ls::Vec3 pos = ai->transform().position();  // moved at once to a grid point
    EXPECT_EQ(std::fmod(pos.x, 10.0f), 0.0f);
    EXPECT_EQ(pos.y, 2.04f);
    EXPECT_TRUE(ai->attractedObjectList.empty());
    EXPECT_FALSE(metal->gameObject()->activeSelf());
    // Five seconds are 300 frames at 60 a second; the extra one gets past the end of the wait.
    // Level and points survive it, here the 1 point from the metal.
    frames(301);
    EXPECT_TRUE(ai->gameObject()->activeSelf());
    EXPECT_TRUE(ai->targetList.empty());
    EXPECT_EQ(ai->level, 2);
    EXPECT_EQ(ai->totalPoints, 1);
}

TEST_F(OpponentTest, SpawnerDrawsDistinctNamesAndStopsWhenTheyRunOut) {
    buildMatch(kStoredTimed);
    ls::LogCapture log;
    auto& o = engine.createObject("Spawner");
    // The spawner stays inactive until its fields are set, because it spawns as soon as it is
    // switched on: the opponents are counted before any frame has run.
    o.setActive(false);
    auto* spawner = o.addComponent<AI_Spawner>();
    spawner->names = {"Ana", "Ben", "Cy"};
    spawner->maxObjectsToSpawn = 5;
    spawner->ObjectsToSpawn = ls::Prefab{"Opponent", [](ls::GameObject& root) {
                                             root.setTag("Magnet");
                                             root.addComponent<ls::SphereCollider>();
                                             root.addComponent<AI_Script>();
                                         }};
    o.setActive(true);
    auto opponents = engine.findObjectsOfType<AI_Script>();
    // Five are wanted, but each opponent uses up one of three names, so spawning ends at 3.
    ASSERT_EQ(opponents.size(), 3u);
    std::set<std::string> names;
    for (auto* ai : opponents) {
        names.insert(ai->name());
        const ls::Vec3 p = ai->transform().position();
        EXPECT_EQ(p.y, 2.04f);
        EXPECT_GE(p.x, -150);
        EXPECT_LE(p.x, 140);
        EXPECT_GE(p.z, -180);
        EXPECT_LE(p.z, 170);
    }
    EXPECT_EQ(names.size(), 3u);
    frames(1);
    EXPECT_EQ(manager->playerDic.size(), 3u);
    EXPECT_TRUE(log.contains("Adding Player To List"));
}

}  // namespace
}  // namespace lodestone
