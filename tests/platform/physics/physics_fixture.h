/*
 * Builds small physics scenes in an engine of the test's own and turns the hooks that arrive into
 * a list of strings a test can compare whole. The builder methods put a recorder on each object
 * before adding its collider; a body is added separately, so an object stays static until
 * kinematic or floating is called on it. Stepping the engine lets the world find pairs and call
 * the recorders, which append to one shared journal, so the order of entries across objects can be
 * checked too.
 */
#pragma once
// The tiny world the physics world's tests share: objects made on the spot, every hook noted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"

namespace ls::physics_test {

using Journal = std::vector<std::string>;

// Writes every physics hook its object receives as "object.hook:other", and keeps the last collision.
class HookRecorder : public Component {
public:
    explicit HookRecorder(Journal& j) : j_(j) {}
    void onTriggerEnter(Collider& other) override {
        note("enter", other);
        // The entry is written before the callback runs, so nothing the callback changes can alter
        // or reorder this line.
        if (onEnter) onEnter(other);
    }
    void onTriggerExit(Collider& other) override {
        note("exit", other);
        if (onExit) onExit(other);
    }
    void onCollisionEnter(const Collision& c) override {
        note("hit", *c.collider);
        last = c;
        if (onHit) onHit(c);
    }
    std::string_view typeName() const override { return "HookRecorder"; }

    std::function<void(Collider&)> onEnter;
    std::function<void(Collider&)> onExit;
    std::function<void(const Collision&)> onHit;
    Collision last;

private:
    void note(const char* hook, Collider& other) { j_.push_back(name() + "." + hook + ":" + other.name()); }
    Journal& j_;
};

// A tiny world: objects made on the spot, stepped one physics step per frame.
class PhysicsTest : public ::testing::Test {
protected:
    GameObject& make(const std::string& name, Vec3 position, Transform* parent = nullptr) {
        GameObject& o = engine.createObject(name, parent);
        o.transform().setPosition(position);
        o.addComponent<HookRecorder>(journal);
        return o;
    }
    GameObject& box(const std::string& name, Vec3 position, Vec3 size, bool trigger = false) {
        GameObject& o = make(name, position);
        o.addComponent<BoxCollider>(BoxColliderDef{.size = size, .isTrigger = trigger});
        return o;
    }
    GameObject& ball(const std::string& name, Vec3 position, float radius, bool trigger = false,
                     Transform* parent = nullptr) {
        GameObject& o = make(name, position, parent);
        o.addComponent<SphereCollider>(SphereColliderDef{.radius = radius, .isTrigger = trigger});
        return o;
    }
    Rigidbody& kinematic(GameObject& o) {
        return *o.addComponent<Rigidbody>(RigidbodyDef{.isKinematic = true});
    }
    Rigidbody& floating(GameObject& o, Vec3 velocity = Vec3(0)) {
        // Without gravity or contacts the path is plain velocity times time: 2 units per second
        // over 50 steps of 0.02 s gives 2 units.
        return *o.addComponent<Rigidbody>(RigidbodyDef{.useGravity = false, .velocity = velocity});
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) engine.advanceFrame(Engine::kFixedStep);
    }
    // Moves `o` by `delta` per step for `steps` steps, through its transform.
    void slide(GameObject& o, Vec3 delta, int steps) {
        for (int i = 0; i < steps; ++i) {
            o.transform().translate(delta);
            step();
        }
    }
    int count(const std::string& entry) const {
        // Whole entries are compared, so counting "Magnet.exit:Metal1" does not pick up
        // "Magnet.exit:Metal11".
        return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
    }
    HookRecorder& rec(GameObject& o) { return *o.getComponent<HookRecorder>(); }

    Engine engine;
    // Bound while the fixture is being constructed, so engine has to stay declared above it.
    PhysicsWorld& world = engine.system<PhysicsWorld>();
    Journal journal;
};

}  // namespace ls::physics_test
