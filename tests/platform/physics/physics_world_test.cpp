/*
 * Drives the physics world through whole engine frames and compares which hooks arrive, in which
 * order, and where bodies end up. The tests go from solid contacts to triggers, then to pairs that
 * end because a side is switched off or destroyed, and last to transforms changed by the game, a
 * hook or a parent. A typical test places overlapping or approaching objects, steps, compares the
 * journal, clears it, changes one thing and steps again. In the expected journals the object whose
 * collider was made first comes first within a pair.
 */
#include "platform/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_fixture.h"

namespace ls {
namespace {

using namespace physics_test;

// ---------------------------------------------------------------- contacts

TEST_F(PhysicsTest, FallingBallHitReachesBothObjectsWithPointsOnTheTouchingSurfaces) {
    // Both orders of creation, so Bullet's internal pair order cannot flip a normal unnoticed.
    for (bool floorFirst : {true, false}) {
        SCOPED_TRACE(floorFirst ? "floor first" : "ball first");
        // Each creation order gets its own engine and journal, so nothing from the first round can
        // affect the second.
        Engine local;
        Journal j;
        auto add = [&](const char* name, Vec3 at) -> GameObject& {
            GameObject& o = local.createObject(name);
            o.transform().setPosition(at);
            o.addComponent<HookRecorder>(j);
            return o;
        };
        auto addFloor = [&]() -> GameObject& {
            GameObject& o = add("Floor", Vec3(0, -0.5f, 0));  // top face at y = 0
            o.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(10, 1, 10)});
            return o;
        };
        GameObject* floor = floorFirst ? &addFloor() : nullptr;
        // The sideways offset keeps the ball off the origin and off the floor's centre, so the
        // contact points below can only match if they are given in world coordinates.
        GameObject& ball = add("Ball", Vec3(0.3f, 1.0f, -0.2f));
        ball.addComponent<SphereCollider>();
        Rigidbody& body = *ball.addComponent<Rigidbody>();
        if (!floor) floor = &addFloor();
        for (int i = 0; i < 60; ++i) local.advanceFrame(Engine::kFixedStep);
        // Once, though it rests there; the collider made first hears first.
        EXPECT_EQ(j, floorFirst ? (Journal{"Floor.hit:Ball", "Ball.hit:Floor"})
                                : (Journal{"Ball.hit:Floor", "Floor.hit:Ball"}));
        const Collision& seenByBall = ball.getComponent<HookRecorder>()->last;
        ASSERT_FALSE(seenByBall.contacts.empty());
        for (const ContactPoint& p : seenByBall.contacts) {
            EXPECT_NEAR(p.point.y, 0.0f, 0.03f);
            EXPECT_NEAR(p.point.x, 0.3f, 0.03f);
            EXPECT_NEAR(p.point.z, -0.2f, 0.03f);
            EXPECT_GT(p.normal.y, 0.99f) << "the normal points from the floor toward the ball";
            EXPECT_EQ(p.otherCollider, seenByBall.collider);
            EXPECT_EQ(p.thisCollider, ball.getComponent<Collider>());
        }
        // The velocity is the other side's minus one's own: the floor's 0 minus the ball's
        // downward speed comes out positive.
        EXPECT_GT(seenByBall.relativeVelocity.y, 1.0f) << "seen from the falling ball, the floor comes up";
        const Collision& seenByFloor = floor->getComponent<HookRecorder>()->last;
        ASSERT_FALSE(seenByFloor.contacts.empty());
        // The same contact is told to each side with its own normal, so the floor sees the
        // opposite direction from the one the ball saw.
        EXPECT_LT(seenByFloor.contacts[0].normal.y, -0.99f);
        EXPECT_EQ(seenByFloor.rigidbody, &body);
        EXPECT_EQ(seenByFloor.gameObject, &ball);
        EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.03f) << "the pose was written back";
    }
}

TEST_F(PhysicsTest, TwoStaticCollidersNeverPairButAKinematicOneDoes) {
    box("Wall", Vec3(0), Vec3(1));
    // The wall spans x from -0.5 to 0.5 and the crate from 0 to 1, so they overlap from the start
    // and only the lack of a body keeps them from pairing.
    GameObject& crate = box("Crate", Vec3(0.5f, 0, 0), Vec3(1));
    step(3);
    EXPECT_TRUE(journal.empty()) << "no side belongs to a body";
    // The body is added to a collider the world has already stepped. Nothing moves, so the pair
    // has to come from the change of static to kinematic alone.
    kinematic(crate);
    step();
    EXPECT_EQ(journal, (Journal{"Wall.hit:Crate", "Crate.hit:Wall"}));
}

TEST_F(PhysicsTest, GrowingScaleWidensTheContactDistance) {
    box("Post", Vec3(2, 0, 0), Vec3(1));  // near face at x = 1.5
    GameObject& magnet = ball("Magnet", Vec3(0), 0.5f);
    kinematic(magnet);
    // At scale 1 the surfaces are 1 unit apart. These steps show that the later contact comes from
    // the growth and not from the starting layout.
    step(5);
    EXPECT_TRUE(journal.empty());
    engine.tweens().scale(magnet, Vec3(4), 1.0f);  // radius 0.5 -> 2; touches at scale 3
    int stepsToTouch = 0;
    // The limit of 80 steps is 1.6 s, longer than the one-second tween, so the loop ends even if
    // no contact ever comes.
    while (journal.empty() && stepsToTouch < 80) {
        step();
        ++stepsToTouch;
    }
    EXPECT_EQ(journal, (Journal{"Post.hit:Magnet", "Magnet.hit:Post"}));
    const float scaleAtTouch = magnet.transform().localScale().x;
    // The scale at the moment of contact is checked rather than the number of steps, so the result
    // does not hang on how the tween spreads its growth over time. The post is 1.5 away and the
    // radius 0.5, hence 3.
    EXPECT_NEAR(scaleAtTouch, 3.0f, 0.15f);
    EXPECT_NEAR(magnet.getComponent<Collider>()->bounds().extents.x, 0.5f * scaleAtTouch, 1e-4f);
}

// ---------------------------------------------------------------- triggers

struct PassCase {
    const char* name;
    ColliderShape gate;
    bool viaMovePosition;
};

// GoogleTest finds this overload through the type's namespace and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.name;
}

class TriggerPassTest : public PhysicsTest, public ::testing::WithParamInterface<PassCase> {};

// The car goes from x = -3 to 3 in 60 moves of 0.1. With its half width of 0.25 it overlaps the
// box gate from about -0.75 to 0.75, which is many steps in a row, so a world that reported an
// overlap each step would fill the journal with repeated enters.
TEST_P(TriggerPassTest, KinematicBodyPassingThroughGivesOneEnterAndOneExitOnEachSide) {
    const PassCase& c = GetParam();
    GameObject& gate = make("Gate", Vec3(0));
    switch (c.gate) {
        case ColliderShape::Box:
            gate.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(1, 2, 2), .isTrigger = true});
            break;
        case ColliderShape::Sphere:
            gate.addComponent<SphereCollider>(SphereColliderDef{.radius = 1, .isTrigger = true});
            break;
        case ColliderShape::Capsule:
            // The capsule lies along Z, across the car's path, so the car crosses its thickness of
            // 1 and not its length of 3.
            gate.addComponent<CapsuleCollider>(CapsuleColliderDef{
                .radius = 0.5f, .height = 3, .direction = CapsuleAxis::Z, .isTrigger = true});
            break;
    }
    GameObject& car = box("Car", Vec3(-3, 0, 0), Vec3(0.5f));
    Rigidbody& body = kinematic(car);
    for (int i = 0; i < 60; ++i) {
        if (c.viaMovePosition)
            body.movePosition(body.position() + Vec3(0.1f, 0, 0));
        else
            car.transform().translate(Vec3(0.1f, 0, 0));
        step();
    }
    // Checked on the transform in both modes, so for movePosition it also shows that the body's
    // pose reaches the object.
    EXPECT_NEAR(car.transform().position().x, 3.0f, 1e-3f);
    EXPECT_EQ(journal, (Journal{"Gate.enter:Car", "Car.enter:Gate", "Gate.exit:Car", "Car.exit:Gate"}));
}

// Each shape is crossed by transform, and movePosition is tried with the box alone. The case names
// become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(PhysicsGates, TriggerPassTest,
                         ::testing::Values(PassCase{"BoxByTransform", ColliderShape::Box, false},
                                           PassCase{"SphereByTransform", ColliderShape::Sphere, false},
                                           PassCase{"CapsuleByTransform", ColliderShape::Capsule, false},
                                           PassCase{"BoxByMovePosition", ColliderShape::Box, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, TriggerMadeSolidWhileOverlappedGivesAContactAndNoExit) {
    GameObject& metal = box("Metal", Vec3(0), Vec3(1), true);
    // The ball's left edge is at 0.3 and the box ends at 0.5, so they overlap by 0.2 without
    // either being moved.
    GameObject& magnet = ball("Magnet", Vec3(0.8f, 0, 0), 0.5f);
    kinematic(magnet);
    step();
    EXPECT_EQ(journal, (Journal{"Metal.enter:Magnet", "Magnet.enter:Metal"}));
    journal.clear();
    metal.getComponent<Collider>()->setTrigger(false);
    // The first of these steps has to turn the trigger pair into a contact; the other two show
    // that the hit is not repeated and that no exit trails behind.
    step(3);
    EXPECT_EQ(journal, (Journal{"Metal.hit:Magnet", "Magnet.hit:Metal"}));
}

TEST_F(PhysicsTest, AStaticColliderSwitchedBetweenTriggerAndSolidStopsAndLetsThrough) {
    GameObject& slab = box("Slab", Vec3(0), Vec3(4, 1, 4), true);
    GameObject& falling = ball("Ball", Vec3(0, 3, 0), 0.5f);
    Rigidbody& body = *falling.addComponent<Rigidbody>();
    // One step with the slab as a trigger, while the ball is still far above it, so that the
    // switch to solid happens on a collider the world already knows.
    step();
    slab.getComponent<Collider>()->setTrigger(false);
    step(150);
    EXPECT_NEAR(falling.transform().position().y, 1.0f, 0.05f) << "resting on the slab";
    // The ball must really be asleep here, or the fall that follows would say nothing about the
    // switch waking it.
    ASSERT_TRUE(body.isSleeping());
    slab.getComponent<Collider>()->setTrigger(true);  // wakes what rests on it
    step(50);
    EXPECT_LT(falling.transform().position().y, -2.0f) << "fallen through";
    // The landing gives the one hit and the later fall through the slab gives the one enter.
    EXPECT_EQ(count("Slab.hit:Ball"), 1);
    EXPECT_EQ(count("Slab.enter:Ball"), 1);
}

TEST_F(PhysicsTest, CollidersSwitchedOffTogetherEndTheirPairsAndTheRestGoOn) {
    // The centres of the outermost boxes are at x = -5.5 and 5.5 with z = 1, about 5.6 from the
    // magnet, so a radius of 6 reaches all twelve.
    GameObject& magnet = ball("Magnet", Vec3(0), 6);
    kinematic(magnet);
    std::vector<GameObject*> metal;
    for (int i = 0; i < 12; ++i)
        metal.push_back(
            &box("Metal" + std::to_string(i), Vec3(static_cast<float>(i) - 5.5f, 0, 1), Vec3(0.5f), true));
    step();
    ASSERT_EQ(world.pairCount(), 12u);
    journal.clear();
    // Half of them go at once, by three different ways; the rest stay while the magnet moves.
    for (int i = 0; i < 12; i += 2) {
        // With i even, 0 and 6 have their collider disabled, 4 and 10 are deactivated, and 2 and 8
        // are destroyed.
        if (i % 3 == 0)
            metal[i]->getComponent<Collider>()->setEnabled(false);
        else if (i % 3 == 1)
            metal[i]->setActive(false);
        else
            engine.destroy(metal[i]);
    }
    // The magnet moves 0.6 in all and still covers the six odd boxes, so no hook is due for them
    // either.
    for (int k = 0; k < 3; ++k) slide(magnet, Vec3(0, 0, 0.2f), 1);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(world.pairCount(), 6u);
    // One disabled and one deactivated box return. The entries at 2 and 8 point to destroyed
    // objects by now and must not be used.
    metal[0]->getComponent<Collider>()->setEnabled(true);
    metal[4]->setActive(true);
    step();
    EXPECT_EQ(journal, (Journal{"Magnet.enter:Metal0", "Metal0.enter:Magnet", "Magnet.enter:Metal4",
                                "Metal4.enter:Magnet"}));
    magnet.transform().setPosition(Vec3(0, 20, 0));
    step();
    // The jump of 20 units takes the magnet clear of every box. Unlike switching off, moving apart
    // does give an exit.
    EXPECT_EQ(count("Magnet.exit:Metal1"), 1);
    EXPECT_EQ(world.pairCount(), 0u);
}

enum class Ending { DisableCollider, DeactivateObject, DestroyObject };

struct EndCase {
    const char* name;
    Ending how;
    // True takes out the car, which carries the kinematic body; false takes out the static trigger
    // zone.
    bool onBodySide;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class PairEndTest : public PhysicsTest, public ::testing::WithParamInterface<EndCase> {};

// A pair that ends because one side is taken out ends silently, while an exit is kept for objects
// that move apart. The world must also forget the pair, or the return of the victim would pass for
// an old overlap and give no enter.
TEST_P(PairEndTest, EndsThePairWithNoExitAndReEnablingGivesANewEnter) {
    const EndCase& c = GetParam();
    GameObject& zone = box("Zone", Vec3(0), Vec3(4), true);
    GameObject& car = box("Car", Vec3(0), Vec3(1));
    kinematic(car);
    step();
    ASSERT_EQ(journal, (Journal{"Zone.enter:Car", "Car.enter:Zone"}));
    journal.clear();
    GameObject& victim = c.onBodySide ? car : zone;
    switch (c.how) {
        case Ending::DisableCollider:
            victim.getComponent<Collider>()->setEnabled(false);
            break;
        case Ending::DeactivateObject:
            victim.setActive(false);
            break;
        case Ending::DestroyObject:
            engine.destroy(&victim);
            break;
    }
    step(3);
    EXPECT_TRUE(journal.empty()) << "no exit hook";
    EXPECT_EQ(world.pairCount(), 0u);
    // A destroyed victim cannot come back, and its reference must not be used after the steps
    // above.
    if (c.how == Ending::DestroyObject) return;
    if (c.how == Ending::DisableCollider)
        victim.getComponent<Collider>()->setEnabled(true);
    else
        victim.setActive(true);
    step();
    // The zone still comes first when it was the one switched off and on again, so the order
    // follows creation and not re-enabling.
    EXPECT_EQ(journal, (Journal{"Zone.enter:Car", "Car.enter:Zone"}));
}

INSTANTIATE_TEST_SUITE_P(PhysicsEndings, PairEndTest,
                         ::testing::Values(EndCase{"DisableTrigger", Ending::DisableCollider, false},
                                           EndCase{"DisableBodyCollider", Ending::DisableCollider, true},
                                           EndCase{"DeactivateTrigger", Ending::DeactivateObject, false},
                                           EndCase{"DeactivateBody", Ending::DeactivateObject, true},
                                           EndCase{"DestroyTrigger", Ending::DestroyObject, false},
                                           EndCase{"DestroyBody", Ending::DestroyObject, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, HookTakingAnotherObjectOutMidDispatchSilencesItsPendingHooks) {
    struct Case {
        const char* name;
        std::function<void(Engine&, GameObject&)> takeOut;
        std::function<void(GameObject&)> bringBack;  // null: gone for good
    };
    // Destruction waits for the end of the frame, so a destroyed B still hears this step's enter.
    const Case cases[] = {
        {"Deactivate", [](Engine&, GameObject& o) { o.setActive(false); },
         [](GameObject& o) { o.setActive(true); }},
        {"DisableCollider", [](Engine&, GameObject& o) { o.getComponent<Collider>()->setEnabled(false); },
         [](GameObject& o) { o.getComponent<Collider>()->setEnabled(true); }},
        {"DestroyAtFrameEnd", [](Engine& e, GameObject& o) { e.destroy(&o); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine local;
        Journal j;
        auto add = [&](const char* name, Vec3 at) -> GameObject& {
            GameObject& o = local.createObject(name);
            o.transform().setPosition(at);
            o.addComponent<HookRecorder>(j);
            return o;
        };
        GameObject& magnet = add("Magnet", Vec3(0));
        magnet.addComponent<SphereCollider>(SphereColliderDef{.radius = 1, .isTrigger = true});
        magnet.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
        GameObject& a = add("A", Vec3(0.5f, 0, 0));
        a.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(0.5f)});
        GameObject& b = add("B", Vec3(-0.5f, 0, 0));
        b.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(0.5f)});
        // Lets the test ask whether B still exists without touching the plain reference, which is
        // no longer usable once B is destroyed.
        Ref<GameObject> bRef(&b);
        // Both enter in the same step; the magnet's first hook takes B out (and moves itself) before B's
        // pair is dispatched.
        magnet.getComponent<HookRecorder>()->onEnter = [&](Collider& other) {
            // Acts on A's enter only. The hook runs again for B, in the destroy case and after B
            // is brought back, and must not take B out a second time.
            if (other.gameObject() != &a) return;
            c.takeOut(local, b);
            magnet.transform().translate(Vec3(0, 0.1f, 0));
        };
        // Pairs are found before hooks are sent, so B's enter is already pending when A's hook
        // runs. A's own side of the first pair is still told, because only B was taken out.
        local.advanceFrame(Engine::kFixedStep);
        if (c.bringBack)
            EXPECT_EQ(j, (Journal{"Magnet.enter:A", "A.enter:Magnet"}));
        else
            EXPECT_EQ(j, (Journal{"Magnet.enter:A", "A.enter:Magnet", "Magnet.enter:B", "B.enter:Magnet"}));
        j.clear();
        for (int i = 0; i < 3; ++i) local.advanceFrame(Engine::kFixedStep);
        EXPECT_TRUE(j.empty()) << "no exit for B";
        if (!c.bringBack) {
            EXPECT_FALSE(bRef) << "destroyed at the end of the frame";
            continue;
        }
        c.bringBack(b);
        local.advanceFrame(Engine::kFixedStep);
        // B's earlier enter was never delivered, so its return counts as a fresh start. A has
        // overlapped all along and gets nothing new.
        EXPECT_EQ(j, (Journal{"Magnet.enter:B", "B.enter:Magnet"}));
    }
}

TEST_F(PhysicsTest, HookThatMakesTheOtherSolidAndParentsItMakesItPartOfTheBody) {
    // The magnet's sensor pulls a loose metal object in: it turns solid and sticks to the magnet.
    GameObject& magnet = ball("Magnet", Vec3(0), 0.5f);
    Rigidbody& body = floating(magnet);
    ball("Sensor", Vec3(0), 1.5f, true, &magnet.transform());
    // The box spans x from 1.0 to 1.4: inside the sensor's radius of 1.5 but clear of the magnet's
    // own 0.5.
    GameObject& metal = box("Metal", Vec3(1.2f, 0, 0), Vec3(0.4f), true);
    rec(*engine.find("Sensor")).onEnter = [&](Collider& other) {
        other.setTrigger(false);
        other.transform().setParent(&magnet.transform());
    };
    step();
    // The metal still hears its enter although the sensor's hook, which ran first, has already
    // made it solid and moved it under the magnet.
    EXPECT_EQ(journal, (Journal{"Sensor.enter:Metal", "Metal.enter:Sensor"}));
    journal.clear();
    EXPECT_EQ(metal.getComponent<Collider>()->attachedRigidbody(), &body);
    body.setVelocity(Vec3(0, 0, 2));
    step(50);
    EXPECT_TRUE(journal.empty()) << "no exit and no contact with its own body";
    EXPECT_NEAR(magnet.transform().position().z, 2.0f, 0.05f);
    EXPECT_NEAR(metal.transform().position().z, 2.0f, 0.05f) << "it rides along";
    EXPECT_NEAR(metal.transform().position().x, 1.2f, 0.05f);
    // Its collider is now one of the body's: a ray finds it where the magnet carried it.
    auto hit = world.raycast(Vec3(1.2f, 5, 2), Vec3(0, -1, 0), 10, LayerMask::kAll, false);
    // The ray would meet the sensor at about y = 0.9, before the metal's top at 0.2. Getting the
    // metal shows that the last argument, false, leaves triggers out.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject(), &metal);
    EXPECT_EQ(hit->rigidbody, &body);
}

TEST_F(PhysicsTest, SensorChildOfAMovingDynamicBodyFollowsIt) {
    GameObject& opponent = ball("Opponent", Vec3(0), 0.5f);
    Rigidbody& body = floating(opponent, Vec3(2, 0, 0));
    GameObject& sensor = ball("Sensor", Vec3(0), 1.0f, true, &opponent.transform());
    box("Coin", Vec3(3, 0, 0), Vec3(0.2f), true);  // reached by the sensor at x = 1.9, by the body at 2.4
    int enteredAt = -1;
    // The body covers 0.04 per step, so the sensor should reach the coin at step 48, where x =
    // 1.92. The limit of 50 leaves little room for a late enter.
    for (int i = 1; i <= 50 && enteredAt < 0; ++i) {
        step();
        if (!journal.empty()) enteredAt = i;
    }
    EXPECT_EQ(journal, (Journal{"Sensor.enter:Coin", "Coin.enter:Sensor"}));
    EXPECT_NEAR(enteredAt * Engine::kFixedStep * 2, 1.9f, 0.1f);
    EXPECT_NEAR(sensor.transform().position().x, opponent.transform().position().x, 1e-5f);
    EXPECT_EQ(sensor.getComponent<Collider>()->attachedRigidbody(), &body);
    // Ten more steps bring the body to about x = 2.32, still short of 2.4. The 60 after that take
    // it to about 4.72, past 4.1, where the sensor's rear edge leaves the coin.
    step(10);
    EXPECT_EQ(count("Opponent.enter:Coin"), 0) << "the ball itself does not reach it yet";
    step(60);
    EXPECT_EQ(count("Opponent.enter:Coin"), 1);
    EXPECT_EQ(count("Sensor.exit:Coin"), 1);
}

TEST_F(PhysicsTest, TransformSetByTheGameTeleportsADynamicBody) {
    // The local variable hides the fixture's method of the same name, so the call needs this->.
    GameObject& ball = this->ball("Ball", Vec3(0), 0.5f);
    Rigidbody& body = floating(ball, Vec3(1, 0, 0));
    step(10);
    ball.transform().setPosition(Vec3(10, 0, 0));
    step();
    // The new position is taken over before the step is simulated, and then the body moves on by 1
    // * 0.02 from there.
    EXPECT_NEAR(body.position().x, 10.02f, 1e-3f);
    EXPECT_NEAR(body.velocity().x, 1.0f, 1e-4f) << "a teleport keeps the velocity";
    box("Crate", Vec3(20, 0, 0), Vec3(1), true);
    ball.transform().setPosition(Vec3(20, 0, 0));
    step();
    EXPECT_EQ(journal, (Journal{"Ball.enter:Crate", "Crate.enter:Ball"}));
}

TEST_F(PhysicsTest, SleepingBodyStillNoticesAStaticTriggerMovedOntoIt) {
    box("Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10));
    GameObject& ball = this->ball("Ball", Vec3(0, 0.5f, 0), 0.5f);
    Rigidbody& body = *ball.addComponent<Rigidbody>();
    GameObject& zone = box("Zone", Vec3(5, 0.5f, 5), Vec3(1), true);
    step(200);
    ASSERT_TRUE(body.isSleeping()) << "a body nobody moves goes to sleep";
    // Drops the hits from the ball coming to rest on the floor.
    journal.clear();
    zone.transform().setPosition(Vec3(0, 0.5f, 0));
    step();
    EXPECT_EQ(journal, (Journal{"Ball.enter:Zone", "Zone.enter:Ball"}));
    // The arriving trigger also wakes the body, though nothing has pushed it.
    EXPECT_FALSE(body.isSleeping());
}

// The world skips its look for moved colliders while no transform has changed; these are the ways a
// change can come without the game moving anything in between two steps.
TEST_F(PhysicsTest, StaticTriggerCarriedOffByItsParentInAHookIsLeftNextStep) {
    GameObject& holder = engine.createObject("Holder");
    GameObject& zone = make("Zone", Vec3(2, 0, 0), &holder.transform());
    zone.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(1), .isTrigger = true});
    GameObject& ball = this->ball("Ball", Vec3(0), 0.25f);
    // At 0.1 per step the ball's front edge reaches the zone's near face at x = 1.5 after about 13
    // steps.
    floating(ball, Vec3(5, 0, 0));  // moves itself: only the world writes transforms between steps
    // Moving the holder shifts the zone's place in the world without any call on the zone's own
    // transform.
    rec(zone).onEnter = [&](Collider&) { holder.transform().setPosition(Vec3(0, 50, 0)); };
    step(30);
    EXPECT_EQ(journal, (Journal{"Zone.enter:Ball", "Ball.enter:Zone", "Zone.exit:Ball", "Ball.exit:Zone"}));
}

TEST_F(PhysicsTest, SensorEnabledUnderABodyWhileNothingMovesRidesWithTheBody) {
    box("Zone", Vec3(0), Vec3(2), true);
    // The carrier has a body but no collider of its own, so the sensor is the only shape that can
    // pair with the zone.
    GameObject& carrier = make("Carrier", Vec3(0));
    kinematic(carrier);
    GameObject& sensor = ball("Sensor", Vec3(0), 0.5f, true, &carrier.transform());
    Collider& c = *sensor.getComponent<Collider>();
    c.setEnabled(false);
    step(3);
    ASSERT_TRUE(journal.empty());
    // This is the only change since the last step, so the world must find the sensor's body
    // without any transform having moved.
    c.setEnabled(true);
    step();
    // Taken for a static collider it would never pair with the static zone.
    EXPECT_EQ(journal, (Journal{"Zone.enter:Sensor", "Sensor.enter:Zone"}));
}

}  // namespace
}  // namespace ls
