// The layer collision matrix, and bodies whose only collider is their shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

namespace ls {
namespace {

using Journal = std::vector<std::string>;

// Writes each hook it hears to a journal as "Self.hook:Other". Tests compare whole journals, so a
// missing, extra or reordered hook fails them. A solid pair is noted only when it begins.
class Recorder : public Component {
public:
    explicit Recorder(Journal& j) : j_(j) {}
    void onTriggerEnter(Collider& other) override { note("enter", other); }
    void onTriggerExit(Collider& other) override { note("exit", other); }
    void onCollisionEnter(const Collision& c) override {
        note("hit", *c.collider);
        last = c;
    }
    std::string_view typeName() const override { return "Recorder"; }
    // Replaced at each hit, so it holds the latest one for a test to read after the step.
    Collision last;

private:
    void note(const char* hook, Collider& other) { j_.push_back(name() + "." + hook + ":" + other.name()); }
    Journal& j_;
};

constexpr int kA = 8, kB = 9, kC = 10, kD = 11;

class LayerMatrixTest : public ::testing::Test {
protected:
    GameObject& make(const std::string& name, Vec3 at, int layer, Transform* parent = nullptr) {
        GameObject& o = engine.createObject(name, parent);
        o.transform().setPosition(at);
        o.setLayer(layer);
        o.addComponent<Recorder>(journal);
        return o;
    }
    GameObject& box(const std::string& name, Vec3 at, Vec3 size, int layer, bool trigger = false) {
        GameObject& o = make(name, at, layer);
        o.addComponent<BoxCollider>(BoxColliderDef{.size = size, .isTrigger = trigger});
        return o;
    }
    // Each frame lasts exactly one fixed step, so n counts physics steps.
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine.advanceFrame(Engine::kFixedStep);
    }
    Engine engine;
    // Initialised from engine, so it must stay declared below it.
    PhysicsWorld& world = engine.system<PhysicsWorld>();
    Journal journal;
};

TEST_F(LayerMatrixTest, MatrixIsSymmetricAndIgnoresLayersOutOfRange) {
    EXPECT_FALSE(world.getIgnoreLayerCollision(kA, kB));
    EXPECT_EQ(world.layerCollisionMask(kA), LayerMask::kAll);
    world.ignoreLayerCollision(kB, kA);
    EXPECT_TRUE(world.getIgnoreLayerCollision(kA, kB));
    EXPECT_TRUE(world.getIgnoreLayerCollision(kB, kA));
    EXPECT_EQ(world.layerCollisionMask(kA), LayerMask::kAll & ~LayerMask::bit(kB));
    // A layer can be set to ignore itself, which the test with two triggers on one layer relies
    // on.
    world.ignoreLayerCollision(kA, kA);
    EXPECT_TRUE(world.getIgnoreLayerCollision(kA, kA));
    world.ignoreLayerCollision(kA, kB, false);
    EXPECT_FALSE(world.getIgnoreLayerCollision(kA, kB));
    // Layers run from 0 to 31, so -1 and 32 are the nearest values outside. Setting them does
    // nothing, asking about them gives false, and the mask of such a layer is empty.
    world.ignoreLayerCollision(-1, kA);
    world.ignoreLayerCollision(kA, 32);
    EXPECT_FALSE(world.getIgnoreLayerCollision(-1, kA));
    EXPECT_EQ(world.layerCollisionMask(40), 0u);
}

// Each kind of pair, kept apart by the matrix, never reaches a hook; the same pair on layers the
// matrix allows does.
struct PairCase {
    const char* name;
    bool trigger;  // the static side is a trigger
    bool dynamic;  // the moving side falls under gravity instead of being carried
};

class LayerPairTest : public LayerMatrixTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(LayerPairTest, ExcludedPairNeverReachesAHookAndAnAllowedOneDoes) {
    const PairCase& c = GetParam();
    world.ignoreLayerCollision(kA, kB);
    // Floor spans x from -5 to 5 and so lies under Met as well as Kept. Pad, with its top at the
    // same height, is the one thing Met may touch.
    box("Floor", Vec3(0, -0.5f, 0), Vec3(10, 1, 10), kA, c.trigger);
    box("Pad", Vec3(3, -0.5f, 0), Vec3(2, 1, 2), kC, c.trigger);
    auto drop = [&](const char* name, float x) -> GameObject& {
        // A carried ball starts at 0.2, already 0.3 deep in the floor. A falling one starts with
        // its underside 0.5 above it and arrives after about 16 of the 40 steps.
        GameObject& o = make(name, Vec3(x, c.dynamic ? 1.0f : 0.2f, 0), kB);
        o.addComponent<SphereCollider>(SphereColliderDef{.radius = 0.5f});
        o.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = !c.dynamic});
        return o;
    };
    GameObject& kept = drop("Kept", 0);
    drop("Met", 3);
    step(40);
    EXPECT_EQ(journal, c.trigger ? (Journal{"Pad.enter:Met", "Met.enter:Pad"})
                                 : (Journal{"Pad.hit:Met", "Met.hit:Pad"}));
    // The excluded pairs are not merely silent: the world does not count them at all.
    EXPECT_EQ(world.pairCount(), 1u);
    if (c.dynamic && !c.trigger) {
        // In 0.8 s a free fall covers about 3.1 m, from 1 down to about -2.1, well past this
        // bound.
        EXPECT_LT(kept.transform().position().y, -1.0f) << "fell through the floor";
    }
}

// A ball falling through a trigger Pad would leave it again within the 40 steps and add exits,
// which the expected journal has no place for.
INSTANTIATE_TEST_SUITE_P(LayerPairs, LayerPairTest,
                         ::testing::Values(PairCase{"SolidCarried", false, false},
                                           PairCase{"SolidFalling", false, true},
                                           PairCase{"TriggerCarried", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sensor and Other overlap deeply, their centres 1 apart with radii of 2. Metal, on an allowed
// layer, touches both and shows that two triggers do meet when the matrix lets them.
TEST_F(LayerMatrixTest, TwoTriggersOnExcludedLayersNeverMeet) {
    world.ignoreLayerCollision(kC, kC);
    GameObject& sensor = make("Sensor", Vec3(0), kC);
    sensor.addComponent<SphereCollider>(SphereColliderDef{.radius = 2, .isTrigger = true});
    sensor.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    GameObject& other = make("Other", Vec3(1, 0, 0), kC);
    other.addComponent<SphereCollider>(SphereColliderDef{.radius = 2, .isTrigger = true});
    other.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    box("Metal", Vec3(0, 0, 1), Vec3(0.5f), kA, true);
    step(3);
    EXPECT_EQ(journal, (Journal{"Sensor.enter:Metal", "Metal.enter:Sensor", "Other.enter:Metal",
                                "Metal.enter:Other"}));
}

TEST_F(LayerMatrixTest, PartOfABodyOnAnExcludedLayerIsLeftOutAndTheOtherPartStillLands) {
    // Given in the opposite order to the floor and arm of the usual case, since the matrix is
    // symmetric.
    world.ignoreLayerCollision(kB, kA);
    box("Floor", Vec3(0, -0.5f, 0), Vec3(20, 1, 20), kA);
    GameObject& cart = box("Cart", Vec3(0, 3, 0), Vec3(1), kC);
    cart.addComponent<Rigidbody>();
    // The arm's underside starts at 1.5 and the cart's at 2.5, so an arm that still collided would
    // land first and keep the cart from coming down to 0.5.
    GameObject& arm = box("Arm", Vec3(2, 2, 0), Vec3(1), kB);  // hangs a metre below the cart
    arm.transform().setParent(&cart.transform());
    step(100);
    EXPECT_EQ(journal, (Journal{"Floor.hit:Cart", "Cart.hit:Floor"})) << "the arm never touched";
    EXPECT_NEAR(cart.transform().position().y, 0.5f, 0.05f) << "resting on the cart, the arm in the floor";
}

// Changing the matrix or an object's layer while a pair stands ends it silently; allowing it again
// begins it afresh.
enum class Change { Matrix, ObjectLayer };

class LayerChangeTest : public LayerMatrixTest, public ::testing::WithParamInterface<Change> {};

TEST_P(LayerChangeTest, StandingPairEndsSilentlyAndBeginsAgainWhenAllowed) {
    // Two pairs stand on the car: the zone, which the test takes away and gives back, and the
    // wall, which must go on undisturbed throughout.
    GameObject& zone = box("Zone", Vec3(0), Vec3(4), kA, true);
    GameObject& car = box("Car", Vec3(0), Vec3(1), kB);
    car.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    // Wall begins at x = 0.4 and the car ends at 0.5. The car is kinematic, so the overlap is not
    // pushed apart and the pair lasts.
    box("Wall", Vec3(0.9f, 0, 0), Vec3(1), kC);
    step();
    ASSERT_EQ(journal, (Journal{"Zone.enter:Car", "Car.enter:Zone", "Car.hit:Wall", "Wall.hit:Car"}));
    journal.clear();
    const bool byMatrix = GetParam() == Change::Matrix;
    // Prepares an excluded layer for the zone to move to. From here on the matrix stays as it is
    // and only the zone's layer changes.
    if (!byMatrix) world.ignoreLayerCollision(kD, kB);
    auto apart = [&](bool on) {
        if (byMatrix)
            world.ignoreLayerCollision(kA, kB, on);
        else
            zone.setLayer(on ? kD : kA);
    };
    apart(true);
    step(3);
    EXPECT_TRUE(journal.empty()) << "no exit hook, and the car and the wall still touch";
    EXPECT_EQ(world.pairCount(), 1u);
    apart(false);
    step();
    // The zone's pair begins anew with both enters, while the wall's, which never ended, does not
    // report a second hit.
    EXPECT_EQ(journal, (Journal{"Zone.enter:Car", "Car.enter:Zone"}));
    EXPECT_EQ(world.pairCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(LayerChanges, LayerChangeTest,
                         ::testing::Values(Change::Matrix, Change::ObjectLayer), [](const auto& info) {
                             return info.param == Change::Matrix ? "Matrix" : "ObjectLayer";
                         });

// A body whose one collider sits at its origin uses that shape directly; one whose collider is off
// centre keeps a compound. Both must fall, land, report and cast alike.
TEST(SingleShapeBody, BehavesAsTheCompoundDid) {
    struct Run {
        Journal journal;
        std::vector<float> heights;
        Vec3 contact{0};
        std::string rayHit;
    };
    // Each run has its own engine, so neither can influence the other. The engine is declared
    // after r and is destroyed before the journal its recorders refer to.
    auto run = [](bool offCentre) {
        Run r;
        Engine engine;
        GameObject& floor = engine.createObject("Floor");
        floor.transform().setPosition(Vec3(0, -0.5f, 0));
        floor.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(10, 1, 10)});
        floor.addComponent<Recorder>(r.journal);
        // The ball's centre starts at (0.3, 2, 0) either way.
        const Vec3 lift = offCentre ? Vec3(0, 0.25f, 0) : Vec3(0);
        GameObject& ball = engine.createObject("Ball");
        // Off centre, the object sits at 1.75 and its collider 0.25 above it, which again makes 2.
        ball.transform().setPosition(Vec3(0.3f, 2, 0) - lift);
        ball.addComponent<SphereCollider>(SphereColliderDef{.center = lift, .radius = 0.5f});
        // Without rotation the offset stays vertical, so adding lift.y to the object's height
        // gives the ball's centre at every step.
        ball.addComponent<Rigidbody>(RigidbodyDef{.constraints = kFreezeRotation});
        auto* rec = ball.addComponent<Recorder>(r.journal);
        GameObject& field = engine.createObject("Field", &ball.transform());
        field.transform().setLocalPosition(lift);
        // The field's underside starts at 0.5 and the ball's at 1.5, so the field enters the floor
        // before the ball hits it. That fixes the order of the expected journal.
        field.addComponent<SphereCollider>(SphereColliderDef{.radius = 1.5f, .isTrigger = true});
        field.addComponent<Recorder>(r.journal);
        for (int i = 0; i < 60; ++i) {
            engine.advanceFrame(Engine::kFixedStep);
            r.heights.push_back(ball.transform().position().y + lift.y);
        }
        if (!rec->last.contacts.empty()) r.contact = rec->last.contacts.front().point;
        auto& world = engine.system<PhysicsWorld>();
        // Triggers are left out because the ray would otherwise stop at the field, which encloses
        // the ball.
        if (auto hit = world.raycast(Vec3(0.3f, 5, 0), Vec3(0, -1, 0), 10, LayerMask::kAll, false))
            r.rayHit = hit->gameObject()->name() + (hit->rigidbody ? "+body" : "");
        return r;
    };
    const Run direct = run(false), compound = run(true);
    EXPECT_EQ(direct.journal, compound.journal);
    EXPECT_EQ(direct.journal,
              (Journal{"Floor.enter:Field", "Field.enter:Floor", "Floor.hit:Ball", "Ball.hit:Floor"}));
    ASSERT_EQ(direct.heights.size(), compound.heights.size());
    // The same fall; the compound sinks a little further into the floor on landing before it is
    // pushed out, and both come to rest on it.
    for (std::size_t i = 0; i < direct.heights.size(); ++i)
        EXPECT_NEAR(direct.heights[i], compound.heights[i], 0.1f);
    EXPECT_NEAR(direct.heights.back(), 0.5f, 0.01f);
    EXPECT_NEAR(compound.heights.back(), 0.5f, 0.01f);
    EXPECT_NEAR(direct.contact.x, compound.contact.x, 1e-3f);
    EXPECT_NEAR(direct.contact.y, 0, 0.03f);
    EXPECT_EQ(direct.rayHit, "Ball+body");
    EXPECT_EQ(compound.rayHit, "Ball+body");
}

}  // namespace
}  // namespace ls
