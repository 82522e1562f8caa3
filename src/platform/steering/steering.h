#pragma once
// A small steering-behaviour library for bodies that move on the floor (the x-z plane): seek,
// arrive, steer, face the travel direction, wander. Each behaviour acts on the rigid body of its
// own object and is meant to be called from fixedUpdate (it uses the step time).

#include <vector>

#include "platform/core/engine.h"

namespace ls {

class Rigidbody;

class SteeringBasics final : public Component {
public:
    float maxVelocity = 3.5f;
    float maxAcceleration = 10.0f;
    float turnSpeed = 20.0f;
    float targetRadius = 0.005f;  // arrive: at rest inside this distance
    float slowRadius = 1.0f;      // arrive: slow down inside this distance
    float timeToTarget = 0.1f;
    bool smoothing = true;  // face the mean of the last few velocities
    int numSamplesForSmoothing = 5;

    void awake() override;
    std::string_view typeName() const override { return "SteeringBasics"; }

    // An acceleration of maxAcceleration toward `target` (on the floor plane).
    Vec3 seek(Vec3 target) const;
    // An acceleration that brings the body to rest at `target`; zero, with the body stopped, inside
    // the target radius.
    Vec3 arrive(Vec3 target);
    // Adds acceleration times the step time to the velocity and caps the floor speed at maxVelocity
    // (the vertical velocity is left to gravity).
    void steer(Vec3 linearAcceleration);
    // Turns toward the travel direction at turnSpeed.
    void lookWhereYoureGoing();

    Vec3 velocity() const;

private:
    Rigidbody* body() const;
    Ref<Rigidbody> rb_;
    // The last few travel directions: oldest first while filling, then a ring whose oldest entry
    // is at oldest_, so a step writes one sample instead of shifting them all.
    std::vector<Vec3> samples_;
    std::size_t oldest_ = 0;
};

class Wander final : public Component {
public:
    float wanderOffset = 1.5f;  // how far ahead the circle sits
    float wanderRadius = 4.0f;
    float wanderRate = 0.4f;  // how fast the point on the circle drifts (radians per call, at most)

    void awake() override;
    std::string_view typeName() const override { return "Wander"; }

    // An acceleration toward a point on a circle ahead of the body whose angle drifts randomly.
    Vec3 getSteering();

private:
    Ref<SteeringBasics> steering_;
    float wanderOrientation_ = 0;
};

}  // namespace ls
