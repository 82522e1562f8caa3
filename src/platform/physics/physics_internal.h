#pragma once
// The Bullet side of the physics world. Included only by src/platform/physics/*.cpp, so game code never
// sees Bullet.

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/physics/physics_world.h"

namespace ls::physics_detail {

struct BodyRec;
struct ColliderRec;

inline btVector3 toBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion toBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 toVec(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat toQuat(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}

// What a Bullet collision object's user pointer points at.
struct ProxyInfo {
    ColliderRec* collider = nullptr;  // set when the object is one collider's own
    BodyRec* body = nullptr;          // the body this object is or moves with; null for a static collider
};

// What the per-step pair pass reads comes first, so one cache line serves it.
struct alignas(64) ColliderRec {
    Collider* c = nullptr;
    std::uint64_t serial = 0;  // registration order: the sort key of pairs and events
    std::uint64_t epoch = 0;   // renewed whenever its pairs end silently; stale events check it
    BodyRec* owner = nullptr;
    ProxyInfo proxy;
    bool builtTrigger = false;
    bool inCompound = false;
    bool shapeDirty = true, placeDirty = true, poseDirty = true;
    bool queued = false;  // on the world's list of colliders to bring up to date
    std::unique_ptr<btCollisionShape> shape;
    Vec3 appliedScale{0};
    // Its own Bullet object (static, or a trigger moving with its body); null while it is a child of
    // its body's compound shape.
    std::unique_ptr<btCollisionObject> object;
    BodyRec* placedOwner = nullptr;
    btTransform local = btTransform::getIdentity();  // in the owner's frame, or the world's if static
    std::size_t index = 0;                           // in the world's collider and scan lists
};

struct BodyRec {
    Rigidbody* rb = nullptr;
    std::uint64_t serial = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    ProxyInfo proxy;
    std::vector<ColliderRec*> solids;     // the compound's children, in serial order
    std::vector<ColliderRec*> followers;  // its triggers, each with its own object
    std::uint64_t chain = 0;
    Vec3 scale{1};
    bool builtKinematic = false;
    bool compoundDirty = true, settingsDirty = true;
    bool kinematicMoved = false;
    // What contacts report: a dynamic body's velocity going into the step, a kinematic one's move.
    btVector3 stepVelocity{0, 0, 0};
};

// Filter groups: a static collider pairs only with bodies' parts; a body's part pairs with anything.
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kBodyGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticMask = kBodyGroup;
constexpr int kBodyMask = kStaticGroup | kBodyGroup;

// Pair filter: only pairs where a body takes part, never two parts of one body. Bullet asks this for
// every overlapping pair every step, so the common case is settled from the proxies alone.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
            !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
            return false;
        if ((p0->m_collisionFilterGroup | p1->m_collisionFilterGroup) & kStaticGroup) return true;
        auto* a = static_cast<const ProxyInfo*>(
            static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        auto* b = static_cast<const ProxyInfo*>(
            static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        return a && b && a->body != b->body;
    }
};

// One entry per collider, packed, for the per-step look for transforms the game changed.
struct Scan {
    const Transform* t;
    const Transform* stop;  // the owner's transform; the hash covers what lies between
    std::uint64_t chain;    // hash of the transforms it hangs from
    ColliderRec* rec;
};

struct PairState {
    std::uint64_t lo, hi;  // serials, lo < hi
    ColliderRec* a;        // the collider with serial lo
    ColliderRec* b;
    bool trigger;
};

// One manifold point, oriented so that `a` is the collider with the lower serial.
struct RawPoint {
    ColliderRec* a;
    ColliderRec* b;
    btVector3 onA, onB, normalOnB;  // normalOnB points from b toward a
    float distance;
};

// Sorting these rather than the points themselves moves a fraction of the bytes.
struct PointKey {
    std::uint64_t lo, hi;  // the point's serials
    std::uint32_t index;   // into the step's points, in the order Bullet listed them
};

}  // namespace ls::physics_detail
