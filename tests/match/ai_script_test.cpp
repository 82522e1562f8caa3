#include "match/ai_script.h"

#include "match/match_fixture.h"

namespace lodestone {
namespace {

struct OpponentTest : test::MatchFixture {
    ObjectFinderScript* addSensor(AI_Script* ai) {
        auto& s = engine.createObject("Sensor", &ai->transform());
        s.addComponent<ls::SphereCollider>(ls::SphereColliderDef{.radius = 6, .isTrigger = true});
        return s.addComponent<ObjectFinderScript>();
    }
};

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
    ai->UpdatePoints(30);
    EXPECT_EQ(ai->level, 1);
    EXPECT_EQ(ai->currentPoints, 18);
    EXPECT_EQ(ai->pointsNeedToUpgrade, 15);
    EXPECT_EQ(steer->maxVelocity, speed + 2);
    EXPECT_EQ(ai->MagnetEffect->startColor, ai->EqualColor);
    ai->UpdatePoints(1);
    EXPECT_EQ(ai->level, 2);
    EXPECT_EQ(ai->MagnetEffect->startColor, ai->LargeColor);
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
    EXPECT_EQ(engine.tweens().count(), 2u);
    touch(*big->gameObject(), *small->gameObject());
    EXPECT_FALSE(small->gameObject()->activeSelf());
    touch(*big->gameObject(), *p->gameObject());
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_EQ(gui->EatenByText->text(), "");  // timed mode leaves it
    EXPECT_EQ(ls::AppInfo::vibrationCount(), 1);
}

TEST_F(OpponentTest, TimedModeRespawnsAfterFiveSecondsWithItsSensorListEmptied) {
    buildMatch(kStoredTimed);
    auto* ai = addOpponent("Ana", 2);
    auto* metal = addMetal(1, 0);
    frames(1);
    ai->targetList.emplace_back(metal);
    touch(*ai->gameObject(), *metal->gameObject());
    ai->gameObject()->setActive(false);
    const ls::Vec3 pos = ai->transform().position();  // moved at once to a grid point
    EXPECT_EQ(std::fmod(pos.x, 10.0f), 0.0f);
    EXPECT_EQ(pos.y, 2.04f);
    EXPECT_TRUE(ai->attractedObjectList.empty());
    EXPECT_FALSE(metal->gameObject()->activeSelf());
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
