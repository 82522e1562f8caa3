/*
 * Turns targets into floor-plane accelerations and applies them to the object's rigid body. seek,
 * arrive and getSteering return an acceleration, which takes effect once it is passed to steer;
 * arrive also stops the body itself at the target. lookWhereYoureGoing then reads the resulting
 * velocity and turns the object. Without a rigid body, steer does nothing and velocity() is zero.
 */
#include "platform/steering/steering.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/rigidbody.h"

namespace ls {

namespace {
Vec3 flat(Vec3 v) {
    return {v.x, 0, v.z};
}
// Heading 0 points along +z and a quarter turn along +x, hence x before z; directionOf is the
// inverse.
float headingOf(Vec3 dir) {
    return std::atan2(dir.x, dir.z);
}
Vec3 directionOf(float heading) {
    return {std::sin(heading), 0, std::cos(heading)};
}
}  // namespace

void SteeringBasics::awake() {
    rb_ = getComponent<Rigidbody>();
}

Rigidbody* SteeringBasics::body() const {
    return rb_.get();
}

Vec3 SteeringBasics::velocity() const {
    Rigidbody* rb = body();
    return rb ? rb->velocity() : Vec3(0);
}

Vec3 SteeringBasics::seek(Vec3 target) const {
    Vec3 d = flat(target - transform().position());
    const float len = glm::length(d);
    // Already on the target: dividing by a length near zero would give a meaningless direction.
    if (len < 1e-6f) return Vec3(0);
    return d / len * maxAcceleration;
}

Vec3 SteeringBasics::arrive(Vec3 target) {
    Rigidbody* rb = body();
    if (!rb) return Vec3(0);
    const Vec3 d = flat(target - transform().position());
    const float dist = glm::length(d);
    if (dist < targetRadius) {
        Vec3 v = rb->velocity();
        rb->setVelocity(Vec3(0, v.y, 0));
        return Vec3(0);
    }
    // With the defaults, a target 0.5 away gives 3.5 * 0.5 = 1.75.
    const float speed = dist > slowRadius ? maxVelocity : maxVelocity * (dist / slowRadius);
    Vec3 desired = d / dist * speed;
    // The acceleration that would reach the desired velocity in timeToTarget. From rest, 1.75 /
    // 0.1 = 17.5, which the cap below cuts to 10. The lower bound prevents division by zero.
    Vec3 accel = (desired - flat(rb->velocity())) / std::max(timeToTarget, 1e-4f);
    const float a = glm::length(accel);
    if (a > maxAcceleration) accel = accel / a * maxAcceleration;
    return accel;
}

void SteeringBasics::steer(Vec3 linearAcceleration) {
    Rigidbody* rb = body();
    if (!rb) return;
    Vec3 v = rb->velocity();
    Vec3 planar = flat(v) + flat(linearAcceleration) * engine().deltaTime();
    const float s = glm::length(planar);
    if (s > maxVelocity) planar = planar / s * maxVelocity;
    rb->setVelocity(Vec3(planar.x, v.y, planar.z));
}

void SteeringBasics::lookWhereYoureGoing() {
    Vec3 dir = flat(velocity());
    if (smoothing) {
        const auto keep = static_cast<std::size_t>(std::max(1, numSamplesForSmoothing));
        if (samples_.size() == keep) {
            samples_[oldest_] = dir;  // over the oldest, which becomes the newest
            oldest_ = (oldest_ + 1) % keep;
        } else {
            // Filling, or the count was changed: back in order, oldest first, then trimmed.
            std::rotate(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(oldest_),
                        samples_.end());
            oldest_ = 0;
            // If the count drops from 5 to 3, this makes six samples and the trim keeps the newest
            // three.
            samples_.push_back(dir);
            if (samples_.size() > keep)
                samples_.erase(samples_.begin(), samples_.end() - static_cast<std::ptrdiff_t>(keep));
        }
        // Summed oldest first, as the mean always was.
        Vec3 sum(0);
        for (std::size_t i = oldest_; i < samples_.size(); ++i) sum += samples_[i];
        for (std::size_t i = 0; i < oldest_; ++i) sum += samples_[i];
        dir = sum / static_cast<float>(samples_.size());
    }
    // Nearly still, so there is no direction to normalise and the rotation is kept.
    if (glm::length(dir) < 1e-3f) return;
    const Quat target = lookRotation(glm::normalize(dir));
    // A fraction of the remaining turn: a 0.02 s step at turnSpeed 20 covers 0.4 of it. The cap
    // stops slerp overshooting on long steps.
    const float t = std::min(1.0f, engine().deltaTime() * turnSpeed);
    transform().setRotation(glm::slerp(transform().rotation(), target, t));
}

void Wander::awake() {
    steering_ = getComponent<SteeringBasics>();
}

Vec3 Wander::getSteering() {
    SteeringBasics* s = steering_.get();
    if (!s) return Vec3(0);
    Random& rng = engine().random();
    // Subtracting two draws centres the change on zero, and the sum carries over between calls, so
    // the angle drifts instead of jumping.
    wanderOrientation_ += (rng.value() - rng.value()) * wanderRate;
    const float heading = headingOf(transform().forward());
    const Vec3 centre = transform().position() + directionOf(heading) * wanderOffset;
    // The angle is relative to the heading. With the defaults, 0 puts the target 1.5 + 4 = 5.5
    // ahead, and half a turn puts it 2.5 behind.
    const Vec3 target = centre + directionOf(heading + wanderOrientation_) * wanderRadius;
    return s->seek(target);
}

}  // namespace ls
