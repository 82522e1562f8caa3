#pragma once
// Colliders: boxes, spheres and capsules with a centre and size in the object's local space, scaled by
// the object's world scale. A collider belongs to the rigid body on its object or nearest ancestor
// (if any); it takes part in the world while it is enabled and its object is active.

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace ls {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct ColliderRec;
}

// A world axis-aligned box.
struct Bounds {
    Vec3 center{0};
    Vec3 extents{0};  // half the size

    static Bounds fromMinMax(Vec3 min, Vec3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    Vec3 size() const { return extents * 2.0f; }
    // True when `p` lies inside or on the box.
    bool contains(Vec3 p) const;
    // True when the boxes overlap or touch.
    bool intersects(const Bounds& other) const;
    // Grows the box to take in `p`.
    void encapsulate(Vec3 p);
};

// One point of a contact, as seen from the collider receiving the hook.
struct ContactPoint {
    Vec3 point{0};         // world, midway between the two surfaces
    Vec3 normal{0};        // unit, from the other collider toward this one
    float separation = 0;  // negative while the surfaces overlap
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What onCollisionEnter receives. The pointers are valid for the duration of the hook; keep a Ref to
// hold on to any of them.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* gameObject = nullptr;  // the other collider's object
    Rigidbody* rigidbody = nullptr;    // the body the other collider belongs to, or null
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity{0};  // the other side's velocity minus this side's, at the first contact
};

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Component {
public:
    ~Collider() override;

    ColliderShape shape() const { return shape_; }
    // A trigger reports overlaps (onTriggerEnter/Exit) and pushes nothing.
    bool isTrigger() const { return trigger_; }
    // May be called at any time, in hooks too. Any pair this collider is in ends silently; a trigger
    // made solid while overlapping something begins a contact at the next step.
    void setTrigger(bool trigger);
    // The shape's centre in the object's local space (so it is scaled and rotated with the object).
    Vec3 center() const { return center_; }
    // Takes effect at the next step; pairs carry on.
    void setCenter(Vec3 center);

    // The enabled rigid body on this object or its nearest ancestor, or null.
    Rigidbody* attachedRigidbody() const;
    // The world axis-aligned box of the shape at the transform's current pose and scale (computed
    // whether or not the collider is enabled).
    Bounds bounds() const;
    // True while the collider takes part in the physics world.
    bool isRegistered() const { return rec_ != nullptr; }

    // Joins / leaves the object's engine's physics world (created on first use). Leaving ends the
    // collider's pairs silently.
    void onEnable() override;
    void onDisable() override;
    std::string_view typeName() const override { return "Collider"; }

protected:
    Collider(ColliderShape shape, Vec3 center, bool trigger)
        : shape_(shape), center_(center), trigger_(trigger) {}
    // Local dimensions: box size, or (radius, height, axis) for sphere and capsule.
    Vec3 dims_{1, 1, 1};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int axis_ = 1;
    void shapeChanged();

private:
    friend class PhysicsWorld;
    ColliderShape shape_;
    Vec3 center_;
    bool trigger_;
    PhysicsWorld* world_ = nullptr;
    physics_detail::ColliderRec* rec_ = nullptr;
    std::uint64_t serial_ = 0;  // kept across re-enabling, so event order does not change with it
};

struct BoxColliderDef {
    Vec3 center{0};
    Vec3 size{1, 1, 1};
    bool isTrigger = false;
};

class BoxCollider : public Collider {
public:
    explicit BoxCollider(const BoxColliderDef& def = {});
    // Full edge lengths in local space.
    Vec3 size() const { return dims_; }
    // Negative sizes are taken as their magnitude.
    void setSize(Vec3 size);
    std::string_view typeName() const override { return "BoxCollider"; }
};

struct SphereColliderDef {
    Vec3 center{0};
    float radius = 0.5f;
    bool isTrigger = false;
};

// Scaled by the largest axis of the world scale, so it stays a sphere.
class SphereCollider : public Collider {
public:
    explicit SphereCollider(const SphereColliderDef& def = {});
    float radius() const { return radius_; }
    // Negative radii are taken as 0. Takes effect at the next step; pairs carry on.
    void setRadius(float radius);
    std::string_view typeName() const override { return "SphereCollider"; }
};

enum class CapsuleAxis { X = 0, Y = 1, Z = 2 };

struct CapsuleColliderDef {
    Vec3 center{0};
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included; never less than twice the radius
    CapsuleAxis direction = CapsuleAxis::Y;
    bool isTrigger = false;
};

// Its height scales with the world scale along its axis, its radius with the larger of the other two.
class CapsuleCollider : public Collider {
public:
    explicit CapsuleCollider(const CapsuleColliderDef& def = {});
    float radius() const { return radius_; }
    float height() const { return height_; }
    CapsuleAxis direction() const { return static_cast<CapsuleAxis>(axis_); }
    // Negative values are taken as 0; each takes effect at the next step, and pairs carry on.
    void setRadius(float radius);
    void setHeight(float height);
    void setDirection(CapsuleAxis direction);
    std::string_view typeName() const override { return "CapsuleCollider"; }
};

}  // namespace ls
