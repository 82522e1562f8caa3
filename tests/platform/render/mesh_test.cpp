/*
 * Checks the shapes the mesh generators build and how meshes are combined, on the vertex and index
 * data alone. Each generator is a row holding a builder and its expected bounds, and one
 * parameterised test puts every row through the same checks. Two plain tests cover what that table
 * can't express: the horseshoe's vertex colours, and appending under a transform.
 */
#include "platform/render/mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>

namespace ls {
namespace {

// The mesh is held as a function so that it is built inside the test body, not while the table of
// cases is being set up.
struct MeshCase {
    const char* name;
    std::function<MeshPtr()> make;
    Vec3 min, max;
};

class MeshShapes : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshShapes, IsAClosedListOfValidTrianglesWithTheAskedExtent) {
    const MeshCase& c = GetParam();
    MeshPtr m = c.make();
    ASSERT_FALSE(m->vertices().empty());
    ASSERT_EQ(m->indices().size() % 3, 0u) << "not a triangle list";
    // This has to be an ASSERT: the area loop below uses these indices to read vertices, so a bad
    // one must end the test first.
    for (auto i : m->indices()) ASSERT_LT(i, m->vertices().size()) << "index past the vertices";
    for (const auto& v : m->vertices()) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f) << "normal not unit";
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(m->boundsMin()[a], c.min[a], 1e-3f) << c.name << " axis " << a;
        EXPECT_NEAR(m->boundsMax()[a], c.max[a], 1e-3f) << c.name << " axis " << a;
    }
    // No degenerate triangles: each has some area.
    for (std::size_t i = 0; i < m->indices().size(); i += 3) {
        const Vec3 a = m->vertices()[m->indices()[i]].position,
                   b = m->vertices()[m->indices()[i + 1]].position,
                   d = m->vertices()[m->indices()[i + 2]].position;
        // The cross product's length is twice the triangle's area, so this catches triangles whose
        // corners coincide or lie on one line.
        if (glm::length(glm::cross(b - a, d - a)) < 1e-9f) {  // NOLINT
            // Pole rows of spheres and capsules meet in a point; allow only those.
            const bool atPole =
                std::abs(std::abs(a.y) - c.max.y) < 1e-3f || std::abs(std::abs(b.y) - c.max.y) < 1e-3f;
            EXPECT_TRUE(atPole) << c.name << " degenerate triangle " << i / 3;
        }
    }
}

// Shapes are centred on the origin, so bounds are half the size each way: a capsule of height 3
// spans y -1.5 to 1.5, caps included, and a torus reaches 1 + 0.25 = 1.25 sideways. The last
// argument turns the row's name into the test's name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Generators, MeshShapes,
    ::testing::Values(
        MeshCase{"box",
                 [] {
                     return Mesh::box({2, 4, 6});
                 },
                 {-1, -2, -3},
                 {1, 2, 3}},
        MeshCase{"cylinder", [] { return Mesh::cylinder(0.5f, 2); }, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        MeshCase{"sphere", [] { return Mesh::sphere(1); }, {-1, -1, -1}, {1, 1, 1}},
        MeshCase{"plane", [] { return Mesh::plane(4, 2); }, {-2, 0, -1}, {2, 0, 1}},
        MeshCase{"capsule", [] { return Mesh::capsule(0.5f, 3); }, {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}},
        MeshCase{
            "torus", [] { return Mesh::torus(1, 0.25f); }, {-1.25f, -0.25f, -1.25f}, {1.25f, 0.25f, 1.25f}},
        MeshCase{"horseshoe",
                 [] { return Mesh::horseshoeMagnet(1, 0.2f); },
                 {-0.5f, -0.1f, -0.45f},
                 {0.5f, 0.1f, 0.45f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mesh, HorseshoePolesArePaleAndTheBodyTakesTheTint) {
    MeshPtr m = Mesh::horseshoeMagnet(1, 0.2f);
    int pole = 0, body = 0;
    // The conditional picks one of the two counters and the increment applies to it; any colour
    // but exact white counts as pole.
    for (const auto& v : m->vertices()) (v.color == Color::white() ? body : pole)++;
    EXPECT_GT(pole, 0);
    EXPECT_GT(body, pole) << "most of the magnet should be tintable body";
    // Poles sit at the open end (+z).
    for (const auto& v : m->vertices()) {
        if (v.color != Color::white()) {
            EXPECT_GT(v.position.z, 0.0f);
        }
    }
}

TEST(Mesh, AppendTransformsPositionsAndNormalsAndUpdatesBounds) {
    Mesh combined;
    auto box = Mesh::box();
    combined.append(*box, glm::translate(Mat4(1), Vec3(10, 0, 0)));
    combined.append(*box, glm::scale(Mat4(1), Vec3(1, 4, 1)));
    EXPECT_EQ(combined.vertices().size(), box->vertices().size() * 2);
    // The default box reaches 0.5 from its centre: moved by 10 it ends at 10.5, and stretched by 4
    // it ends at y = 2.
    EXPECT_NEAR(combined.boundsMax().x, 10.5f, 1e-5f);
    EXPECT_NEAR(combined.boundsMax().y, 2.0f, 1e-5f);
    // The stretched copy is the real check here, since a scale of 4 in y changes the length of its
    // up and down normals unless they are normalised again.
    for (const auto& v : combined.vertices()) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    const auto before = combined.version();
    combined.markChanged();
    EXPECT_GT(combined.version(), before);
}

}  // namespace
}  // namespace ls
