#pragma once
// What every mesh made in code must be, shared by the platform's shapes and the game's own.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/mesh.h"

namespace ls {

// A closed list of valid triangles with unit normals and the asked extent.
inline void expectValidMesh(const Mesh& m, Vec3 min, Vec3 max, const char* name) {
    ASSERT_FALSE(m.vertices().empty());
    ASSERT_EQ(m.indices().size() % 3, 0u) << "not a triangle list";
    for (auto i : m.indices()) ASSERT_LT(i, m.vertices().size()) << "index past the vertices";
    for (const auto& v : m.vertices()) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f) << "normal not unit";
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(m.boundsMin()[a], min[a], 1e-3f) << name << " axis " << a;
        EXPECT_NEAR(m.boundsMax()[a], max[a], 1e-3f) << name << " axis " << a;
    }
    // No degenerate triangles: each has some area.
    for (std::size_t i = 0; i < m.indices().size(); i += 3) {
        const Vec3 a = m.vertices()[m.indices()[i]].position, b = m.vertices()[m.indices()[i + 1]].position,
                   d = m.vertices()[m.indices()[i + 2]].position;
        if (glm::length(glm::cross(b - a, d - a)) < 1e-9f) {  // NOLINT
            // Pole rows of spheres and capsules meet in a point; allow only those.
            const bool atPole =
                std::abs(std::abs(a.y) - max.y) < 1e-3f || std::abs(std::abs(b.y) - max.y) < 1e-3f;
            EXPECT_TRUE(atPole) << name << " degenerate triangle " << i / 3;
        }
    }
}

}  // namespace ls
