/*
 * Holds each mesh generator to valid triangles, unit normals and exact bounds, by running one
 * parameterised case per shape through expectValidMesh. Further tests cover appending under a
 * transform and meshes whose maker function runs only when something first needs the result. Those
 * compare a late mesh with the same box made at once.
 */
#include "platform/render/mesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/engine.h"
#include "platform/render/mesh_checks.h"

namespace ls {
namespace {

struct MeshCase {
    const char* name;
    std::function<MeshPtr()> make;
    Vec3 min, max;
};

class MeshShapes : public ::testing::TestWithParam<MeshCase> {};

TEST_P(MeshShapes, IsAClosedListOfValidTrianglesWithTheAskedExtent) {
    const MeshCase& c = GetParam();
    expectValidMesh(*c.make(), c.min, c.max, c.name);
}

// Sizes are full extents centred on the origin, so the bounds are half of them: the box's 4 in y
// gives -2 to 2. The capsule's height 3 includes its round ends, hence 1.5. The torus reaches 1 +
// 0.25 = 1.25 in x and z but only 0.25 in y.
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
            "torus", [] { return Mesh::torus(1, 0.25f); }, {-1.25f, -0.25f, -1.25f}, {1.25f, 0.25f, 1.25f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mesh, AppendTransformsPositionsAndNormalsAndUpdatesBounds) {
    Mesh combined;
    auto box = Mesh::box();
    combined.append(*box, glm::translate(Mat4(1), Vec3(10, 0, 0)));
    // The first copy sets the largest x, 10 + 0.5, and this one the largest y, 0.5 * 4 = 2. The
    // uneven scale also stretches normals, so append has to bring them back to unit length.
    combined.append(*box, glm::scale(Mat4(1), Vec3(1, 4, 1)));
    EXPECT_EQ(combined.vertices().size(), box->vertices().size() * 2);
    EXPECT_NEAR(combined.boundsMax().x, 10.5f, 1e-5f);
    EXPECT_NEAR(combined.boundsMax().y, 2.0f, 1e-5f);
    for (const auto& v : combined.vertices()) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
    const auto before = combined.version();
    combined.markChanged();
    EXPECT_GT(combined.version(), before);
}

// A mesh made on first use reads as one made at once, whichever reader comes first, and an
// unmade mesh appended to another is made for it.
TEST(Mesh, MadeOnFirstUseAsIfMadeAtOnce) {
    Engine engine(EngineSettings{.visuals = false});  // draws nothing: made meshes wait
    const Mat4 up = glm::translate(Mat4(1), Vec3(0, 2, 0));
    // Each call gives a fresh unmade mesh, so every reader below gets its turn at being first.
    auto make = [&] {
        return std::make_shared<Mesh>("later", [up](Mesh& m) {
            m.append(*Mesh::box(Vec3(2)), up);
            m.markChanged();
        });
    };
    const auto now = Mesh::box(Vec3(2));
    const std::function<void(const Mesh&)> firstReads[] = {
        [](const Mesh& m) { (void)m.boundsMin(); },
        [](const Mesh& m) { (void)m.vertices(); },
        [](const Mesh& m) { (void)m.version(); },
    };
    for (const auto& read : firstReads) {
        auto later = make();
        read(*later);
        EXPECT_EQ(later->boundsMin(), Vec3(-1, 1, -1));
        EXPECT_EQ(later->boundsMax(), Vec3(1, 3, 1));
        EXPECT_EQ(later->vertices().size(), now->vertices().size());
        EXPECT_EQ(later->indices(), now->indices());
        EXPECT_GT(later->version(), 1u);
    }
    Mesh both("both");
    // The appended mesh dies at the end of this statement, so its geometry must be in the target
    // by then.
    both.append(*make(), Mat4(1));
    EXPECT_EQ(both.boundsMax(), Vec3(1, 3, 1));
    // A window opening builds what still waits.
    auto waiting = make();
    Mesh::buildAllWaiting();
    EXPECT_EQ(waiting->boundsMax(), Vec3(1, 3, 1));
}

}  // namespace
}  // namespace ls
