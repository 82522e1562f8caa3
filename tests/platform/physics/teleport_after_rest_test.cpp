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

}  // namespace
}  // namespace ls
