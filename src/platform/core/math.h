#pragma once
// Vector and colour types shared by the engine and the game: y is up, the floor is the x-z plane.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace ls {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    bool operator==(const Color&) const = default;
    Vec4 vec4() const { return {r, g, b, a}; }
};

// The rotation that looks along `forward` (+z of the local frame) with `up` as near as possible.
Quat lookRotation(Vec3 forward, Vec3 up = Vec3(0, 1, 0));
// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat eulerDegrees(Vec3 degrees);
// Moves `current` toward `target` by at most `maxDistance`, never past it.
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance);
float lerp(float a, float b, float t);
float clamp01(float v);

}  // namespace ls
