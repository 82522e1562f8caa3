#pragma once
// The physics world: Bullet underneath, the engine's rules on top. One per Engine, found or made
// with engine.system<PhysicsWorld>(); colliders and rigid bodies join it by themselves when enabled.
//
// Each fixed step (physicsStep, after every fixedUpdate):
//   1. changes the game made are pushed in: new or changed colliders and bodies, transforms set
//      directly (a teleport the solver then resolves), forces, movePosition;
//   2. the sensor pass: triggers are not Bullet's; the world finds what overlaps each of them, where
//      the step's collision detection sees everything (statics in a grid, each collider riding a
//      body keeping the statics around it with their pairs' state; those riding bodies meet each
//      other in a sweep), measured as Bullet's own pair algorithms would; then one Bullet step of
//      0.02 s of the solid bodies;
//   3. dynamic poses are written back to their transforms;
//   4. touching points are read from Bullet's manifolds and joined with the sensor pass's, by pair;
//   5. the pairs are compared with the last step's, giving trigger exits, then enters (trigger and
//      collision), in pair order (the order the colliders first joined the world);
//   6. the hooks are called, each event on the earlier collider's object first. Nothing of the game
//      runs inside Bullet. An event whose pair a hook has already ended is skipped; once its first
//      half is delivered the second follows unless that hook took one of the two colliders out of
//      the world (a destroyed object is still there until the frame ends).
// Only pairs where at least one side belongs to a rigid body, on layers the layer collision matrix
// lets touch, are considered. A pair ends silently
// (no exit hook) when either collider is disabled, deactivated or destroyed, when either changes its
// trigger flag, or when both come to belong to the same body (a collider parented under a body).

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/rigidbody.h"

namespace ls {

struct RaycastHit {
    Collider* collider = nullptr;    // valid until the object is destroyed; keep a Ref beyond the call
    Rigidbody* rigidbody = nullptr;  // the body the collider belongs to, or null
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
};

class PhysicsWorld : public EngineSystem {
public:
    static constexpr float kDefaultGravity = -9.81f;

    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One simulation step of `dt` seconds (the engine passes its fixed step) and its hooks.
    void physicsStep(float dt) override;
    // Keeps the list of moved transforms short while time stands still.
    void processEvents() override;

    Vec3 gravity() const { return gravity_; }
    // Applies to every body with useGravity, from the next step.
    void setGravity(Vec3 gravity);

    // The layer collision matrix. Colliders on two layers it keeps apart never touch, overlap or
    // reach a hook: Bullet's broadphase never pairs them. Every pair of layers may touch until told
    // otherwise; the matrix is symmetric and applies from the next step, or ray cast, which
    // it ignores. Pairs it comes to forbid end silently. Layers outside 0..31 are ignored.
    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool getIgnoreLayerCollision(int a, int b) const;
    // The layers a collider on `layer` may touch; none outside 0..31.
    std::uint32_t layerCollisionMask(int layer) const;

    // The first collider along the ray within `maxDistance` whose object's layer is in `layerMask`,
    // triggers included unless `hitTriggers` is false. Sees the colliders where the game has put them
    // now. A ray starting inside a shape does not hit that shape. Empty for no hit or a zero direction.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      std::uint32_t layerMask = LayerMask::kAll, bool hitTriggers = true);
    // The same through the world as the last step left it, for what only draws: it brings nothing
    // up to date and changes nothing, so no game result can depend on it. Colliders that joined
    // since are met by their boxes.
    std::optional<RaycastHit> raycastAsStepped(Vec3 origin, Vec3 direction,
                                               float maxDistance = std::numeric_limits<float>::infinity(),
                                               std::uint32_t layerMask = LayerMask::kAll,
                                               bool hitTriggers = true) const;

    // Triggers take part in the sensor pass (the default); or, off, they are Bullet's objects and
    // every trigger pair goes through its broadphase and pair algorithms. Both give the same hooks.
    // For comparing the two.
    void setQuickTriggerPairs(bool on);

    // Steps run so far.
    std::uint64_t stepCount() const { return steps_; }
    // Colliders and bodies taking part now.
    std::size_t colliderCount() const;
    std::size_t bodyCount() const;
    // Pairs touching or overlapping after the last step.
    std::size_t pairCount() const;

    // --- used by Collider and Rigidbody (from their hooks); game code never needs these ---
    // Registers `c` (not owned); it must be removed before it is destroyed. Adding twice does nothing.
    void addCollider(Collider& c);
    // Takes `c` out and ends its pairs silently; does nothing if it is not registered.
    void removeCollider(Collider& c);
    // The collider's shape, centre or trigger flag changed; `triggerChanged` ends its pairs silently.
    void colliderChanged(Collider& c, bool triggerChanged);
    // Registers `rb` (not owned) at its transform's pose; it must be removed before it is destroyed.
    void addBody(Rigidbody& rb);
    // Takes `rb` out, keeping its velocity in the component; its colliders are re-homed next step.
    void removeBody(Rigidbody& rb);
    // Mass, drag, gravity, kinematic flag or constraints changed.
    void bodyChanged(Rigidbody& rb);

    struct Impl;

private:
    // `placed`: every collider is in Bullet (the world was brought up to date).
    std::optional<RaycastHit> cast(Vec3 origin, Vec3 direction, float maxDistance, std::uint32_t layerMask,
                                   bool hitTriggers, bool placed) const;
    Vec3 gravity_{0, kDefaultGravity, 0};
    std::uint64_t steps_ = 0;
    std::unique_ptr<Impl> impl_;
};

// Static spellings for game code, on the current engine's world.
struct Physics {
    static PhysicsWorld& world() { return Engine::get().system<PhysicsWorld>(); }
    static std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction,
                                             float maxDistance = std::numeric_limits<float>::infinity(),
                                             std::uint32_t layerMask = LayerMask::kAll) {
        return world().raycast(origin, direction, maxDistance, layerMask);
    }
    static std::optional<RaycastHit> raycastAsStepped(
        Vec3 origin, Vec3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
        std::uint32_t layerMask = LayerMask::kAll) {
        return world().raycastAsStepped(origin, direction, maxDistance, layerMask);
    }
    static void ignoreLayerCollision(int a, int b, bool ignore = true) {
        world().ignoreLayerCollision(a, b, ignore);
    }
    static bool getIgnoreLayerCollision(int a, int b) { return world().getIgnoreLayerCollision(a, b); }
    static Vec3 gravity() { return world().gravity(); }
    static void setGravity(Vec3 g) { world().setGravity(g); }
};

}  // namespace ls
