// The sensor pass on its own: what a trigger meets where Bullet no longer looks. Each scene is a
// few colliders moved a step at a time; the journal notes each hook with its step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

namespace ls {
namespace {

using Journal = std::vector<std::string>;

class StepJournal : public Component {
public:
    StepJournal(Journal& j, const int& step) : j_(j), step_(step) {}
    void onTriggerEnter(Collider& other) override { note("enter", other); }
    void onTriggerExit(Collider& other) override { note("exit", other); }
    void onCollisionEnter(const Collision& c) override { note("hit", *c.collider); }
    std::string_view typeName() const override { return "StepJournal"; }

private:
    void note(const char* hook, Collider& other) {
        j_.push_back(std::to_string(step_) + " " + name() + "." + hook + ":" + other.name());
    }
    Journal& j_;
    const int& step_;
};

struct Scene {
    Engine engine;
    PhysicsWorld& world = engine.system<PhysicsWorld>();
    Journal journal;
    int step = 0;

    GameObject& object(const char* name, Vec3 at, Transform* parent = nullptr) {
        GameObject& o = engine.createObject(name, parent);
        o.transform().setPosition(at);
        o.addComponent<StepJournal>(journal, step);
        return o;
    }
    GameObject& carrier(const char* name, Vec3 at) {
        GameObject& o = object(name, at);
        o.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
        return o;
    }
    void sphere(GameObject& o, float radius, bool trigger) {
        o.addComponent<SphereCollider>(SphereColliderDef{.radius = radius, .isTrigger = trigger});
    }
    void box(GameObject& o, Vec3 size, bool trigger) {
        o.addComponent<BoxCollider>(BoxColliderDef{.size = size, .isTrigger = trigger});
    }
    void advance(int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            engine.advanceFrame(Engine::kFixedStep);
            ++step;
        }
    }
    // Puts `o` at each x in turn, a step at each.
    void walk(GameObject& o, std::initializer_list<float> xs) {
        for (float x : xs) {
            Vec3 p = o.transform().position();
            p.x = x;
            o.transform().setPosition(p);
            advance();
        }
    }
};

// A sensor sphere (radius 2.5) and a 4 m box whose face is at x = 2: gaps of 0.5, 0.003 (begins),
// 0.03 and 0.045 (past the begin distance, within the stay distance: holds) and 0.08 (ends).
TEST(SensorPass, ASphereAndABoxHoldTheirPairOutToTheStayDistance) {
    enum class Mount { SensorOnABody, BallBody, BoxOnABody };
    struct Case {
        const char* name;
        Mount mount;
        bool boxTrigger;
    };
    const Case cases[] = {
        {"sensor on a body, static trigger box", Mount::SensorOnABody, true},
        {"sensor on a body, static solid box", Mount::SensorOnABody, false},
        {"solid ball body, static trigger box", Mount::BallBody, true},
        {"sensor on a body, trigger box on another body", Mount::BoxOnABody, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        GameObject& mover = s.carrier("Mover", Vec3(10, 0, 0));
        if (c.mount == Mount::BallBody) {
            s.sphere(mover, 2.5f, false);
        } else {
            GameObject& sensor = s.object("Sensor", Vec3(10, 0, 0), &mover.transform());
            s.sphere(sensor, 2.5f, true);
        }
        GameObject& block =
            c.mount == Mount::BoxOnABody ? s.carrier("Block", Vec3(0)) : s.object("Block", Vec3(0));
        s.box(block, Vec3(4), c.boxTrigger);
        const float touch = 2 + 2.5f;
        s.walk(mover, {touch + 0.5f, touch + 0.003f, touch + 0.03f, touch + 0.045f, touch + 0.08f});
        const std::string sensor = c.mount == Mount::BallBody ? "Mover" : "Sensor";
        const Journal want = {"1 " + sensor + ".enter:Block", "1 Block.enter:" + sensor,
                              "4 " + sensor + ".exit:Block", "4 Block.exit:" + sensor};
        EXPECT_EQ(s.journal, want);
    }
}

// Small shapes hold their pairs only out to Bullet's breaking threshold, which grows with their
// size: a sensor scaled up holds out as far as one made at that size. A 1 m box with its face at
// x = 0.5, a sensor of radius 0.4 (0.1 scaled four times): gaps of 0.003 (begins), 0.01 (within
// the 0.4 sphere's threshold, past the 0.1 one's: holds) and 0.02 (ends).
TEST(SensorPass, ASensorScaledUpHoldsItsPairsAsOneMadeAtThatSize) {
    auto play = [](bool scaled) {
        Scene s;
        GameObject& mover = s.carrier("Mover", Vec3(10, 0, 0));
        GameObject& sensor = s.object("Sensor", Vec3(10, 0, 0), &mover.transform());
        s.sphere(sensor, scaled ? 0.1f : 0.4f, true);
        GameObject& block = s.object("Block", Vec3(0));
        s.box(block, Vec3(1), false);
        s.advance();
        // Met once at its first size, far off, so the world has worked out that size's threshold.
        s.walk(mover, {0.5f + 0.1f + 0.5f, 10});
        if (scaled) sensor.transform().setLocalScale(Vec3(4));
        const float touch = 0.5f + 0.4f;
        s.walk(mover, {touch + 0.003f, touch + 0.01f, touch + 0.02f});
        return s.journal;
    };
    const Journal made = play(false);
    EXPECT_EQ(play(true), made);
    const Journal want = {"3 Sensor.enter:Block", "3 Block.enter:Sensor", "5 Sensor.exit:Block",
                          "5 Block.exit:Sensor"};
    EXPECT_EQ(made, want);
}

// Sensors riding bodies meet each other, other bodies' solid parts, and never their own body.
TEST(SensorPass, SensorsOnBodiesMeetOtherBodiesButNeverTheirOwn) {
    Scene s;
    GameObject& a = s.carrier("A", Vec3(0));
    s.sphere(a, 0.5f, false);
    s.sphere(a, 3, true);  // the magnet's pull: its own solid sphere lies inside it
    GameObject& b = s.carrier("B", Vec3(20, 0, 0));
    s.box(b, Vec3(1), false);
    GameObject& bs = s.object("BSensor", Vec3(20, 0, 0), &b.transform());
    s.sphere(bs, 1, true);
    s.advance();
    EXPECT_TRUE(s.journal.empty()) << "a body's own parts are no pair";
    // A's pull (3) meets B's sensor (1) at 4 apart, B's box (half 0.5) at 3.5.
    s.walk(b, {3.9f, 3.4f, 20});
    const Journal want = {"1 A.enter:BSensor", "1 BSensor.enter:A", "2 A.enter:B",      "2 B.enter:A",
                          "3 A.exit:B",        "3 B.exit:A",        "3 A.exit:BSensor", "3 BSensor.exit:A"};
    EXPECT_EQ(s.journal, want);
}

// Layers kept apart never meet, whichever side is the trigger and whichever moves.
TEST(SensorPass, LayersKeptApartNeverMeetEitherWay) {
    struct Case {
        const char* name;
        bool moverTrigger, staticTrigger;
        int moverLayer, staticLayer;
    };
    const Case cases[] = {
        {"trigger mover, solid static", true, false, 3, 4},
        {"solid mover, trigger static", false, true, 3, 4},
        {"trigger mover, solid static, layers swapped", true, false, 4, 3},
        {"trigger mover, trigger static", true, true, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.world.ignoreLayerCollision(3, 4);
        GameObject& mover = s.carrier("Mover", Vec3(10, 0, 0));
        mover.setLayer(c.moverLayer);
        s.sphere(mover, 1, c.moverTrigger);
        GameObject& still = s.object("Still", Vec3(0));
        still.setLayer(c.staticLayer);
        s.box(still, Vec3(1), c.staticTrigger);
        s.walk(mover, {0.5f, 0, 10});
        EXPECT_TRUE(s.journal.empty());
        // Allowed again, the same walk meets.
        s.world.ignoreLayerCollision(3, 4, false);
        s.walk(mover, {0.5f, 10});
        EXPECT_EQ(s.journal.size(), 4u);
    }
}

// Statics made after a sensor gathered its neighbours, inside its cache and far away, are met.
TEST(SensorPass, StaticsMadeLaterAreMetNearAndFar) {
    Scene s;
    GameObject& carrier = s.carrier("Carrier", Vec3(0));
    GameObject& sensor = s.object("Sensor", Vec3(0), &carrier.transform());
    s.sphere(sensor, 2, true);
    s.advance(2);
    GameObject& near = s.object("Near", Vec3(1, 0, 0));
    s.box(near, Vec3(0.4f), true);
    GameObject& far = s.object("Far", Vec3(300, 0, 40));
    s.box(far, Vec3(0.4f), true);
    s.advance();
    carrier.transform().setPosition(Vec3(300, 0, 41));
    s.advance();
    const Journal want = {"2 Sensor.enter:Near", "2 Near.enter:Sensor", "3 Sensor.exit:Near",
                          "3 Near.exit:Sensor",  "3 Sensor.enter:Far",  "3 Far.enter:Sensor"};
    EXPECT_EQ(s.journal, want);
}

// A static moved into a sensor's reach is met in whichever grid cell it lands, once, as Bullet's
// broadphase would have met it: a sensor within one cell, one over the corner of four, and one
// spanning so many cells that it is kept apart from them.
TEST(SensorPass, StaticsMovedIntoASensorAreMetInWhicheverCellTheyLand) {
    for (const float radius : {2.0f, 6.0f, 40.0f}) {
        SCOPED_TRACE(radius);
        auto run = [radius](bool quick) {
            Scene s;
            s.world.setQuickTriggerPairs(quick);
            const Vec3 centre = radius == 2 ? Vec3(4, 0, 4) : Vec3(8, 0, 8);  // a cell's corner: 8 m
            GameObject& carrier = s.carrier("Carrier", centre);
            GameObject& sensor = s.object("Sensor", centre, &carrier.transform());
            s.sphere(sensor, radius, true);
            GameObject& metal = s.object("Metal", Vec3(300, 0, 300));
            s.box(metal, Vec3(0.4f), false);
            s.advance(2);
            const float d = radius * 0.5f;
            const Vec3 far(300, 0, 300);
            for (const Vec3 at : {Vec3(d, 0, d), far, Vec3(-d, 0, -d), Vec3(d, 0, -d), Vec3(-d, 0, d), far}) {
                metal.transform().setPosition(at == far ? far : centre + at);
                s.advance();
            }
            return s.journal;
        };
        const Journal quick = run(true);
        EXPECT_EQ(quick, (Journal{"2 Sensor.enter:Metal", "2 Metal.enter:Sensor", "3 Sensor.exit:Metal",
                                  "3 Metal.exit:Sensor", "4 Sensor.enter:Metal", "4 Metal.enter:Sensor",
                                  "7 Sensor.exit:Metal", "7 Metal.exit:Sensor"}));
        EXPECT_EQ(quick, run(false));
    }
}

// Colliders come and go all match (metal respawns): the records of destroyed ones serve those made
// after them, which meet only what they touch themselves, as through Bullet's broadphase.
TEST(SensorPass, CollidersMadeAfterOthersWereDestroyedStartAfresh) {
    auto run = [](bool quick) {
        Scene s;
        s.world.setQuickTriggerPairs(quick);
        GameObject* carrier = &s.carrier("Carrier", Vec3(0));
        s.sphere(s.object("Old", Vec3(0), &carrier->transform()), 2, true);
        GameObject* metal = &s.object("Metal", Vec3(1, 0, 0));
        s.box(*metal, Vec3(0.4f), false);
        s.advance(2);
        s.engine.destroy(carrier);
        s.engine.destroy(metal);
        s.advance();
        carrier = &s.carrier("Carrier", Vec3(50, 0, 0));
        GameObject& fresh = s.object("Fresh", Vec3(50, 0, 0), &carrier->transform());
        s.sphere(fresh, 2, true);
        s.box(s.object("Respawned", Vec3(1, 0, 0)), Vec3(0.4f), false);
        s.box(s.object("Far", Vec3(51, 0, 0)), Vec3(0.4f), false);
        s.advance(2);
        carrier->transform().setPosition(Vec3(0));
        s.advance(2);
        return s.journal;
    };
    const Journal quick = run(true);
    EXPECT_EQ(quick, (Journal{"0 Old.enter:Metal", "0 Metal.enter:Old", "3 Fresh.enter:Far",
                              "3 Far.enter:Fresh", "5 Fresh.exit:Far", "5 Far.exit:Fresh",
                              "5 Fresh.enter:Respawned", "5 Respawned.enter:Fresh"}));
    EXPECT_EQ(quick, run(false));
}

// A ray through the world as the last step left it sees nothing the game moved since, and casting
// it between frames changes nothing a match could tell.
TEST(SensorPass, ARayAsSteppedChangesNothing) {
    auto run = [](bool rays) {
        Scene s;
        GameObject& ground = s.object("Ground", Vec3(0, -0.5f, 0));
        s.box(ground, Vec3(40, 1, 40), false);
        GameObject& ball = s.object("Ball", Vec3(0, 3, 0));
        s.sphere(ball, 0.5f, false);
        ball.addComponent<Rigidbody>(RigidbodyDef{.velocity = Vec3(2, 0, 1)});
        GameObject& metal = s.object("Metal", Vec3(2, 0.2f, 1));
        s.box(metal, Vec3(0.4f), true);
        for (int i = 0; i < 60; ++i) {
            if (i == 20) metal.transform().setPosition(Vec3(-3, 0.2f, 0));
            if (rays)
                for (float x : {-3.0f, 0.0f, 2.0f})
                    (void)s.world.raycastAsStepped(Vec3(x, 5, 0), Vec3(0, -1, 0), 10);
            s.advance();
        }
        return std::pair{s.journal, ball.transform().position()};
    };
    EXPECT_EQ(run(true), run(false));

    Scene s;
    GameObject& metal = s.object("Metal", Vec3(0));
    s.box(metal, Vec3(1), true);
    auto hitAt = [&](float x) {
        auto hit = s.world.raycastAsStepped(Vec3(x, 5, 0), Vec3(0, -1, 0), 10);
        return hit && hit->gameObject() == &metal;
    };
    EXPECT_TRUE(hitAt(0)) << "a collider that joined since the last step is met by its box";
    s.advance();
    metal.transform().setPosition(Vec3(5, 0, 0));
    EXPECT_TRUE(hitAt(0) && !hitAt(5)) << "where the last step left it";
    s.advance();
    EXPECT_TRUE(hitAt(5) && !hitAt(0));
}

}  // namespace
}  // namespace ls
