#pragma once
// Rigid bodies. A dynamic body is moved by the simulation, which writes its pose back to the
// object's transform after each step; a kinematic body is moved by the game (its transform, or
// movePosition for a move that pushes what it meets). Every collider on the body's object and its
// descendants (up to the next body down) belongs to it.

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace ls {

class PhysicsWorld;
namespace physics_detail {
struct BodyRec;
}

enum class ForceMode {
    Force,           // mass * distance / s^2, spread over the next step
    Acceleration,    // distance / s^2 whatever the mass, over the next step
    Impulse,         // mass * distance / s, at once
    VelocityChange,  // distance / s whatever the mass, at once
};

// Bit flags; combine with |.
enum RigidbodyConstraints : std::uint32_t {
    kFreezeNone = 0,
    kFreezePositionX = 1u << 1,
    kFreezePositionY = 1u << 2,
    kFreezePositionZ = 1u << 3,
    kFreezeRotationX = 1u << 4,
    kFreezeRotationY = 1u << 5,
    kFreezeRotationZ = 1u << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

struct RigidbodyDef {
    float mass = 1.0f;
    float drag = 0.0f;          // linear: velocity shrinks by 1/(1 + drag * dt) per step
    float angularDrag = 0.05f;  // the same for spin
    bool useGravity = true;
    bool isKinematic = false;
    std::uint32_t constraints = kFreezeNone;
    Vec3 velocity{0};
};

class Rigidbody : public Component {
public:
    explicit Rigidbody(const RigidbodyDef& def = {});
    ~Rigidbody() override;

    // World velocity. Setting it wakes the body; on a kinematic body it is ignored (it reads back as
    // the velocity of its last movePosition).
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(Vec3 w);
    // Pushes the body's centre; see ForceMode. Ignored on kinematic bodies. Forces and accelerations
    // act during the next step only, so call them every fixedUpdate for a steady push.
    void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

    // Settings below may change at any time and take effect at the next step.
    float mass() const { return mass_; }
    // Masses at or below zero are taken as 1e-4.
    void setMass(float mass);
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use);
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool kinematic);
    std::uint32_t constraints() const { return constraints_; }
    void setConstraints(std::uint32_t constraints);

    // The body's pose as the simulation holds it (the transform's pose before the first step).
    Vec3 position() const;
    Quat rotation() const;
    // Moves the body at the next step: a kinematic body travels there over the step (so it pushes
    // dynamic bodies in its way); a dynamic one is placed there, keeping its velocity.
    void movePosition(Vec3 position);
    void moveRotation(Quat rotation);

    // Bullet puts a body nobody moves to sleep after a while; setting its transform, velocity or a
    // force wakes it, as does something touching it.
    bool isSleeping() const;
    void wakeUp();
    // Stops the body and puts it to sleep now (dynamic bodies only).
    void sleep();
    // True while the body takes part in the physics world.
    bool isRegistered() const { return rec_ != nullptr; }

    // Joins / leaves the physics world. Leaving keeps the velocity for when it joins again; its
    // colliders stay in the world as static ones (or another body's) while it is away.
    void onEnable() override;
    void onDisable() override;
    std::string_view typeName() const override { return "Rigidbody"; }

private:
    friend class PhysicsWorld;
    float mass_;
    float drag_;
    float angularDrag_;
    bool useGravity_;
    bool kinematic_;
    std::uint32_t constraints_;
    // Held here while the body is not in the world, and handed over when it joins.
    Vec3 velocity_;
    Vec3 angularVelocity_{0};
    Vec3 force_{0};
    Vec3 torque_{0};
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vec3 movePosition_{0};
    Quat moveRotation_{1, 0, 0, 0};
    PhysicsWorld* world_ = nullptr;
    physics_detail::BodyRec* rec_ = nullptr;
};

}  // namespace ls
