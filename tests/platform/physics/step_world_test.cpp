// The world the physics layer steps takes short cuts through Bullet's step; each must leave every
// body exactly where Bullet's own world would.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics/step_world.h"

namespace ls {
namespace {

// A world of a floor and a few balls, damped and spinning at different rates, of either kind.
template <class World>
struct Balls {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape floorShape{btVector3(50, 0.5f, 50)};
    btSphereShape ballShape{0.5f};
    std::unique_ptr<btRigidBody> floor;
    std::vector<std::unique_ptr<btRigidBody>> balls;

    Balls() {
        floor = std::make_unique<btRigidBody>(0, nullptr, &floorShape);
        floor->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addRigidBody(floor.get());
        const float drags[][2] = {{0, 0}, {0.05f, 0.3f}, {0.05f, 0.3f}, {0.9f, 0.01f}};
        for (int i = 0; i < 4; ++i) {
            btVector3 inertia;
            ballShape.calculateLocalInertia(1, inertia);
            auto& b = balls.emplace_back(std::make_unique<btRigidBody>(1, nullptr, &ballShape, inertia));
            b->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(2.0f * i, 0.5f + i, 0)));
            b->setDamping(drags[i][0], drags[i][1]);
            b->setLinearVelocity(btVector3(1.5f - i, 0, 0.5f * i));
            b->setAngularVelocity(btVector3(0, 3.0f * i, i == 2 ? 1.0f : 0.0f));
            b->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(b.get());
        }
    }
};

// x, y and z bit for bit (a vector's fourth float is padding).
bool sameBits(const btVector3& a, const btVector3& b) {
    return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}
bool sameBits(const btMatrix3x3& a, const btMatrix3x3& b) {
    return sameBits(a[0], b[0]) && sameBits(a[1], b[1]) && sameBits(a[2], b[2]);
}

TEST(StepWorld, StepsEveryBodyBitForBitAsBulletsOwnWorld) {
    Balls<StepWorld> ours;
    Balls<btDiscreteDynamicsWorld> bullets;
    for (int step = 0; step < 240; ++step) {
        // The step changes halfway, as a game's time scale may.
        const btScalar dt = step < 120 ? btScalar(1) / 60 : btScalar(1) / 50;
        ours.world.stepSimulation(dt, 1, dt);
        bullets.world.stepSimulation(dt, 1, dt);
        for (std::size_t i = 0; i < ours.balls.size(); ++i) {
            const btRigidBody& a = *ours.balls[i];
            const btRigidBody& b = *bullets.balls[i];
            ASSERT_TRUE(sameBits(a.getWorldTransform().getOrigin(), b.getWorldTransform().getOrigin()) &&
                        sameBits(a.getWorldTransform().getBasis(), b.getWorldTransform().getBasis()) &&
                        sameBits(a.getLinearVelocity(), b.getLinearVelocity()) &&
                        sameBits(a.getAngularVelocity(), b.getAngularVelocity()))
                << "ball " << i << " at step " << step;
        }
    }
}

}  // namespace
}  // namespace ls
