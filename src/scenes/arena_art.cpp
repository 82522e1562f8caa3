/*
 * Builds the arena's materials and its prop, building and scenery meshes from simple solids, each
 * part placed by at or atRot as it is appended. Materials, props, city edges and the fixed scenery
 * shapes are made once and shared, so changing one changes it for everything that uses it, while
 * buildingMesh makes a new mesh per call. Props, buildings and edges only store a fill function
 * that runs later, so those functions capture their inputs by value.
 */
#include "scenes/arena_art.h"

#include <array>
#include <cmath>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/texture_generators.h"
#include "scenes/game_art.h"

namespace lodestone::arena_art {

namespace {
using ls::Color;
using ls::Mat4;
using ls::MeshPtr;
using ls::Vec3;

// The scale applies first, about the part's own origin, so p is the final position and is not
// scaled itself.
Mat4 at(Vec3 p, Vec3 s = Vec3(1)) {
    return glm::scale(glm::translate(Mat4(1), p), s);
}
// A part is turned about z, then x, then y, and moved last, so it turns in place before it goes to
// p. Swapping the calls can change the pose as soon as two angles are non-zero.
Mat4 atRot(Vec3 p, float degreesY, float degreesX = 0, float degreesZ = 0) {
    Mat4 m = glm::translate(Mat4(1), p);
    m = glm::rotate(m, glm::radians(degreesY), Vec3(0, 1, 0));
    m = glm::rotate(m, glm::radians(degreesX), Vec3(1, 0, 0));
    return glm::rotate(m, glm::radians(degreesZ), Vec3(0, 0, 1));
}

MeshPtr finish(MeshPtr m) {
    m->markChanged();
    return m;
}

const Color kPaints[] = {{0.85f, 0.15f, 0.15f}, {0.15f, 0.40f, 0.85f}, {0.95f, 0.80f, 0.15f},
                         {0.20f, 0.70f, 0.35f}, {0.92f, 0.92f, 0.92f}, {0.25f, 0.25f, 0.28f}};
const Color kTyre{0.08f, 0.08f, 0.09f};
const Color kGlass{0.35f, 0.55f, 0.70f};

// Cylinders stand along y, so 90 degrees about z lays each wheel along the x axle. Using the
// radius as the centre height puts the tyre's lowest point at y = 0.
void wheels(ls::Mesh& m, float halfWidth, float halfLength, float radius, float width) {
    auto wheel = ls::Mesh::cylinder(radius, width, 14);
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            m.append(*wheel, atRot(Vec3(sx * halfWidth, radius, sz * halfLength), 0, 0, 90), kTyre);
}

// Parts are laid out with the ground at y = 0 and the length of vehicles along z. v chooses the
// paint and wraps after the six entries of kPaints; kinds with fixed colours ignore it.
void buildParts(ls::Mesh& mesh, Kind kind, int v) {
    ls::Mesh* const m = &mesh;
    const Color paint = kPaints[v % std::size(kPaints)];
    switch (kind) {
        case Kind::Can:
            m->append(*ls::Mesh::cylinder(0.22f, 0.5f, 12), at(Vec3(0, 0.25f, 0)), paint);
            m->append(*ls::Mesh::cylinder(0.2f, 0.04f, 12), at(Vec3(0, 0.52f, 0)), Color(0.8f, 0.8f, 0.82f));
            break;
        case Kind::Hydrant:
            m->append(*ls::Mesh::cylinder(0.22f, 0.7f, 12), at(Vec3(0, 0.35f, 0)), Color(0.85f, 0.12f, 0.1f));
            m->append(*ls::Mesh::sphere(0.22f, 12, 8), at(Vec3(0, 0.72f, 0)), Color(0.85f, 0.12f, 0.1f));
            m->append(*ls::Mesh::cylinder(0.08f, 0.5f, 8), atRot(Vec3(0, 0.45f, 0), 0, 0, 90),
                      Color(0.9f, 0.8f, 0.2f));
            break;
        case Kind::Bench:
            m->append(*ls::Mesh::box(Vec3(2, 0.1f, 0.5f)), at(Vec3(0, 0.45f, 0)), Color(0.55f, 0.35f, 0.2f));
            m->append(*ls::Mesh::box(Vec3(2, 0.45f, 0.08f)), at(Vec3(0, 0.75f, -0.22f)),
                      Color(0.55f, 0.35f, 0.2f));
            for (float x : {-0.85f, 0.85f})
                m->append(*ls::Mesh::box(Vec3(0.08f, 0.45f, 0.5f)), at(Vec3(x, 0.22f, 0)),
                          Color(0.2f, 0.2f, 0.22f));
            break;
        case Kind::Bike: {
            auto tyre = ls::Mesh::torus(0.32f, 0.05f, 18, 6);
            // Ring radius 0.32 plus tube 0.05 gives 0.37, the height that rests the tyre on the
            // ground.
            for (float z : {-0.5f, 0.5f}) m->append(*tyre, atRot(Vec3(0, 0.37f, z), 90, 0, 90), kTyre);
            m->append(*ls::Mesh::box(Vec3(0.06f, 0.06f, 1.0f)), at(Vec3(0, 0.55f, 0)), paint);
            m->append(*ls::Mesh::box(Vec3(0.06f, 0.45f, 0.06f)), at(Vec3(0, 0.6f, -0.2f)), paint);
            m->append(*ls::Mesh::box(Vec3(0.5f, 0.05f, 0.05f)), at(Vec3(0, 0.9f, 0.45f)), kTyre);
            break;
        }
        case Kind::Car:
            m->append(*ls::Mesh::box(Vec3(1.8f, 0.6f, 3.8f)), at(Vec3(0, 0.6f, 0)), paint);
            // The cabin starts at height 0.895 and the body ends at 0.9, so they overlap slightly
            // and leave no gap.
            m->append(*ls::Mesh::box(Vec3(1.6f, 0.55f, 2.0f)), at(Vec3(0, 1.17f, -0.2f)), kGlass);
            wheels(*m, 0.9f, 1.2f, 0.35f, 0.3f);
            break;
        case Kind::Van:
            m->append(*ls::Mesh::box(Vec3(2.0f, 1.8f, 4.6f)), at(Vec3(0, 1.25f, -0.2f)), paint);
            m->append(*ls::Mesh::box(Vec3(1.9f, 0.7f, 0.05f)), at(Vec3(0, 1.6f, 2.06f)), kGlass);
            wheels(*m, 1.0f, 1.5f, 0.4f, 0.32f);
            break;
        case Kind::Bus:
            m->append(*ls::Mesh::box(Vec3(2.5f, 2.6f, 9.5f)), at(Vec3(0, 1.75f, 0)), paint);
            // The glass is wider than the body by 0.025 a side, so it shows as a band along both
            // flanks; being 0.9 shorter, it leaves the ends painted.
            m->append(*ls::Mesh::box(Vec3(2.55f, 0.8f, 8.6f)), at(Vec3(0, 2.25f, 0)), kGlass);
            wheels(*m, 1.2f, 3.4f, 0.5f, 0.35f);
            break;
        case Kind::Container: {
            const Color c = kPaints[(v + 2) % std::size(kPaints)];
            m->append(*ls::Mesh::box(Vec3(2.5f, 2.6f, 6.1f)), at(Vec3(0, 1.3f, 0)), c);
            // Eleven ribs from z = -2.75 to 2.75 stand 0.05 out from the sides, darkened to 80
            // percent so they read against the box.
            for (int i = -5; i <= 5; ++i)
                m->append(*ls::Mesh::box(Vec3(2.6f, 2.4f, 0.08f)), at(Vec3(0, 1.3f, i * 0.55f)),
                          Color(c.r * 0.8f, c.g * 0.8f, c.b * 0.8f));
            break;
        }
        case Kind::Crate:
            m->append(*ls::Mesh::box(Vec3(0.8f)), at(Vec3(0, 0.4f, 0)), Color(0.75f, 0.55f, 0.3f));
            m->append(*ls::Mesh::box(Vec3(0.84f, 0.12f, 0.84f)), at(Vec3(0, 0.4f, 0)),
                      Color(0.5f, 0.35f, 0.2f));
            break;
    }
    m->markChanged();
}

// Made when first drawn: a headless run never looks at it.
MeshPtr build(Kind kind, int v) {
    return std::make_shared<ls::Mesh>("metal", [kind, v](ls::Mesh& mesh) { buildParts(mesh, kind, v); });
}
}  // namespace

const Materials& materials() {
    static const Materials m = [] {
        Materials x;
        x.metal = ls::Material::create("Metal", Color(1, 1, 1));
        x.metalSeeThrough = ls::Material::create("MetalSeeThrough", Color(1, 1, 1, 0.35f));
        x.metalSeeThrough->transparent = true;
        game_art::BuildingWindowsDef facade;
        facade.wall = Color(0.9f, 0.9f, 0.9f);
        facade.window = Color(0.25f, 0.3f, 0.38f);
        facade.litWindow = Color(1.0f, 0.92f, 0.7f);
        x.building = ls::Material::create("Building", Color(1, 1, 1), game_art::buildingWindows(facade));
        x.buildingSeeThrough =
            ls::Material::create("BuildingSeeThrough", Color(0.85f, 0.92f, 1, 0.2f), x.building->mainTexture);
        x.buildingSeeThrough->transparent = true;
        x.road = ls::Material::create("Road", Color(1, 1, 1), game_art::roadMarkings());
        x.pavement = ls::Material::create(
            "Pavement", Color(1, 1, 1),
            ls::textures::checker(64, 64, 4, Color(0.72f, 0.71f, 0.68f), Color(0.64f, 0.63f, 0.6f)));
        x.grass = ls::Material::create(
            "Grass", Color(1, 1, 1),
            ls::textures::noise(64, 64, Color(0.28f, 0.55f, 0.22f), Color(0.38f, 0.68f, 0.3f), 6, 3, 5));
        x.water = ls::Material::create("Water", Color(0.3f, 0.6f, 0.9f, 0.85f));
        x.wall = ls::Material::create("Wall", Color(0.55f, 0.5f, 0.46f));
        x.opponent = ls::Material::create("Opponent", Color(1, 1, 1));
        x.plain = ls::Material::create("Plain", Color(1, 1, 1));
        x.pickupRing = ls::Material::create("PickupRing", Color(0.35f, 1.0f, 0.45f));
        x.pickupRing->unlit = true;
        x.awnings = {ls::textures::stripes(32, 32, 4, Color(0.9f, 0.2f, 0.2f), Color(1, 1, 1)),
                     ls::textures::stripes(32, 32, 4, Color(0.2f, 0.5f, 0.9f), Color(1, 1, 1)),
                     ls::textures::stripes(32, 32, 3, Color(0.2f, 0.7f, 0.3f), Color(1, 0.95f, 0.8f)),
                     ls::textures::stripes(32, 32, 5, Color(0.95f, 0.7f, 0.1f), Color(0.3f, 0.2f, 0.1f))};
        return x;
    }();
    return m;
}

// metalMesh takes the remainder by this count, so it must not be 0. Raising a count above six
// would cache duplicate meshes, since the paint index wraps there.
int variants(Kind kind) {
    switch (kind) {
        case Kind::Can:
        case Kind::Bike:
        case Kind::Car:
        case Kind::Van:
        case Kind::Bus:
            return 4;
        case Kind::Container:
            return 3;
        default:
            return 1;
    }
}

// Wrapping before the lookup keeps the cache small: car variants 1 and 5 both become 1 and get the
// same mesh.
MeshPtr metalMesh(Kind kind, int variant) {
    static std::map<std::pair<int, int>, MeshPtr> cache;
    const int v = variant % variants(kind);
    auto& slot = cache[{static_cast<int>(kind), v}];
    if (!slot) slot = build(kind, v);
    return slot;
}

// tint wraps over five colours. The result is not cached, so a caller that needs the same building
// twice should keep the pointer.
MeshPtr buildingMesh(Vec3 size, int tint) {
    static const Color kTints[] = {{0.93f, 0.85f, 0.72f},
                                   {0.75f, 0.82f, 0.9f},
                                   {0.9f, 0.72f, 0.65f},
                                   {0.8f, 0.8f, 0.8f},
                                   {0.72f, 0.86f, 0.76f}};
    // Made when first drawn: a headless run never looks at it.
    return std::make_shared<ls::Mesh>("building", [size, tint](ls::Mesh& mesh) {
        ls::Mesh* const m = &mesh;
        auto body = ls::Mesh::box(size);
        // Facade repeats: one window column block every ~4 units of width and ~8 of height.
        for (auto& vert : body->vertices()) {
            const Vec3 p = vert.position;
            // Faces looking along x are measured along z and the rest along x, starting from the
            // edge. A wall 12 wide and 16 high gets 12 / 4 = 3 repeats across and 16 / 8 = 2 up.
            const float across = std::abs(vert.normal.x) > 0.5f ? p.z + size.z / 2 : p.x + size.x / 2;
            // Roof and underside get one fixed texture point, which gives them a single colour
            // instead of windows.
            vert.uv = std::abs(vert.normal.y) > 0.5f ? ls::Vec2(0.05f, 0.05f)
                                                     : ls::Vec2(across / 4.0f, (p.y + size.y / 2) / 8.0f);
        }
        body->markChanged();
        // The box is centred on its origin, so lifting it by half its height puts the base at y =
        // 0.
        m->append(*body, at(Vec3(0, size.y / 2, 0)), kTints[tint % std::size(kTints)]);
        m->append(*ls::Mesh::box(Vec3(size.x + 0.4f, 0.5f, size.z + 0.4f)), at(Vec3(0, size.y + 0.25f, 0)),
                  Color(0.35f, 0.33f, 0.32f));
        m->markChanged();
    });
}

MeshPtr treeMesh() {
    static MeshPtr m = [] {
        auto t = std::make_shared<ls::Mesh>("tree");
        t->append(*ls::Mesh::cylinder(0.2f, 2.0f, 8), at(Vec3(0, 1, 0)), Color(0.45f, 0.3f, 0.18f));
        t->append(*ls::Mesh::sphere(1.3f, 12, 8), at(Vec3(0, 2.8f, 0)), Color(0.22f, 0.55f, 0.22f));
        return finish(t);
    }();
    return m;
}

MeshPtr cityEdgeMesh(float length) {
    // Along x, centred: a kerb, a low barrier wall in red and white blocks, and a dark fence with
    // a yellow top rail above it, so the edge reads from far off and never hides a magnet. Opposite
    // edges have the same length and share one mesh.
    static std::map<float, MeshPtr> cache;
    // A std::map reference stays valid as other lengths are added. The key is the exact float, so
    // nearly equal lengths get separate meshes.
    MeshPtr& kept = cache[length];
    if (kept) return kept;
    // Made when first drawn: a headless run never looks at it.
    kept = std::make_shared<ls::Mesh>("city edge", [length](ls::Mesh& mesh) {
        ls::Mesh* const t = &mesh;
        t->append(*ls::Mesh::box(Vec3(length, 0.25f, 3.0f)), at(Vec3(0, 0.125f, 0)),
                  Color(0.62f, 0.62f, 0.6f));
        // Blocks are stretched to fill the edge exactly: length 11 gives 4 blocks of 2.75. A
        // length under 2.5 would round down to 0 blocks and divide by zero below, so at least one
        // is made.
        const int blocks = std::max(1, static_cast<int>(length / 2.5f));
        const float block = length / static_cast<float>(blocks);
        for (int i = 0; i < blocks; ++i) {
            // This is the block's centre: with 4 blocks of 2.75 the first lies at -5.5 + 1.375 =
            // -4.125 and the last at 4.125.
            const float x = -length / 2 + block * (static_cast<float>(i) + 0.5f);
            const Color c = i % 2 == 0 ? Color(0.85f, 0.18f, 0.15f) : Color(0.95f, 0.95f, 0.95f);
            t->append(*ls::Mesh::box(Vec3(block, 1.0f, 0.8f)), at(Vec3(x, 0.75f, 0)), c);
            // Posts stand on the red blocks only, from the wall top at 1.25 to the middle of the
            // yellow rail at 2.85.
            if (i % 2 == 0)
                t->append(*ls::Mesh::box(Vec3(0.12f, 1.6f, 0.12f)), at(Vec3(x, 2.05f, 0)),
                          Color(0.15f, 0.16f, 0.2f));
        }
        t->append(*ls::Mesh::box(Vec3(length, 0.14f, 0.14f)), at(Vec3(0, 2.85f, 0)), Color(1.0f, 0.8f, 0.1f));
        t->append(*ls::Mesh::box(Vec3(length, 0.08f, 0.08f)), at(Vec3(0, 2.1f, 0)),
                  Color(0.15f, 0.16f, 0.2f));
        t->markChanged();
    });
    return kept;
}

MeshPtr lampMesh() {
    static MeshPtr m = [] {
        auto t = std::make_shared<ls::Mesh>("lamp");
        t->append(*ls::Mesh::cylinder(0.08f, 4.0f, 8), at(Vec3(0, 2, 0)), Color(0.2f, 0.22f, 0.25f));
        t->append(*ls::Mesh::sphere(0.25f, 10, 6), at(Vec3(0, 4.1f, 0)), Color(1, 0.95f, 0.75f));
        return finish(t);
    }();
    return m;
}

MeshPtr stallMesh() {
    static MeshPtr m = [] {
        auto t = std::make_shared<ls::Mesh>("stall");
        t->append(*ls::Mesh::box(Vec3(3, 0.1f, 2)), at(Vec3(0, 2.4f, 0)));
        return finish(t);
    }();
    return m;
}

MeshPtr ferrisFrameMesh() {
    static MeshPtr m = [] {
        auto t = std::make_shared<ls::Mesh>("ferrisFrame");
        for (float x : {-0.8f, 0.8f}) {
            // The two beams at each x lean 22 degrees towards each other and form an A: feet about
            // 4.3 from the centre line, tops about 0.14 from it.
            t->append(*ls::Mesh::box(Vec3(0.3f, 11, 0.3f)), atRot(Vec3(x, 5.2f, -2.2f), 0, 22),
                      Color(0.85f, 0.85f, 0.9f));
            t->append(*ls::Mesh::box(Vec3(0.3f, 11, 0.3f)), atRot(Vec3(x, 5.2f, 2.2f), 0, -22),
                      Color(0.85f, 0.85f, 0.9f));
        }
        return finish(t);
    }();
    return m;
}

MeshPtr ferrisWheelMesh() {
    static MeshPtr m = [] {
        auto t = std::make_shared<ls::Mesh>("ferrisWheel");
        // The wheel is built around its hub at the origin, not on the ground, so turning the
        // object turns it in place.
        t->append(*ls::Mesh::torus(5.0f, 0.2f, 40, 8), atRot(Vec3(0), 0, 0, 90), Color(0.95f, 0.3f, 0.4f));
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * 45.0f;
            t->append(*ls::Mesh::box(Vec3(0.15f, 10, 0.15f)), atRot(Vec3(0), 0, a), Color(0.9f, 0.9f, 0.95f));
            const float r = glm::radians(a);
            // A cabin sits at the spoke's end: at 90 degrees the cosine is 0 and the sine 1,
            // giving y = 0 and z = 5. Its box is not rotated, so its floor is level in the
            // starting pose. Cabins 6 and 7 repeat the first two paints.
            t->append(*ls::Mesh::box(Vec3(1.0f, 0.9f, 1.0f)), at(Vec3(0, 5 * std::cos(r), 5 * std::sin(r))),
                      kPaints[i % std::size(kPaints)]);
        }
        return finish(t);
    }();
    return m;
}

MeshPtr signMesh() {
    static MeshPtr m = [] {
        auto t = std::make_shared<ls::Mesh>("sign");
        t->append(*ls::Mesh::torus(1.2f, 0.45f, 24, 10), atRot(Vec3(0), 0, 90), Color(0.95f, 0.55f, 0.7f));
        return finish(t);
    }();
    return m;
}

MeshPtr ballMesh() {
    static MeshPtr m = [] {
        auto t = std::make_shared<ls::Mesh>("ball");
        // Raised by its own radius, the ball rests on y = 0.
        t->append(*ls::Mesh::sphere(0.6f, 16, 10), at(Vec3(0, 0.6f, 0)), Color(1.0f, 0.85f, 0.2f));
        return finish(t);
    }();
    return m;
}

}  // namespace lodestone::arena_art
