/*
 * Holds a body's settings, velocities and pending pushes, and routes each call to Bullet or to the
 * component's own fields. A non-null rec_ means the body is in the world. Velocities and pose are
 * then read from Bullet, and otherwise from the fields and the transform. Velocity changes and
 * sleep or wake calls reach a registered body at once, while forces, moves and settings are stored
 * or flagged for the world to take up.
 */
#include "platform/physics/rigidbody.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/physics/physics_internal.h"

namespace ls {

using physics_detail::toBt;
using physics_detail::toQuat;
using physics_detail::toVec;

namespace {
// Velocities set directly bypass Bullet's axis factors, so frozen axes are cleared here.
Vec3 freeze(Vec3 v, std::uint32_t k, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    // The caller's flags choose position or rotation axes. With k holding only the y flag, (3, 4,
    // 5) becomes (3, 0, 5).
    return {k & x ? 0.0f : v.x, k & y ? 0.0f : v.y, k & z ? 0.0f : v.z};
}
}  // namespace

// The mass is kept above zero because impulses divide by it. The starting velocity is frozen here
// since addBody hands velocity_ to Bullet unfiltered.
Rigidbody::Rigidbody(const RigidbodyDef& def)
    : mass_(def.mass > 0 ? def.mass : 1e-4f),
      drag_(std::max(def.drag, 0.0f)),
      angularDrag_(std::max(def.angularDrag, 0.0f)),
      useGravity_(def.useGravity),
      kinematic_(def.isKinematic),
      constraints_(def.constraints),
      velocity_(freeze(def.velocity, def.constraints, kFreezePositionX, kFreezePositionY, kFreezePositionZ)) {
}

Rigidbody::~Rigidbody() {
    // removeBody copies the velocities back and clears rec_, so a body already taken out by
    // onDisable is skipped here.
    if (world_ && rec_) world_->removeBody(*this);
}

void Rigidbody::onEnable() {
    engine().system<PhysicsWorld>().addBody(*this);
}

void Rigidbody::onDisable() {
    if (world_) world_->removeBody(*this);
}

Vec3 Rigidbody::velocity() const {
    // While registered, velocity_ holds only the last value set, so the solver's result must come
    // from Bullet.
    return rec_ ? toVec(rec_->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::setVelocity(Vec3 v) {
    if (kinematic_) return;
    v = freeze(v, constraints_, kFreezePositionX, kFreezePositionY, kFreezePositionZ);
    velocity_ = v;
    if (rec_) {
        rec_->body->setLinearVelocity(toBt(v));
        rec_->body->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const {
    return rec_ ? toVec(rec_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::setAngularVelocity(Vec3 w) {
    if (kinematic_) return;
    w = freeze(w, constraints_, kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ);
    angularVelocity_ = w;
    if (rec_) {
        rec_->body->setAngularVelocity(toBt(w));
        rec_->body->activate(true);
    }
}

// The first two modes add up in force_; the other two change the velocity now. With mass 2, an
// acceleration of 5 stores a force of 10, and an impulse of 6 adds 3 to the velocity. The mass
// used is the one at the time of the call, so a later setMass does not rescale what is stored.
void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    if (kinematic_) return;
    switch (mode) {
        case ForceMode::Force:
            force_ += force;
            break;
        case ForceMode::Acceleration:
            force_ += force * mass_;
            break;
        case ForceMode::Impulse:
            setVelocity(velocity() + force / mass_);
            break;
        case ForceMode::VelocityChange:
            setVelocity(velocity() + force);
            break;
    }
}

void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
    if (kinematic_) return;
    switch (mode) {
        case ForceMode::Force:
            torque_ += torque;
            break;
        case ForceMode::Acceleration:
            // The inertia depends on the shapes; treat it as a unit ball of this mass.
            torque_ += torque * mass_;
            break;
        case ForceMode::Impulse:
            if (rec_) {
                // Bullet applies its own inverse inertia here, so the spin gained depends on the
                // shape as well as the mass.
                rec_->body->applyTorqueImpulse(toBt(torque));
                rec_->body->activate(true);
            } else {
                angularVelocity_ += torque / mass_;
            }
            break;
        case ForceMode::VelocityChange:
            setAngularVelocity(angularVelocity() + torque);
            break;
    }
}

void Rigidbody::setMass(float mass) {
    mass_ = mass > 0 ? mass : 1e-4f;
    if (world_) world_->bodyChanged(*this);
}

void Rigidbody::setDrag(float drag) {
    drag_ = std::max(drag, 0.0f);
    if (world_) world_->bodyChanged(*this);
}

void Rigidbody::setAngularDrag(float drag) {
    angularDrag_ = std::max(drag, 0.0f);
    if (world_) world_->bodyChanged(*this);
}

void Rigidbody::setUseGravity(bool use) {
    useGravity_ = use;
    if (world_) world_->bodyChanged(*this);
}

void Rigidbody::setKinematic(bool kinematic) {
    if (kinematic == kinematic_) return;
    kinematic_ = kinematic;
    if (world_) world_->bodyChanged(*this);
}

void Rigidbody::setConstraints(std::uint32_t constraints) {
    constraints_ = constraints;
    if (!kinematic_) {
        // Setting the current velocities again passes them through freeze with the new flags,
        // which stops motion along newly frozen axes. constraints_ must therefore be assigned
        // first. This also wakes a registered body.
        setVelocity(velocity());
        setAngularVelocity(angularVelocity());
    }
    if (world_) world_->bodyChanged(*this);
}

Vec3 Rigidbody::position() const {
    return rec_ ? toVec(rec_->body->getWorldTransform().getOrigin()) : transform().position();
}

Quat Rigidbody::rotation() const {
    return rec_ ? toQuat(rec_->body->getWorldTransform().getRotation()) : transform().rotation();
}

// Only the latest target is kept, so a second call before the step replaces the first.
void Rigidbody::movePosition(Vec3 position) {
    movePosition_ = position;
    hasMovePosition_ = true;
}

void Rigidbody::moveRotation(Quat rotation) {
    moveRotation_ = glm::normalize(rotation);
    hasMoveRotation_ = true;
}

bool Rigidbody::isSleeping() const {
    return rec_ && rec_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wakeUp() {
    if (rec_) rec_->body->activate(true);
}

void Rigidbody::sleep() {
    if (rec_ && !kinematic_) {
        // Goes straight to Bullet because setVelocity would wake the body. velocity_ keeps its
        // older value until removeBody copies the body's velocity back.
        rec_->body->setLinearVelocity(btVector3(0, 0, 0));
        rec_->body->setAngularVelocity(btVector3(0, 0, 0));
        rec_->body->setActivationState(ISLAND_SLEEPING);
    }
}

}  // namespace ls
