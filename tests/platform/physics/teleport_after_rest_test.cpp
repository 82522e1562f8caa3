#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace ls {
namespace {

// A body the game moves by setting its transform keeps moving after it has rested long enough to
// fall asleep.
TEST(PhysicsTeleport, ABodyAtRestFollowsItsTransformAgain) {
    Engine engine;
    auto& ground = engine.createObject("Ground");
    ground.transform().setPosition(Vec3(0, -0.5f, 0));
    ground.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(400, 1, 400)});
    auto& ball = engine.createObject("Ball");
    ball.transform().setPosition(Vec3(0, 0.8f, 0));
    ball.addComponent<Rigidbody>(RigidbodyDef{.drag = 0.5f, .constraints = kFreezeRotation});
    ball.addComponent<SphereCollider>(SphereColliderDef{.radius = 0.8f});
    for (int i = 0; i < 60 * 10; ++i) engine.advanceFrame();
    const float x0 = ball.transform().position().x;
    struct Mover : Component {
        void fixedUpdate() override { transform().translate(Vec3(0.5f, 0, 0)); }
    };
    ball.addComponent<Mover>();
    for (int i = 0; i < 60; ++i) engine.advanceFrame();
    EXPECT_GT(ball.transform().position().x, x0 + 20);
}

// Loose metal the way the arena handles it: a trigger that turns solid when a magnet reaches it,
// sticks under the magnet's attach point on contact with its collider off, and later goes home and
// becomes a trigger again.
struct StickyMetal : Component {
    explicit StickyMetal(GameObject& attachPoint) : attachPoint_(&attachPoint) {}
    void onTriggerEnter(Collider&) override { getComponent<Collider>()->setTrigger(false); }
    void onCollisionEnter(const Collision& c) override {
        if (!c.contacts.empty()) transform().setPosition(c.contacts.front().point);
        transform().setParent(&attachPoint_->transform());
        getComponent<Collider>()->setEnabled(false);
        ++stuck;
    }
    void onEnable() override {
        if (auto* c = getComponent<Collider>()) {
            c->setEnabled(true);
            c->setTrigger(true);
        }
    }
    int stuck = 0;

private:
    Ref<GameObject> attachPoint_;
};

// The game steers the magnet by moving its transform each physics step.
struct Steer : Component {
    void fixedUpdate() override { transform().translate(delta); }
    Vec3 delta{0};
};

// A metal object that stuck to the growing magnet, was sent home under a top-level container and
// turned back into a trigger leaves nothing behind that holds the magnet where it was.
TEST(PhysicsTeleport, MagnetFollowsItsTransformAfterAStuckMetalWentHome) {
    Engine engine;
    auto& ground = engine.createObject("Ground");
    ground.transform().setPosition(Vec3(0, -0.5f, 0));
    ground.addComponent<BoxCollider>(BoxColliderDef{.size = Vec3(400, 1, 400)});
    auto& magnet = engine.createObject("Magnet");
    magnet.transform().setPosition(Vec3(0, 0.8f, 0));
    auto* body = magnet.addComponent<Rigidbody>(RigidbodyDef{.drag = 0.5f, .constraints = kFreezeRotation});
    magnet.addComponent<SphereCollider>(SphereColliderDef{.radius = 0.8f});
    magnet.addComponent<SphereCollider>(SphereColliderDef{.radius = 2.6f, .isTrigger = true});
    auto* steer = magnet.addComponent<Steer>();
    auto& attach = engine.createObject("AttachPoint", &magnet.transform());
    attach.transform().setLocalPosition(Vec3(0, 0.2f, 1.0f));
    auto& container = engine.createObject("OtherObjects");
    auto& metal = engine.createObject("Metal", &container.transform());
    metal.transform().setPosition(Vec3(6, 0, 0));
    auto* coll =
        metal.addComponent<BoxCollider>(BoxColliderDef{.center = Vec3(0, 0.4f, 0), .size = Vec3(0.8f)});
    auto* sticky = metal.addComponent<StickyMetal>(attach);
    engine.advanceFrame(0.5f);

    steer->delta = Vec3(0.1f, 0, 0);
    for (int i = 0; i < 120 && sticky->stuck == 0; ++i) engine.advanceFrame(Engine::kFixedStep);
    ASSERT_EQ(sticky->stuck, 1) << "the metal never stuck to the magnet";
    EXPECT_EQ(metal.transform().parent(), &attach.transform());
    EXPECT_FALSE(coll->isRegistered());
    steer->delta = Vec3(0);
    engine.tweens().scale(magnet, Vec3(2.1f), 0.25f);
    engine.advanceFrame(0.5f);

    metal.setActive(false);
    engine.advanceFrame(Engine::kFixedStep);
    metal.transform().setParent(&container.transform());
    metal.transform().setPosition(Vec3(30, 0, 0));  // its home, out of the magnet's reach
    metal.transform().setLocalScale(Vec3(1));
    metal.setActive(true);
    ASSERT_TRUE(coll->enabled() && coll->isTrigger());

    const Vec3 from = magnet.transform().position();
    steer->delta = Vec3(0, 0, 0.5f);
    for (int i = 0; i < 20; ++i) engine.advanceFrame(Engine::kFixedStep);
    EXPECT_NEAR(magnet.transform().position().z, from.z + 10, 0.1f)
        << "the magnet did not follow its transform";
    EXPECT_NEAR(body->position().z, magnet.transform().position().z, 1e-3f);
    EXPECT_EQ(sticky->stuck, 1) << "the metal at home was pulled in again";
}

}  // namespace
}  // namespace ls
