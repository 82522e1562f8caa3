/*
 * Small vector, rotation and number helpers, with fallbacks where a direction is too short to
 * normalize.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace ls {

Quat lookRotation(Vec3 forward, Vec3 up) {
    float len = glm::length(forward);
    if (len < 1e-6f) return Quat(1, 0, 0, 0);
    Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // When up is parallel to f, as when looking straight up, the cross product vanishes; world z
    // then replaces up, and x serves as the right axis if that fails too.
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
    if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

Quat eulerDegrees(Vec3 d) {
    Vec3 rad = glm::radians(d);
    Quat qx = glm::angleAxis(rad.x, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(rad.y, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(rad.z, Vec3(0, 0, 1));
    return qy * qx * qz;
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
    Vec3 d = target - current;
    float dist = glm::length(d);
    // The second test prevents a division by zero when the points coincide and maxDistance is
    // negative.
    if (dist <= maxDistance || dist < 1e-9f) return target;
    return current + d / dist * maxDistance;
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace ls
