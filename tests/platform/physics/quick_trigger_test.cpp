// Trigger pairs of spheres and boxes are settled by the world's own distance test, and trigger
// spheres riding bodies find their partners without Bullet's broadphase; these scenes run once that
// way and once through Bullet's broadphase and pair algorithms, and must give the same hooks on the
// same steps (and ray hits).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

namespace ls {
namespace {

using Journal = std::vector<std::string>;

class StepRecorder : public Component {
public:
    StepRecorder(Journal& j, const int& step) : j_(j), step_(step) {}
    void onTriggerEnter(Collider& other) override { note("enter", other); }
    void onTriggerExit(Collider& other) override { note("exit", other); }
    void onCollisionEnter(const Collision& c) override { note("hit", *c.collider); }
    std::string_view typeName() const override { return "StepRecorder"; }

private:
    void note(const char* hook, Collider& other) {
        j_.push_back(std::to_string(step_) + " " + name() + "." + hook + ":" + other.name());
    }
    Journal& j_;
    const int& step_;
};

struct Shape {
    bool box;
    Vec3 size;  // a box's size; a sphere's radius in x; a capsule's radius and height in x and y
    bool trigger;
    bool capsule = false;
};

enum class Mount { Body, Follower, Static };

struct PairCase {
    const char* name;
    Shape still, mover;
    Mount mount;         // how the mover is carried: its own body's shape, a trigger riding a body, or static
    Vec3 stillScale{1};  // on the still object's parent
    float turn = 0;      // the still object's turn about y, degrees
    float touchX;        // the mover's x where the two just touch
    bool stillHasBody = false;
    bool stillHasTwoParts = false;  // a second solid box on the still object, far side: a compound
};

// Far, near, touching, a little inside, deep inside, wobbling near the surface, then away.
const float kGaps[] = {2.0f,  0.2f,   0.04f, 0.01f,  0.004f, 0.0f,  -0.1f,  -0.3f, 0.003f,
                       0.02f, 0.045f, 0.06f, 0.004f, 0.049f, 0.07f, -0.05f, 0.5f,  3.0f};

Journal run(const PairCase& c, bool quick) {
    Engine engine;
    PhysicsWorld& world = engine.system<PhysicsWorld>();
    world.setQuickTriggerPairs(quick);
    Journal j;
    int step = 0;
    auto addShape = [&](GameObject& o, const Shape& s) {
        o.addComponent<StepRecorder>(j, step);
        if (s.capsule)
            o.addComponent<CapsuleCollider>(
                CapsuleColliderDef{.radius = s.size.x, .height = s.size.y, .isTrigger = s.trigger});
        else if (s.box)
            o.addComponent<BoxCollider>(BoxColliderDef{.size = s.size, .isTrigger = s.trigger});
        else
            o.addComponent<SphereCollider>(SphereColliderDef{.radius = s.size.x, .isTrigger = s.trigger});
    };
    GameObject& frame = engine.createObject("Frame");
    frame.transform().setLocalScale(c.stillScale);
    GameObject& still = engine.createObject("Still", &frame.transform());
    still.transform().setRotation(eulerDegrees(Vec3(0, c.turn, 0)));
    addShape(still, c.still);
    if (c.stillHasTwoParts)
        still.addComponent<BoxCollider>(BoxColliderDef{.center = Vec3(-3, 0, 0), .size = Vec3(1)});
    if (c.stillHasBody) still.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    GameObject& carrier = engine.createObject("Carrier");
    GameObject& mover = c.mount == Mount::Follower ? engine.createObject("Mover", &carrier.transform())
                                                   : engine.createObject("Mover");
    addShape(mover, c.mover);
    if (c.mount == Mount::Body) mover.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    if (c.mount == Mount::Follower) carrier.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    GameObject& moved = c.mount == Mount::Follower ? carrier : mover;
    for (float gap : kGaps) {
        moved.transform().setPosition(Vec3(c.touchX + gap, 0.1f, 0.05f));
        engine.advanceFrame(Engine::kFixedStep);
        ++step;
    }
    return j;
}

TEST(QuickTriggerPairs, GiveTheSameHooksAsBulletsPairAlgorithms) {
    const Shape metal{true, Vec3(0.4f), true};
    const Shape zone{true, Vec3(20), true};
    const Shape wall{true, Vec3(2, 3, 4), false};
    const Shape ball{false, Vec3(0.5f), false};
    const Shape field{false, Vec3(2.5f), true};
    const Shape bigField{false, Vec3(13), true};
    const PairCase cases[] = {
        {"small trigger box, ball body", metal, ball, Mount::Body, Vec3(1), 0, 0.7f},
        {"big trigger box, ball body", zone, ball, Mount::Body, Vec3(1), 0, 10.5f},
        {"trigger box, sensor riding a body", metal, field, Mount::Follower, Vec3(1), 0, 2.7f},
        {"trigger box, big sensor", metal, bigField, Mount::Follower, Vec3(1), 0, 13.2f},
        {"solid wall, sensor riding a body", wall, field, Mount::Follower, Vec3(1), 0, 3.5f},
        {"trigger ball, ball body", {false, Vec3(1), true}, ball, Mount::Body, Vec3(1), 0, 1.5f},
        {"solid ball, sensor", {false, Vec3(0.8f), false}, field, Mount::Follower, Vec3(1), 0, 3.3f},
        {"sensor against sensor", {false, Vec3(1), true}, field, Mount::Follower, Vec3(1), 0, 3.5f},
        {"scaled trigger box", metal, ball, Mount::Body, Vec3(3, 2, 1.5f), 0, 1.1f},
        {"scaled trigger ball", {false, Vec3(1), true}, ball, Mount::Body, Vec3(2), 0, 2.5f},
        {"turned trigger box", wall, field, Mount::Follower, Vec3(1), 90, 4.5f},
        {"trigger box on a body, static ball",
         metal,
         {false, Vec3(0.5f), false},
         Mount::Static,
         Vec3(1),
         0,
         0.7f,
         true},
        {"ball body, sensor", ball, field, Mount::Follower, Vec3(1), 0, 3.0f, true},
        {"sensor riding a body, sensor",
         {false, Vec3(1), true},
         field,
         Mount::Follower,
         Vec3(1),
         0,
         3.5f,
         true},
        {"two-part body, sensor", wall, field, Mount::Follower, Vec3(1), 0, 3.5f, true, true},
        {"capsule, sensor", {false, Vec3(0.5f, 3, 0), false, true}, field, Mount::Follower, Vec3(1), 0, 3.0f},
        {"capsule body, sensor",
         {false, Vec3(0.5f, 3, 0), false, true},
         field,
         Mount::Follower,
         Vec3(1),
         0,
         3.0f,
         true},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Journal quick = run(c, true);
        EXPECT_FALSE(quick.empty()) << "the pair must meet";
        EXPECT_EQ(quick, run(c, false));
    }
}

// A trigger sphere riding a kinematic carrier, static trigger boxes to put around it, and a list of
// changes played one step each; the journal notes each hook with its step.
struct SensorScene {
    Engine engine;
    PhysicsWorld& world = engine.system<PhysicsWorld>();
    Journal journal;
    int step = 0;
    GameObject& carrier;
    SphereCollider* sensor = nullptr;

    SensorScene(bool quick, float radius, Vec3 at) : carrier(engine.createObject("Carrier")) {
        world.setQuickTriggerPairs(quick);
        carrier.transform().setPosition(at);
        carrier.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
        GameObject& s = engine.createObject("Sensor", &carrier.transform());
        s.addComponent<StepRecorder>(journal, step);
        sensor = s.addComponent<SphereCollider>(SphereColliderDef{.radius = radius, .isTrigger = true});
    }
    GameObject& metal(const char* name, Vec3 at, Vec3 size = Vec3(0.4f)) {
        GameObject& o = engine.createObject(name);
        o.transform().setPosition(at);
        o.addComponent<BoxCollider>(BoxColliderDef{.size = size, .isTrigger = true});
        return o;
    }
    template <std::size_t N>
    Journal play(const std::function<void()> (&changes)[N]) {
        for (const auto& change : changes) {
            change();
            engine.advanceFrame(Engine::kFixedStep);
            ++step;
        }
        return journal;
    }
};

// A sensor riding a still body keeps what lies around it between steps; static metal that the game
// moves, switches, adds, takes away or puts on another layer there must still be seen as it changes.
TEST(QuickTriggerPairs, StaticMetalChangingAroundAStillSensorIsSeenAsThroughTheBroadphase) {
    auto run = [](bool quick) {
        SensorScene s(quick, 5, Vec3(0));
        GameObject& a = s.metal("A", Vec3(7, 0, 0));
        GameObject& b = s.metal("B", Vec3(0, 0, 3));
        GameObject* c = nullptr;
        const std::function<void()> changes[] = {
            [] {},
            [&] { a.transform().setPosition(Vec3(4, 0, 0)); },      // into the sphere
            [&] { a.transform().setPosition(Vec3(5.3f, 0, 0)); },   // just out
            [&] { a.transform().setPosition(Vec3(5.15f, 0, 0)); },  // touching again
            [&] { b.getComponent<BoxCollider>()->setEnabled(false); },
            [&] { b.getComponent<BoxCollider>()->setEnabled(true); },
            [&] { c = &s.metal("C", Vec3(0, 2, 0)); },
            [&] { s.engine.destroy(c); },
            [&] {
                b.setLayer(4);
                s.world.ignoreLayerCollision(0, 4);
            },
            [&] { s.world.ignoreLayerCollision(0, 4, false); },
            [&] { a.transform().setPosition(Vec3(9.6f, 0, 0)); },
            [&] { s.sensor->setRadius(9.5f); },
            [&] { a.transform().setLocalScale(Vec3(0.2f)); },
            [&] { a.transform().setLocalScale(Vec3(1)); },
            [&] { s.sensor->setRadius(5); },
            // D grows and shrinks beside the sensor and goes; the sensor then comes near where it was.
            [&] { c = &s.metal("D", Vec3(7.5f, 0, 0)); },
            [&] { c->transform().setLocalScale(Vec3(10)); },
            [&] { c->transform().setLocalScale(Vec3(1)); },
            [&] { s.carrier.transform().setPosition(Vec3(1.1f, 0, 0)); },
            [&] { c->getComponent<BoxCollider>()->setEnabled(false); },
            [&] { s.carrier.transform().setPosition(Vec3(2.08f, 0, 0)); },  // near where D was
            [] {},
        };
        return s.play(changes);
    };
    const Journal quick = run(true);
    EXPECT_EQ(quick,
              (Journal{"0 Sensor.enter:B", "1 Sensor.enter:A", "2 Sensor.exit:A", "3 Sensor.enter:A",
                       "5 Sensor.enter:B", "6 Sensor.enter:C", "9 Sensor.enter:B", "10 Sensor.exit:A",
                       "11 Sensor.enter:A", "12 Sensor.exit:A", "13 Sensor.enter:A", "14 Sensor.exit:A"}));
    EXPECT_EQ(quick, run(false));
}

// The sensor finds static metal by where it lies: metal moved within the sphere across a few metres,
// a floor far larger than the sensor, and metal far out of the arena must all be found again.
TEST(QuickTriggerPairs, StaticMetalMovedAcrossTheArenaIsFoundWhereItLies) {
    auto run = [](bool quick) {
        SensorScene s(quick, 3, Vec3(2, 0, 0));
        GameObject& edge = s.metal("Edge", Vec3(3.8f, 0, 0));
        s.metal("Floor", Vec3(0, -5, 0), Vec3(200, 0.2f, 200));
        GameObject& far = s.metal("Far", Vec3(700, 0, 0));
        GameObject& carrier = s.carrier;
        auto put = [](GameObject& o, Vec3 at) { return [&o, at] { o.transform().setPosition(at); }; };
        const std::function<void()> changes[] = {
            [] {},
            put(edge, Vec3(4.3f, 0, 0.5f)),  // still inside
            put(carrier, Vec3(2, 0, 20)),
            put(carrier, Vec3(2, 0, 0)),
            put(edge, Vec3(3.6f, 0, -0.5f)),  // still inside
            put(carrier, Vec3(2, -3, 0)),
            put(carrier, Vec3(2, 0, 0)),
            put(carrier, Vec3(700, 0, 2)),
            put(far, Vec3(-700, 0, 0)),
            put(carrier, Vec3(-700, 0, 2)),
            put(far, Vec3(-700, 0, 600)),
            put(carrier, Vec3(-700, 0, 598)),
            [] {},
        };
        return s.play(changes);
    };
    const Journal quick = run(true);
    EXPECT_EQ(quick,
              (Journal{"0 Sensor.enter:Edge", "2 Sensor.exit:Edge", "3 Sensor.enter:Edge",
                       "5 Sensor.exit:Edge", "5 Sensor.enter:Floor", "6 Sensor.exit:Floor",
                       "6 Sensor.enter:Edge", "7 Sensor.exit:Edge", "7 Sensor.enter:Far", "8 Sensor.exit:Far",
                       "9 Sensor.enter:Far", "10 Sensor.exit:Far", "11 Sensor.enter:Far"}));
    EXPECT_EQ(quick, run(false));
}

// Rays find a sensor riding a body where Bullet's broadphase would have found it, and pass it by
// where they should.
TEST(QuickTriggerPairs, RaysMeetASensorRidingABodyAsThroughTheBroadphase) {
    struct Ray {
        const char* name;
        Vec3 from;
        std::uint32_t mask;
        bool triggers;
        const char* expected;
        float distance;
    };
    const Ray rays[] = {
        {"through the sensor", Vec3(0, 0, -10), LayerMask::kAll, true, "Sensor", 8.5f},
        {"triggers skipped", Vec3(0, 0, -10), LayerMask::kAll, false, "Wall", 14.5f},
        {"sensor's layer masked out", Vec3(0, 0, -10), LayerMask::kAll & ~LayerMask::bit(5), true, "Wall",
         14.5f},
        {"starting inside the sensor", Vec3(0, 0.5f, 0), LayerMask::kAll, true, "Wall", 4.5f},
        {"passing beside it", Vec3(2.2f, 0, -10), LayerMask::kAll, true, "Wall", 14.5f},
        {"grazing its side", Vec3(1.9f, 0, -10), LayerMask::kAll, true, "Sensor", 0},
    };
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick" : "Bullet's");
        Engine engine;
        PhysicsWorld& world = engine.system<PhysicsWorld>();
        world.setQuickTriggerPairs(quick);
        GameObject& wall = engine.createObject("Wall");
        wall.transform().setPosition(Vec3(0, 0, 5));
        wall.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(10, 10, 1)});
        GameObject& carrier = engine.createObject("Carrier");
        carrier.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
        GameObject& sensor = engine.createObject("Sensor", &carrier.transform());
        sensor.setLayer(5);
        sensor.addComponent<SphereCollider>(SphereColliderDef{.radius = 2, .isTrigger = true});
        engine.advanceFrame(Engine::kFixedStep);
        carrier.transform().setPosition(Vec3(0, 0, 0.5f));  // seen by rays before the next step
        for (const Ray& r : rays) {
            SCOPED_TRACE(r.name);
            auto hit = world.raycast(r.from, Vec3(0, 0, 1), 30, r.mask, r.triggers);
            ASSERT_TRUE(hit);
            EXPECT_EQ(hit->gameObject()->name(), r.expected);
            const float d = r.distance > 0 ? r.distance : 10.5f - std::sqrt(4 - 1.9f * 1.9f);
            EXPECT_NEAR(hit->distance, d, 1e-3f);
        }
    }
}

// Enough pairs beginning in one step to take the large-list sort of the step's points.
TEST(QuickTriggerPairs, ManyEntersInOneStepComeInTheOrderTheCollidersJoined) {
    Engine engine;
    Journal j;
    int step = 0;
    Journal expected;
    constexpr int kSide = 11;  // 11^3 = 1331 boxes inside the ball
    for (int x = 0; x < kSide; ++x)
        for (int y = 0; y < kSide; ++y)
            for (int z = 0; z < kSide; ++z) {
                // Built in a scrambled order of places, so the order joined is not the order in space.
                const Vec3 at(((x * 7) % kSide - 5) * 0.3f, ((y * 5) % kSide - 5) * 0.3f,
                              ((z * 3) % kSide - 5) * 0.3f);
                GameObject& box = engine.createObject("Box" + std::to_string(expected.size()));
                box.transform().setPosition(at);
                box.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(0.1f), .isTrigger = true});
                expected.push_back("0 Ball.enter:" + box.name());
            }
    GameObject& ball = engine.createObject("Ball");
    ball.addComponent<StepRecorder>(j, step);
    ball.addComponent<SphereCollider>(SphereColliderDef{.radius = 4});
    ball.addComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
    engine.advanceFrame(Engine::kFixedStep);
    EXPECT_EQ(j, expected);
}

TEST(QuickTriggerPairs, APairAsleepOnBothSidesStands) {
    for (bool quick : {true, false}) {
        SCOPED_TRACE(quick ? "quick" : "Bullet's");
        Engine engine;
        engine.system<PhysicsWorld>().setQuickTriggerPairs(quick);
        Journal j;
        int step = 0;
        GameObject& zone = engine.createObject("Zone");
        zone.addComponent<StepRecorder>(j, step);
        zone.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(4), .isTrigger = true});
        GameObject& ball = engine.createObject("Ball");
        ball.transform().setPosition(Vec3(0.5f, 0, 0));
        ball.addComponent<StepRecorder>(j, step);
        ball.addComponent<SphereCollider>(SphereColliderDef{.radius = 0.5f});
        Rigidbody& body = *ball.addComponent<Rigidbody>(RigidbodyDef{.useGravity = false});
        for (; step < 300; ++step) engine.advanceFrame(Engine::kFixedStep);
        ASSERT_TRUE(body.isSleeping());
        EXPECT_EQ(j, (Journal{"0 Zone.enter:Ball", "0 Ball.enter:Zone"}));
    }
}

}  // namespace
}  // namespace ls
