// Which body a collider belongs to as bodies come and go above it.
#include <gtest/gtest.h>

#include "platform/physics/physics_fixture.h"
#include "platform/physics/physics_world.h"

namespace ls {
namespace {

using namespace physics_test;

// A collider belongs to the nearest body on its object or above it. Bodies coming and going hand
// the colliders below them on, level by level, and colliders elsewhere keep theirs.
TEST_F(PhysicsTest, ABodyComingOrGoingHandsTheCollidersBelowItToTheNearestBodyAbove) {
    GameObject& top = make("Top", Vec3(0));
    GameObject& mid = make("Mid", Vec3(0), &top.transform());
    GameObject& crate = box("Crate", Vec3(0), Vec3(1));
    crate.transform().setParent(&mid.transform());
    GameObject& cart = make("Cart", Vec3(6, 0, 0));
    GameObject& load = box("Load", Vec3(6, 0, 0), Vec3(1));
    load.transform().setParent(&cart.transform());
    Rigidbody& cartBody = kinematic(cart);
    step();

    auto owner = [&](GameObject& o) -> Rigidbody* {
        const Vec3 at = o.transform().position();
        auto hit = world.raycast(at + Vec3(0, 5, 0), Vec3(0, -1, 0), 10, LayerMask::kAll, false);
        EXPECT_TRUE(hit && hit->gameObject() == &o) << o.name();
        return hit ? hit->rigidbody : nullptr;
    };
    EXPECT_EQ(owner(crate), nullptr);
    Rigidbody& topBody = kinematic(top);
    step();
    EXPECT_EQ(owner(crate), &topBody);
    Rigidbody& midBody = kinematic(mid);
    step();
    EXPECT_EQ(owner(crate), &midBody);
    midBody.setEnabled(false);
    step();
    EXPECT_EQ(owner(crate), &topBody);
    topBody.setEnabled(false);
    step();
    EXPECT_EQ(owner(crate), nullptr);
    midBody.setEnabled(true);
    step();
    EXPECT_EQ(owner(crate), &midBody);
    EXPECT_EQ(owner(load), &cartBody) << "a body elsewhere coming and going leaves this one alone";
}

// A collider on an object below its body's is not told of its body's every turn; it must still
// follow its own moves and those of what lies between it and the body, and once the body goes,
// the moves of what it hangs from. Nothing here reads the load's pose, as a headless match would not.
TEST_F(PhysicsTest, AColliderRidingATurningBodyFollowsItsOwnMovesAndThenItsParentsOnceTheBodyGoes) {
    GameObject& cart = make("Cart", Vec3(0));
    GameObject& arm = make("Arm", Vec3(0), &cart.transform());
    GameObject& load = box("Load", Vec3(3, 0, 0), Vec3(1));
    load.transform().setParent(&arm.transform());
    Rigidbody& body = kinematic(cart);
    step();

    float degrees = 0;
    auto turn = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            degrees += 30;
            cart.transform().setRotation(glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0)));
            step();
        }
    };
    auto found = [&](Vec3 local) {
        const Vec3 at =
            cart.transform().position() + glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0)) * local;
        auto hit = world.raycast(at + Vec3(0, 5, 0), Vec3(0, -1, 0), 10, LayerMask::kAll, false);
        return hit && hit->gameObject() == &load;
    };
    turn(3);
    EXPECT_TRUE(found(Vec3(3, 0, 0)));
    load.transform().setLocalPosition(Vec3(5, 0, 0));
    turn(2);
    EXPECT_TRUE(found(Vec3(5, 0, 0))) << "its own move";
    EXPECT_FALSE(found(Vec3(3, 0, 0)));
    arm.transform().setLocalPosition(Vec3(0, 0, 2));
    turn(1);
    EXPECT_TRUE(found(Vec3(5, 0, 2))) << "a move between it and its body";
    body.setEnabled(false);
    step();
    EXPECT_TRUE(found(Vec3(5, 0, 2)));
    cart.transform().translate(Vec3(10, 0, 0));
    step();
    EXPECT_TRUE(found(Vec3(5, 0, 2))) << "its parent's move, with no body left";
    cart.transform().translate(Vec3(0, 0, 7));
    step();
    EXPECT_TRUE(found(Vec3(5, 0, 2))) << "and the next one";
}

}  // namespace
}  // namespace ls
