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

}  // namespace
}  // namespace ls
