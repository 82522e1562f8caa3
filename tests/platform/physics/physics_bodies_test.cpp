// The physics world's bodies, ray casts, bounds, determinism and the pair rules at their edges.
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

// ---------------------------------------------------------------- bodies

TEST_F(PhysicsTest, SteeringOperationsGiveTheExpectedVelocities) {
    struct Case {
        const char* name;
        ForceMode mode;
        bool eachStep;  // forces act for one step only
        Vec3 expected;  // velocity after 50 steps of (2, 0, 0) on a mass of 4
    };
    // Fifty steps of 0.02 s make one second. A force of 2 on a mass of 4 accelerates by 0.5 and
    // ends at 0.5, while an acceleration of 2 ignores the mass and ends at 2. The two modes
    // applied once give 2 / 4 = 0.5 and 2 straight away, and the steps after that must not change
    // them.
    const Case cases[] = {
        {"Force", ForceMode::Force, true, Vec3(0.5f, 0, 0)},
        {"Acceleration", ForceMode::Acceleration, true, Vec3(2, 0, 0)},
        {"Impulse", ForceMode::Impulse, false, Vec3(0.5f, 0, 0)},
        {"VelocityChange", ForceMode::VelocityChange, false, Vec3(2, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer difference is the case's index. All the balls share one world, so they are
        // set 100 apart to keep them from meeting.
        GameObject& o = ball(c.name, Vec3(0, 0, 100.0f * static_cast<float>(&c - cases)), 0.5f);
        Rigidbody& rb = *o.addComponent<Rigidbody>(RigidbodyDef{.mass = 4, .useGravity = false});
        if (!c.eachStep) rb.addForce(Vec3(2, 0, 0), c.mode);
        for (int i = 0; i < 50; ++i) {
            if (c.eachStep) rb.addForce(Vec3(2, 0, 0), c.mode);
            step();
        }
        EXPECT_NEAR(rb.velocity().x, c.expected.x, 1e-3f);
    }
}

TEST_F(PhysicsTest, ConstraintsDragAndGravityShapeTheMotion) {
    box("Floor", Vec3(0, -0.5f, 0), Vec3(50, 1, 50));
    GameObject& flat = ball("Flat", Vec3(0, 2, 0), 0.5f);
    Rigidbody& flatBody =
        *flat.addComponent<Rigidbody>(RigidbodyDef{.constraints = kFreezePositionY | kFreezeRotation});
    flatBody.setVelocity(Vec3(1, 0, 0));
    // Frozen rotation must win over a spin set by hand: the angular velocity is expected to be
    // gone by the end.
    flatBody.setAngularVelocity(Vec3(0, 3, 0));
    GameObject& slow = ball("Slow", Vec3(0, 2, 10), 0.5f);
    Rigidbody& slowBody = *slow.addComponent<Rigidbody>(RigidbodyDef{.drag = 1, .useGravity = false});
    slowBody.setVelocity(Vec3(1, 0, 0));
    step(50);
    EXPECT_FLOAT_EQ(flat.transform().position().y, 2.0f) << "height frozen, gravity or not";
    EXPECT_NEAR(flat.transform().position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(glm::length(flatBody.angularVelocity()), 0.0f, 1e-6f);
    // Each step divides the velocity by 1 + drag * 0.02, so 50 steps leave about 0.3715. The
    // tolerance is tight enough to tell this from multiplying by 0.98 each step (0.3642) and from
    // the exact exponential (0.3679).
    EXPECT_NEAR(slowBody.velocity().x, std::pow(1.0f / 1.02f, 50.0f), 1e-3f);
    slowBody.setUseGravity(true);
    slowBody.setDrag(0);
    // Half a second of falling covers under 1.3 m, so the ball, which started with its underside
    // at 1.5, is still above the floor and its speed is that of a free fall.
    step(25);
    EXPECT_NEAR(slowBody.velocity().y, -9.81f * 0.5f, 0.05f);
    // The body is moving down at nearly 5 m/s when it turns kinematic. None of that may carry on,
    // hence the exact comparison of positions.
    slowBody.setKinematic(true);
    const Vec3 held = slow.transform().position();
    step(10);
    EXPECT_EQ(slow.transform().position(), held) << "a kinematic body stays where the game puts it";
}

TEST_F(PhysicsTest, KinematicMovePositionPushesADynamicBody) {
    GameObject& pusher = box("Pusher", Vec3(-1.5f, 0.5f, 0), Vec3(1));
    Rigidbody& rb = kinematic(pusher);
    GameObject& crate = box("Crate", Vec3(0, 0.5f, 0), Vec3(1));
    crate.addComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
    // The faces start 0.5 apart and meet after about 10 steps of 0.05. The pusher then drives on
    // for the other 30, and that long contact must still count as a single hit.
    for (int i = 0; i < 40; ++i) {
        rb.movePosition(rb.position() + Vec3(0.05f, 0, 0));
        step();
    }
    EXPECT_EQ(count("Crate.hit:Pusher"), 1);
    EXPECT_GT(crate.transform().position().x, 0.4f);
    // The pusher moves at 0.05 / 0.02 = 2.5 m/s. A crate that was only shifted out of the overlap
    // would gain no velocity, so this shows that the move acts as a real push.
    EXPECT_GT(crate.getComponent<Rigidbody>()->velocity().x, 0.5f);
}

TEST_F(PhysicsTest, CollidersOnChildrenAndScaledParentsMakeOneCompoundBody) {
    GameObject& cart = box("Cart", Vec3(0, 3, 0), Vec3(1));
    Rigidbody& body = *cart.addComponent<Rigidbody>();
    GameObject& arm = box("Arm", Vec3(2, 3, 0), Vec3(1), false);
    // The body exists before the arm joins it, so the arm's collider has to be taken over when its
    // object is parented.
    arm.transform().setParent(&cart.transform());
    box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
    step(100);
    EXPECT_EQ(arm.getComponent<Collider>()->attachedRigidbody(), &body);
    EXPECT_EQ(count("Cart.hit:Arm"), 0) << "parts of one body do not meet";
    EXPECT_EQ(count("Cart.hit:Floor") + count("Arm.hit:Floor"), 2) << "both parts landed";
    // Cart and arm start level and must come to rest level. If either part were missing from the
    // body's shape, that side would have nothing to stand on.
    EXPECT_NEAR(arm.transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(cart.transform().position().y, 0.5f, 0.05f);
}

// ---------------------------------------------------------------- ray casts and bounds

TEST_F(PhysicsTest, RayCastHonoursMaskLengthAndTriggers) {
    // Layer names are shared state outside the engine, so they are cleared here and again at the
    // end to keep one test's names out of the next.
    LayerMask::reset();
    ASSERT_TRUE(LayerMask::define(8, "Buildings"));
    ASSERT_TRUE(LayerMask::define(9, "Sensors"));
    GameObject& fog = box("Fog", Vec3(0, 0, 2), Vec3(4, 4, 1), true);
    fog.setLayer(LayerMask::nameToLayer("Sensors"));
    GameObject& wall = box("Wall", Vec3(0, 0, 5), Vec3(4, 4, 1));
    wall.setLayer(LayerMask::nameToLayer("Buildings"));
    box("Rock", Vec3(0, 0, 8), Vec3(4, 4, 1));
    // The boxes are 1 thick and centred at z = 2, 5 and 8, so a ray from z = 0 meets their front
    // faces at 1.5, 4.5 and 7.5. Rock keeps the Default layer. In MaskSkipsBuildings, taking bit 9
    // out again leaves Default alone, so the ray passes both Fog and Wall.
    struct Case {
        const char* name;
        float length;
        std::uint32_t mask;
        bool triggers;
        const char* expected;  // null: no hit
        float distance;
    };
    const Case cases[] = {
        {"FirstHitIsTheTrigger", 20, LayerMask::kAll, true, "Fog", 1.5f},
        {"TriggersSkipped", 20, LayerMask::kAll, false, "Wall", 4.5f},
        {"MaskSkipsBuildings", 20, LayerMask::getMask({"Default", "Sensors"}) & ~LayerMask::bit(9), true,
         "Rock", 7.5f},
        {"OnlyBuildings", 20, LayerMask::getMask({"Buildings"}), true, "Wall", 4.5f},
        {"TooShort", 1.4f, LayerMask::kAll, true, nullptr, 0},
        {"EmptyMask", 20, LayerMask::kNone, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The direction has length 3 on purpose of the check: distances and the length limit must
        // still be in world units. If they scaled with it, a length of 1.4 would reach 4.2 and
        // TooShort would hit Fog.
        auto hit = world.raycast(Vec3(0, 0.5f, 0), Vec3(0, 0, 3), c.length, c.mask, c.triggers);
        if (!c.expected) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->gameObject()->name(), c.expected);
        EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
        // The ray starts at z = 0 and runs along z, so the point's z equals the distance.
        EXPECT_NEAR(hit->point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
    }
    // It sees where the game has just put things, before any step.
    wall.transform().setPosition(Vec3(0, 0, 3));
    // Wall now has its front face at 2.5. No step has run since the move, so the query itself must
    // take the new position into account.
    auto moved = world.raycast(Vec3(0, 0.5f, 0), Vec3(0, 0, 1), 20, LayerMask::getMask({"Buildings"}));
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->distance, 2.5f, 1e-3f);
    EXPECT_FALSE(world.raycast(Vec3(0), Vec3(0), 20)) << "a zero direction hits nothing";
    LayerMask::reset();
}

TEST_F(PhysicsTest, RayCastSeesAFastBodyAndItsSensorWhereTheStepLeftThem) {
    // 0.8 m a step: the ball leaves its own width, and the box Bullet last gave it, every step.
    GameObject& ball = this->ball("Ball", Vec3(0), 0.3f);
    // The ball is 0.6 wide and moves 40 * 0.02 = 0.8 a step, so a box left over from the step
    // before would not cover it.
    floating(ball, Vec3(40, 0, 0));
    this->ball("Sensor", Vec3(0), 1.0f, true, &ball.transform());
    const Vec3 down(0, -1, 0);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const float x = ball.transform().position().x;
        // Leaving triggers out lets the ray through the sensor around the ball to the ball's top
        // at 0.3, which is 4.7 below the start.
        auto solid = world.raycast(Vec3(x, 5, 0), down, 10, LayerMask::kAll, false);
        ASSERT_TRUE(solid);
        EXPECT_EQ(solid->gameObject(), &ball);
        EXPECT_NEAR(solid->distance, 4.7f, 1e-3f);
        EXPECT_FALSE(world.raycast(Vec3(x - 0.8f, 5, 0), down, 10, LayerMask::kAll, false)) << "where it was";
        // At 0.8 ahead the ray misses the ball, whose radius is 0.3, but is within the sensor's
        // radius of 1. The sensor must therefore have been carried along with its parent.
        auto sensor = world.raycast(Vec3(x + 0.8f, 5, 0), down, 10);
        ASSERT_TRUE(sensor);
        EXPECT_EQ(sensor->gameObject()->name(), "Sensor");
        step();
    }
    EXPECT_GT(ball.transform().position().x, 7.0f);
}

// The world looks only at transforms that told it of a move: a move from anywhere above a collider,
// a new parent, or the body it rides moving must each reach Bullet, seen by a ray before and after
// the next step.
TEST_F(PhysicsTest, MovesFromAboveANewParentAndItsBodyEachReachTheWorld) {
    GameObject& root = make("Root", Vec3(0));
    GameObject& mid = make("Mid", Vec3(0), &root.transform());
    // Gate hangs two levels below Root, and Cart two below CartRoot, so a move at the top has to
    // pass through an object that has no collider or body of its own.
    GameObject& gate = make("Gate", Vec3(2, 0, 0), &mid.transform());
    gate.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(0.5f)});
    GameObject& other = make("Other", Vec3(-10, 0, 10));
    GameObject& cartRoot = make("CartRoot", Vec3(10, 0, 0));
    GameObject& cartMid = make("CartMid", Vec3(10, 0, 0), &cartRoot.transform());
    GameObject& cart = make("Cart", Vec3(10, 0, 0), &cartMid.transform());
    kinematic(cart);
    GameObject& sensor = ball("Sensor", Vec3(10, 0, 3), 0.3f, true, &cart.transform());
    step();

    // Looks straight down from 5 above a point and says whether the first thing met is the given
    // object. A collider left behind in the physics world gives a miss here.
    auto hits = [&](GameObject& o, Vec3 at, bool triggers) {
        auto hit = world.raycast(at + Vec3(0, 5, 0), Vec3(0, -1, 0), 10, LayerMask::kAll, triggers);
        return hit && hit->gameObject() == &o;
    };
    // Cart is a body without a collider until the case that adds one, and no ray can find it
    // before that.
    bool cartSolid = false;
    auto expectSeen = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(hits(gate, gate.transform().position(), false));
        EXPECT_TRUE(hits(sensor, sensor.transform().position(), true));
        if (cartSolid) {
            EXPECT_TRUE(hits(cart, cart.transform().position(), false));
        }
    };
    // The cases run in order and each starts from what the last one left. Gate goes from (2, 0, 0)
    // to (2, 0, -4) with Root's move, for example, and later, parented to Cart with its local pose
    // kept, sits 2 to the side of it. Reordering them changes what each one tests.
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"grandparent moved", [&] { root.transform().setPosition(Vec3(0, 0, -4)); }},
        {"grandparent turned", [&] { root.transform().setRotation(eulerDegrees(Vec3(0, 90, 0))); }},
        {"re-parented, local pose kept", [&] { gate.transform().setParent(&other.transform(), false); }},
        {"carried onto a body", [&] { gate.transform().setParent(&cart.transform(), false); }},
        {"its body moved by the game", [&] { cart.transform().setPosition(Vec3(10, 0, -6)); }},
        {"its body moved from two levels up", [&] { cartRoot.transform().setPosition(Vec3(4, 0, 0)); }},
        {"moved within its body", [&] { gate.transform().setLocalPosition(Vec3(-2, 0, 0)); }},
        {"off the body again", [&] { gate.transform().setParent(nullptr); }},
        {"a second part on a watched object",
         [&] {
             cart.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(0.5f)});
             cartSolid = true;
         }},
        {"the body with its new part moved", [&] { cartMid.transform().setPosition(Vec3(0, 0, 8)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 was = gate.transform().position();
        c.change();
        // Some changes leave Gate where it was, such as giving Cart a collider. Its old place is
        // then still its place, and a ray there should hit.
        if (gate.transform().position() != was) {
            EXPECT_FALSE(hits(gate, was, false)) << "where it was";
        }
        // Checked twice because the two paths differ: before the step the ray itself must notice
        // the pending move, and after it the step must have kept the result.
        expectSeen("before the step");
        step();
        expectSeen("after the step");
    }
}

TEST_F(PhysicsTest, AColliderMovedOnEveryFrameWhileTimeStandsStillIsFoundWhereItEnds) {
    GameObject& post = box("Post", Vec3(0), Vec3(0.5f));
    step();
    // With time standing still frames go by but no simulated time does, so the 500 moves of 0.01
    // pile up without any physics to work through them. The last one, at x = 5, must be what
    // counts.
    engine.setTimeScale(0);
    for (int i = 1; i <= 500; ++i) {
        post.transform().setPosition(Vec3(0.01f * static_cast<float>(i), 0, 0));
        (void)post.transform().position();  // read, as drawing it would
        step();
    }
    engine.setTimeScale(1);
    step();
    auto hit = world.raycast(Vec3(5, 5, 0), Vec3(0, -1, 0), 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->gameObject(), &post);
    EXPECT_FALSE(world.raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), 10)) << "where it started";
}

TEST(PhysicsBounds, WorldBoxOfEachShapeContainsWhatItShould) {
    Engine engine;
    struct Case {
        const char* name;
        std::function<void(GameObject&)> add;
        Vec3 scale;
        Vec3 eulerDegrees;
        Vec3 extents;  // around (1, 2, 3) plus the rotated, scaled centre
        Vec3 centre;
    };
    // Box: half sizes (1, 0.5, 2) turned by 90 degrees about y swap x and z. ScaledSphere: the
    // radius takes the largest scale, 0.5 * 3 = 1.5, and the centre's offset of 1 is scaled to 3,
    // giving y = 5. CapsuleAlongX: the height includes the caps, so half of 4, doubled by the x
    // scale, is 4, while the radius follows the other two axes. CapsuleTippedOnItsSide: the
    // default axis is y, and the turn lays its half height of 1.5 along x.
    const Case cases[] = {
        {"Box", [](GameObject& o) { o.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(2, 1, 4)}); },
         Vec3(1), Vec3(0, 90, 0), Vec3(2, 0.5f, 1), Vec3(1, 2, 3)},
        {"ScaledSphere",
         [](GameObject& o) {
             o.addComponent<SphereCollider>(SphereColliderDef{.center = Vec3(0, 1, 0), .radius = 0.5f});
         },
         Vec3(1, 3, 2), Vec3(0), Vec3(1.5f), Vec3(1, 5, 3)},
        {"CapsuleAlongX",
         [](GameObject& o) {
             o.addComponent<CapsuleCollider>(
                 CapsuleColliderDef{.radius = 0.5f, .height = 4, .direction = CapsuleAxis::X});
         },
         Vec3(2, 1, 1), Vec3(0), Vec3(4, 0.5f, 0.5f), Vec3(1, 2, 3)},
        {"CapsuleTippedOnItsSide",
         [](GameObject& o) {
             o.addComponent<CapsuleCollider>(CapsuleColliderDef{.radius = 0.5f, .height = 3});
         },
         Vec3(1), Vec3(0, 0, 90), Vec3(1.5f, 0.5f, 0.5f), Vec3(1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = engine.createObject(c.name);
        o.transform().setPosition(Vec3(1, 2, 3));
        o.transform().setLocalScale(c.scale);
        o.transform().setEulerAngles(c.eulerDegrees);
        c.add(o);
        // No frame is advanced in this test, so the bounds have to be right as soon as the
        // collider has been added.
        const Bounds b = o.getComponent<Collider>()->bounds();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(b.extents[i], c.extents[i], 1e-4f) << "axis " << i;
            EXPECT_NEAR(b.center[i], c.centre[i], 1e-4f) << "axis " << i;
        }
        EXPECT_TRUE(b.contains(b.center));
        // The far corner belongs to the box, while 0.01 beyond either end does not.
        EXPECT_TRUE(b.contains(b.max()));
        EXPECT_FALSE(b.contains(b.max() + Vec3(0.01f, 0, 0)));
        EXPECT_FALSE(b.contains(b.min() - Vec3(0, 0, 0.01f)));
    }
    // Boxes that share no more than a corner count as intersecting; a gap of 0.1 ends that.
    EXPECT_TRUE(Bounds::fromMinMax(Vec3(0), Vec3(1)).intersects(Bounds::fromMinMax(Vec3(1), Vec3(2))));
    EXPECT_FALSE(Bounds::fromMinMax(Vec3(0), Vec3(1)).intersects(Bounds::fromMinMax(Vec3(1.1f), Vec3(2))));
}

TEST(PhysicsLayers, NamesMapToLayersAndMasks) {
    LayerMask::reset();
    // Default is layer 0 without being defined, even straight after a reset.
    EXPECT_EQ(LayerMask::nameToLayer("Default"), 0);
    EXPECT_TRUE(LayerMask::define(8, "Metal"));
    EXPECT_TRUE(LayerMask::define(12, "Magnets"));
    EXPECT_FALSE(LayerMask::define(13, "Metal")) << "a name belongs to one layer";
    EXPECT_FALSE(LayerMask::define(32, "Outside"));
    EXPECT_EQ(LayerMask::nameToLayer("Magnets"), 12);
    EXPECT_EQ(LayerMask::nameToLayer("Nope"), -1);
    EXPECT_EQ(LayerMask::layerToName(8), "Metal");
    // An unknown name adds nothing to the mask. It must not be used as a bit number, for
    // nameToLayer gives -1 for it.
    EXPECT_EQ(LayerMask::getMask({"Metal", "Magnets", "Nope"}), (1u << 8) | (1u << 12));
    LayerMask::reset();
    EXPECT_EQ(LayerMask::nameToLayer("Metal"), -1);
}

// ---------------------------------------------------------------- determinism

std::uint64_t seededRunHash(std::uint64_t seed) {
    Engine engine(EngineSettings{.seed = seed, .seeded = true});
    Journal journal;
    std::vector<Rigidbody*> bodies;
    engine.buildScene([&](Engine& e) {
        auto& floor = e.createObject("Floor");
        floor.transform().setPosition(Vec3(0, -0.5f, 0));
        floor.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(40, 1, 40)});
        Random& rnd = e.random();
        // The drawing order is part of the scene: another call to the generator anywhere in here
        // shifts every position and velocity after it.
        for (int i = 0; i < 30; ++i) {
            auto& t = e.createObject("T" + std::to_string(i));
            t.transform().setPosition(Vec3(rnd.range(-15.0f, 15.0f), 0.5f, rnd.range(-15.0f, 15.0f)));
            t.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(2), .isTrigger = true});
            t.addComponent<HookRecorder>(journal);
        }
        for (int i = 0; i < 8; ++i) {
            auto& m = e.createObject("M" + std::to_string(i));
            m.transform().setPosition(Vec3(rnd.range(-10.0f, 10.0f), 1, rnd.range(-10.0f, 10.0f)));
            m.addComponent<SphereCollider>(SphereColliderDef{.radius = 0.5f});
            m.addComponent<HookRecorder>(journal);
            auto* rb = m.addComponent<Rigidbody>(RigidbodyDef{.constraints = kFreezeRotation});
            // Start velocities come from the seed too, so the runs differ in motion as well as in
            // layout.
            rb->setVelocity(Vec3(rnd.range(-4.0f, 4.0f), 0, rnd.range(-4.0f, 4.0f)));
            bodies.push_back(rb);
        }
    });
    std::uint64_t h = 1469598103934665603ull;
    auto mixIn = [&](const std::string& s) {
        // Xor and then multiply, so the order of the characters matters and the same events in
        // another order give another hash. The product wraps at 64 bits, which is well defined for
        // unsigned types. The cast keeps a negative char from spreading its sign over the upper
        // bits.
        for (char ch : s) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    };
    for (int i = 0; i < 1000; ++i) {
        // Steer each body back toward the middle, as the game's opponents do.
        for (Rigidbody* rb : bodies) rb->addForce(-rb->position() * 0.5f, ForceMode::Acceleration);
        engine.advanceFrame(Engine::kFixedStep);
        // Emptied after each step, so an event is mixed in once.
        for (auto& s : journal) mixIn(s);
        journal.clear();
    }
    for (Rigidbody* rb : bodies) {
        const Vec3 p = rb->position();
        // Six decimals of x and z, so bodies that drift apart show up even if they caused no
        // differing event.
        mixIn(std::to_string(p.x) + "," + std::to_string(p.z));
    }
    return h;
}

TEST(PhysicsDeterminism, SameSeededRunGivesTheSameEventsTwice) {
    const std::uint64_t first = seededRunHash(7);
    EXPECT_EQ(first, seededRunHash(7));
    // Without this, a hash that took in nothing would pass the comparison above.
    EXPECT_NE(first, seededRunHash(8)) << "the hash sees the events at all";
}

// ---------------------------------------------------------------- the pair rules at their edges

// A ball at the rounded top edge of a post: there Bullet keeps a point while the two are a little
// apart, so a gap the size of a wobble is seen as a gap, not as no contact at all.
Vec3 atTheEdge(float gap, float radius = 0.5f, float half = 0.5f) {
    const float rounding = 0.04f;  // the box margin
    const float d = (radius + rounding + gap) / std::sqrt(2.0f);
    return Vec3(half - rounding + d, half - rounding + d, 0);
}

TEST_F(PhysicsTest, AContactThatLiftsALittleGoesOnAndOnlyATriggerPairExits) {
    for (bool trigger : {false, true}) {
        SCOPED_TRACE(trigger ? "trigger" : "solid");
        // A separate engine and journal for each kind, so the solid round starts with nothing left
        // over from the trigger round.
        Engine local;
        Journal j;
        GameObject& post = local.createObject("Post");
        post.addComponent<HookRecorder>(j);
        post.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(1), .isTrigger = trigger});
        GameObject& ball = local.createObject("Ball");
        ball.addComponent<HookRecorder>(j);
        ball.addComponent<SphereCollider>(SphereColliderDef{.radius = 0.5f});
        ball.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
        // Lifts of up to 0.012 between touches: more than a begun pair may have at its start, but
        // not enough to end it. If it ended, the next touch would add a second pair of entries.
        for (float gap : {0.0f, 0.004f, 0.0f, 0.008f, 0.0f, 0.012f, 0.0f, 0.008f}) {
            ball.transform().setPosition(atTheEdge(gap));
            local.advanceFrame(Engine::kFixedStep);
        }
        const Journal began = trigger ? Journal{"Post.enter:Ball", "Ball.enter:Post"}
                                      : Journal{"Post.hit:Ball", "Ball.hit:Post"};
        EXPECT_EQ(j, began) << "one pickup, however the contact wobbles";
        j.clear();
        ball.transform().setPosition(Vec3(0, 3, 0));
        local.advanceFrame(Engine::kFixedStep);
        // Moving far away ends both kinds of pair, but a solid one has no hook for it and stays
        // silent.
        EXPECT_EQ(j, trigger ? (Journal{"Post.exit:Ball", "Ball.exit:Post"}) : Journal{});
    }
}

TEST_F(PhysicsTest, ATriggerPairDriftingPastItsStayDistanceExitsBeforeItCanBeginAgain) {
    // Big shapes keep Bullet's points further out than the stay distance.
    GameObject& zone = box("Zone", Vec3(0), Vec3(20), true);
    // The edge is worked out for a radius of 5 and a half size of 10. The defaults would put the
    // ball inside the zone.
    GameObject& ball = this->ball("Ball", atTheEdge(0, 5, 10), 5);
    kinematic(ball);
    (void)zone;
    // Enters at 0, has exited by 0.06, and enters again on coming back. The journal does not tell
    // whether 0.03 or 0.06 brought the exit, only that it comes once and before the second enter.
    for (float gap : {0.0f, 0.03f, 0.06f, 0.0f}) {
        ball.transform().setPosition(atTheEdge(gap, 5, 10));
        step();
    }
    EXPECT_EQ(journal, (Journal{"Zone.enter:Ball", "Ball.enter:Zone", "Zone.exit:Ball", "Ball.exit:Zone",
                                "Zone.enter:Ball", "Ball.enter:Zone"}));
}

TEST_F(PhysicsTest, APairBeginsOnItsNearestPoint) {
    // A capsule along a ledge's top edge: its far end hovers, then its near end comes down to touch,
    // so the pair holds the far end's old point and the near end's new one.
    box("Ledge", Vec3(0), Vec3(1, 1, 6));
    GameObject& bar = make("Bar", Vec3(0));
    bar.addComponent<CapsuleCollider>(
        CapsuleColliderDef{.radius = 0.5f, .height = 4, .direction = CapsuleAxis::Z});
    kinematic(bar);
    const Vec3 out = glm::normalize(Vec3(1, 1, 0));
    auto pose = [&](float nearGap, float farGap) {
        // Here 0.46 is the half size less the box margin, and 0.54 the capsule's radius plus that
        // margin. The ends at z = -1.5 and 1.5 are the centres of the capsule's caps: half of its
        // height of 4, less the radius.
        const Vec3 farEnd = Vec3(0.46f, 0.46f, -1.5f) + out * (0.54f + farGap);
        const Vec3 nearEnd = Vec3(0.46f, 0.46f, 1.5f) + out * (0.54f + nearGap);
        bar.transform().setPosition((farEnd + nearEnd) * 0.5f);
        bar.transform().setRotation(lookRotation(glm::normalize(nearEnd - farEnd)));
    };
    // Both ends hover, the nearer at 0.012. The wobble test lets a standing pair go on at that
    // gap, but here it is too far for one to begin.
    pose(0.03f, 0.012f);
    step();
    EXPECT_TRUE(journal.empty());
    // The near end now overlaps by 0.001 while the far end stays at 0.012. Judged by the far end's
    // older point, the pair would still not begin.
    pose(-0.001f, 0.012f);
    step();
    EXPECT_EQ(journal, (Journal{"Ledge.hit:Bar", "Bar.hit:Ledge"}));
}

TEST_F(PhysicsTest, ExitsOfAStepAreDeliveredBeforeItsEnters) {
    box("In", Vec3(10, 0, 0), Vec3(2), true);  // made last, so only the kinds decide the order
    GameObject& ball = this->ball("Ball", Vec3(0), 0.5f);
    kinematic(ball);
    box("Out", Vec3(0), Vec3(2), true);
    step();
    journal.clear();
    // A single jump takes the ball out of one trigger and into the other, so both events fall in
    // the same step.
    ball.transform().setPosition(Vec3(10, 0, 0));
    step();
    // Within each pair the object created first hears first.
    EXPECT_EQ(journal, (Journal{"Ball.exit:Out", "Out.exit:Ball", "In.enter:Ball", "Ball.enter:In"}));
}

TEST_F(PhysicsTest, ADisabledComponentHearsNoPhysicsHooksWhileItsSiblingsDo) {
    // The disabled recorders write here, and the enabled ones that the fixture puts on the same
    // objects write to journal. One run thus shows both that the hooks were sent and who did not
    // hear them.
    Journal muted;
    GameObject& zone = box("Zone", Vec3(0), Vec3(2), true);
    zone.addComponent<HookRecorder>(muted)->setEnabled(false);
    GameObject& ball = this->ball("Ball", Vec3(5, 0, 0), 0.5f);
    kinematic(ball);
    ball.addComponent<HookRecorder>(muted)->setEnabled(false);
    box("Wall", Vec3(0, 5, 0), Vec3(1)).addComponent<HookRecorder>(muted)->setEnabled(false);
    step();
    ball.transform().setPosition(Vec3(0));  // into the zone
    step();
    // The ball's top reaches 4.5, just where the wall begins, and its underside at 3.5 is clear of
    // the zone's top at 1.
    ball.transform().setPosition(Vec3(0, 4, 0));  // out of it, against the wall
    step();
    EXPECT_EQ(journal, (Journal{"Zone.enter:Ball", "Ball.enter:Zone", "Zone.exit:Ball", "Ball.exit:Zone",
                                "Ball.hit:Wall", "Wall.hit:Ball"}));
    EXPECT_TRUE(muted.empty());
}

TEST_F(PhysicsTest, AnExitMadeStaleByAnEarlierHookOfTheStepIsDropped) {
    GameObject& first = box("First", Vec3(0), Vec3(2), true);
    GameObject& second = box("Second", Vec3(0), Vec3(2), true);
    GameObject& ball = this->ball("Ball", Vec3(0), 0.5f);
    kinematic(ball);
    step();
    journal.clear();
    // The first exit's hook ends the second zone's pairs silently: its pending exit is stale.
    rec(first).onExit = [&](Collider&) {
        // Switching the trigger flag off and on again ends the standing pairs without an exit
        // hook, in the middle of delivering this step's events.
        Collider& c = *second.getComponent<Collider>();
        c.setTrigger(false);
        c.setTrigger(true);
    };
    // The ball leaves both zones at once, so two exits are waiting when the first hook runs. First
    // was created before Second, and its exit is delivered first.
    ball.transform().setPosition(Vec3(10, 0, 0));
    // The second step would bring out an exit that was merely put off instead of dropped.
    step(2);
    EXPECT_EQ(journal, (Journal{"First.exit:Ball", "Ball.exit:First"}));
}

}  // namespace
}  // namespace ls
