/*
 * Implements the box tests of Bounds and the collider components, which hold shape values in local
 * space, compute world bounds from them and report changes to the physics world. Enabling a
 * collider adds it to its engine's PhysicsWorld and disabling removes it. Setters store the value
 * first and notify afterwards, and only while world_ is set. The shape classes share the base's
 * fields and bounds(), which picks the formula by shape_.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace ls {

// ---------------------------------------------------------------- Bounds

bool Bounds::contains(Vec3 p) const {
    // A hair of slack so the box's own corners, rounded through a rotation, count as inside.
    const Vec3 d = glm::abs(p - center);
    // The slack grows with the coordinates, as float rounding does: centre 1000 with half-size 1
    // allows about 0.001.
    const Vec3 e = extents + (glm::abs(center) + extents) * 1e-6f;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
}

bool Bounds::intersects(const Bounds& o) const {
    const Vec3 d = glm::abs(o.center - center);
    const Vec3 r = extents + o.extents;
    return d.x <= r.x && d.y <= r.y && d.z <= r.z;
}

// Rebuilt from its corners, so the centre moves too: -1..1 taking in 3 becomes centre 1, half-size
// 2.
void Bounds::encapsulate(Vec3 p) {
    *this = fromMinMax(glm::min(min(), p), glm::max(max(), p));
}

// ---------------------------------------------------------------- Collider

Collider::~Collider() {
    // Teardown without hooks (the engine going away) still has to leave the world.
    if (world_ && rec_) world_->removeCollider(*this);
}

void Collider::onEnable() {
    engine().system<PhysicsWorld>().addCollider(*this);
}

void Collider::onDisable() {
    if (world_) world_->removeCollider(*this);
}

void Collider::setTrigger(bool trigger) {
    // Setting the same value must not end the collider's pairs.
    if (trigger == trigger_) return;
    trigger_ = trigger;
    if (world_) world_->colliderChanged(*this, true);
}

void Collider::setCenter(Vec3 center) {
    center_ = center;
    shapeChanged();
}

void Collider::shapeChanged() {
    if (world_) world_->colliderChanged(*this, false);
}

// Nearest object first, itself included. A disabled body is passed over, so one further up can
// take its place.
Rigidbody* Collider::attachedRigidbody() const {
    // Walks the components in place: a list of them would be built on every contact.
    for (Transform* t = &transform(); t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    const Transform& t = transform();
    const Vec3 s = glm::abs(t.lossyScale());
    const Vec3 c = t.transformPoint(center_);
    const glm::mat3 rot = glm::mat3_cast(t.rotation());
    glm::mat3 absRot;
    // With absolute entries, the matrix turns local half-sizes into world ones: a unit half-size
    // cube turned 45 degrees about Y reaches 0.707 + 0.707 = 1.414 along X.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) absRot[i][j] = std::abs(rot[i][j]);
    switch (shape_) {
        case ColliderShape::Box:
            return {c, absRot * (glm::abs(dims_) * 0.5f * s)};
        case ColliderShape::Sphere:
            return {c, Vec3(std::max(radius_, 0.0f) * std::max(s.x, std::max(s.y, s.z)))};
        case ColliderShape::Capsule: {
            // The modulo picks the two axes across the capsule: for Y (1) they are 2 and 0.
            const float side = std::max(s[(axis_ + 1) % 3], s[(axis_ + 2) % 3]);
            const float r = std::max(radius_, 0.0f) * side;
            // Never below r, so a capsule shorter than its diameter becomes a sphere.
            const float half = std::max(height_ * s[axis_] * 0.5f, r);
            Vec3 along(0);
            along[axis_] = half - r;
            // The core segment is rotated, then the caps add r on every axis. Upright and
            // unrotated, radius 0.5 and height 2 under scale (1, 3, 1) give r = 0.5, half = 3,
            // along = 2.5 and extents (0.5, 3, 0.5).
            return {c, absRot * along + Vec3(r)};
        }
    }
    return {c, Vec3(0)};
}

// ---------------------------------------------------------------- shapes

BoxCollider::BoxCollider(const BoxColliderDef& def)
    : Collider(ColliderShape::Box, def.center, def.isTrigger) {
    // Written directly rather than through setSize: a collider under construction is in no world
    // to notify.
    dims_ = glm::abs(def.size);
}

void BoxCollider::setSize(Vec3 size) {
    dims_ = glm::abs(size);
    shapeChanged();
}

SphereCollider::SphereCollider(const SphereColliderDef& def)
    : Collider(ColliderShape::Sphere, def.center, def.isTrigger) {
    radius_ = std::max(def.radius, 0.0f);
}

void SphereCollider::setRadius(float radius) {
    radius_ = std::max(radius, 0.0f);
    shapeChanged();
}

CapsuleCollider::CapsuleCollider(const CapsuleColliderDef& def)
    : Collider(ColliderShape::Capsule, def.center, def.isTrigger) {
    radius_ = std::max(def.radius, 0.0f);
    height_ = std::max(def.height, 0.0f);
    axis_ = static_cast<int>(def.direction);
}

void CapsuleCollider::setRadius(float radius) {
    radius_ = std::max(radius, 0.0f);
    shapeChanged();
}

// Stored without raising it to twice the radius, so height() may return less than the length
// bounds() uses.
void CapsuleCollider::setHeight(float height) {
    height_ = std::max(height, 0.0f);
    shapeChanged();
}

void CapsuleCollider::setDirection(CapsuleAxis direction) {
    // The enum's values 0 to 2 serve directly as vector indices in bounds().
    axis_ = static_cast<int>(direction);
    shapeChanged();
}

}  // namespace ls
