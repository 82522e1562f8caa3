/*
 * Builds triangle meshes in memory, either from ready-made shapes or from a function given by the
 * caller. The shape makers write rows of vertices, caps or quads, join them through indices, and
 * finish with markChanged(), which works out the bounds and bumps the counters that tell the
 * renderer its copy is stale. A mesh given a build function may sit on a shared waiting list until
 * something first uses it, so methods that touch the arrays directly call buildNow() first. One
 * release hook, shared by all meshes, runs as each is destroyed.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <numbers>

#include "platform/render/made_on_use.h"

namespace ls {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
Mesh::ReleaseHook gReleaseHook = nullptr;

std::uint32_t vertexCount(const Mesh& m) {
    return static_cast<std::uint32_t>(m.vertices().size());
}

// Triangles between two rows of `cols`+1 vertices starting at r0 and r1 (r1 below r0).
void stitchRows(Mesh& m, std::uint32_t r0, std::uint32_t r1, int cols) {
    // Both rows must hold cols+1 vertices. With r0 = 0, r1 = 25 and i = 0 the triangles are 0, 25,
    // 1 and 1, 25, 26, which face outward when r1 is the lower row.
    for (int i = 0; i < cols; ++i) {
        const std::uint32_t a = r0 + i, b = r0 + i + 1, c = r1 + i, d = r1 + i + 1;
        m.indices().insert(m.indices().end(), {a, c, b, b, c, d});
    }
}

// A ring of vertices around y at height y, normal given by `normalAt`.
template <class F>
void addRing(Mesh& m, float radius, float y, int segments, float v, F normalAt) {
    // Runs to `segments` inclusive: the last vertex repeats the first one's position but has u = 1
    // instead of 0, so the texture closes without running backwards over the last strip.
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 dir(std::sin(a), 0, std::cos(a));
        m.vertices().push_back({dir * radius + Vec3(0, y, 0), normalAt(dir),
                                Vec2(static_cast<float>(i) / static_cast<float>(segments), v),
                                Color::white()});
    }
}

// The cap gets rim vertices of its own because its normals point along y, while the side's point
// outward at the same positions.
void addCap(Mesh& m, float radius, float y, int segments, bool top) {
    const std::uint32_t centre = vertexCount(m);
    const Vec3 n(0, top ? 1.0f : -1.0f, 0);
    m.vertices().push_back({Vec3(0, y, 0), n, Vec2(0.5f), Color::white()});
    for (int i = 0; i <= segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        const Vec3 dir(std::sin(a), 0, std::cos(a));
        m.vertices().push_back(
            {dir * radius + Vec3(0, y, 0), n, Vec2(0.5f) + Vec2(dir.x, dir.z) * 0.5f, Color::white()});
    }
    // Rim vertices follow the centre, so the last b is centre + segments + 1, the repeated first
    // point. The bottom swaps a and b to face down.
    for (int i = 0; i < segments; ++i) {
        const std::uint32_t a = centre + 1 + i, b = centre + 2 + i;
        if (top)
            m.indices().insert(m.indices().end(), {centre, a, b});
        else
            m.indices().insert(m.indices().end(), {centre, b, a});
    }
}

}  // namespace

Mesh::Mesh(std::string name) : name_(std::move(name)) {}

Mesh::Mesh(std::string name, std::function<void(Mesh&)> build)
    : name_(std::move(name)), build_(std::move(build)) {
    if (render_detail::nothingDraws())
        render_detail::Waiting<Mesh>::add(this);
    else
        buildDeferred();
}

void Mesh::buildAllWaiting() {
    render_detail::Waiting<Mesh>::makeAll([](const Mesh& m) { m.buildNow(); });
}

// Const because reading accessors can trigger it. `build_` is emptied before the builder runs, so
// the builder's own calls to vertices() or addQuad() don't start it again.
void Mesh::buildDeferred() const {
    render_detail::Waiting<Mesh>::make(*this, build_);
}

Mesh::~Mesh() {
    // A build function still held means the mesh may be on the waiting list, which keeps raw
    // pointers; it must come off before the memory goes.
    if (build_) render_detail::Waiting<Mesh>::remove(this);
    if (gReleaseHook) gReleaseHook(*this);
}

void Mesh::setReleaseHook(ReleaseHook hook) {
    gReleaseHook = hook;
}

// Starts again from the first vertex, since edits may have moved or removed vertices that the old
// bounds covered.
void Mesh::markChanged() {
    buildNow();
    boundFrom(0);
}

void Mesh::boundFrom(std::size_t first) {
    // Seeds from a real vertex rather than zero, so a mesh lying away from the origin doesn't have
    // the origin in its bounds. An empty mesh gets zero bounds.
    if (first == 0) min_ = max_ = vertices_.empty() ? Vec3(0) : vertices_.front().position;
    for (std::size_t i = first; i < vertices_.size(); ++i) {
        min_ = glm::min(min_, vertices_[i].position);
        max_ = glm::max(max_, vertices_[i].position);
    }
    bounded_ = vertices_.size();
    ++version_;
    ++changes_;
}

// Leaves bounds and version alone; call markChanged() after the last quad. With 4 vertices
// present, the new indices are 4, 5, 6 and 4, 6, 7.
void Mesh::addQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
    buildNow();
    const std::uint32_t base = vertexCount(*this);
    vertices_.insert(vertices_.end(), {a, b, c, d});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void Mesh::append(const Mesh& other, const Mat4& m, Color tint) {
    buildNow();
    other.buildNow();
    // Taken after both builds, as building could add vertices to this mesh and shift where the new
    // part starts.
    const std::uint32_t base = vertexCount(*this);
    // The inverse transpose keeps normals perpendicular to their surfaces under uneven scaling;
    // they are normalised again below because it can change their length.
    const glm::mat3 nm = glm::inverseTranspose(glm::mat3(m));
    for (Vertex v : other.vertices_) {
        v.position = Vec3(m * Vec4(v.position, 1));
        v.normal = glm::normalize(nm * v.normal);
        v.color = Color(v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * tint.a);
        vertices_.push_back(v);
    }
    for (auto i : other.indices_) indices_.push_back(base + i);
    // Meshes are built by appending many parts: the bounds grow by the new part alone, unless
    // vertices were added since they were last worked out.
    boundFrom(bounded_ == base ? base : 0);
}

std::shared_ptr<Mesh> Mesh::box(Vec3 size) {
    auto m = std::make_shared<Mesh>("Box");
    const Vec3 h = size * 0.5f;
    // Each face: its normal and two in-plane axes (u across, v up) so the quad winds outward.
    struct Face {
        Vec3 n, u, v;
    };
    const Face faces[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& f : faces) {
        // Signs pick the corner and h scales it: for size (2, 4, 6), the +z face's (-1, -1) corner
        // is (-1, -2, 3).
        auto corner = [&](float su, float sv, Vec2 uv) {
            return Vertex{(f.n + f.u * su + f.v * sv) * h, f.n, uv, Color::white()};
        };
        // Seen from outside, -u is the viewer's right (left-handed world): a picture reads true.
        m->addQuad(corner(-1, -1, {1, 1}), corner(1, -1, {0, 1}), corner(1, 1, {0, 0}),
                   corner(-1, 1, {1, 0}));
    }
    m->markChanged();
    return m;
}

// With 24 segments this makes two side rings of 25 vertices and two caps of 26, 102 in all.
std::shared_ptr<Mesh> Mesh::cylinder(float radius, float height, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>("Cylinder");
    const float h = height * 0.5f;
    const std::uint32_t top = vertexCount(*m);
    addRing(*m, radius, h, segments, 0, [](Vec3 d) { return d; });
    const std::uint32_t bottom = vertexCount(*m);
    addRing(*m, radius, -h, segments, 1, [](Vec3 d) { return d; });
    stitchRows(*m, top, bottom, segments);
    addCap(*m, radius, h, segments, true);
    addCap(*m, radius, -h, segments, false);
    m->markChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
    segments = std::max(3, segments);
    // With a single ring both rows would be poles, leaving no surface between them.
    rings = std::max(2, rings);
    auto m = std::make_shared<Mesh>("Sphere");
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * static_cast<float>(r) / static_cast<float>(rings);
        const float y = std::cos(phi), ring = std::sin(phi);
        addRing(*m, radius * ring, radius * y, segments, static_cast<float>(r) / static_cast<float>(rings),
                [&](Vec3 d) { return glm::normalize(Vec3(d.x * ring, y, d.z * ring) + Vec3(0, 1e-6f, 0)); });
        // Row r starts at r * (segments + 1), which holds only because the mesh began empty and
        // each row adds exactly that many vertices.
        if (r > 0) stitchRows(*m, (r - 1) * (segments + 1), r * (segments + 1), segments);
    }
    m->markChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::plane(float width, float depth, Vec2 uvRepeat) {
    auto m = std::make_shared<Mesh>("Plane");
    const float w = width * 0.5f, d = depth * 0.5f;
    const Vec3 n(0, 1, 0);
    // Seen from above facing +z, the picture's top is at +z and its right at +x.
    m->addQuad({{-w, 0, d}, n, {0, 0}, Color::white()}, {{w, 0, d}, n, {uvRepeat.x, 0}, Color::white()},
               {{w, 0, -d}, n, uvRepeat, Color::white()}, {{-w, 0, -d}, n, {0, uvRepeat.y}, Color::white()});
    m->markChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::capsule(float radius, float height, int segments) {
    segments = std::max(3, segments);
    auto m = std::make_shared<Mesh>("Capsule");
    // Distance from the middle to each hemisphere's centre: height 2 and radius 0.5 give 0.5,
    // putting the tips at y = ±1. A height below 2 * radius gives 0, hence a plain sphere.
    const float offset = std::max(0.0f, height * 0.5f - radius);
    const int half = std::max(2, segments / 4);
    int row = 0;
    // Top hemisphere rows then bottom ones; the band between the two equator rows is the side.
    for (int hemi = 0; hemi < 2; ++hemi) {
        for (int r = 0; r <= half; ++r) {
            // The top runs from 0 to a quarter turn's pi/2 and the bottom from pi/2 to pi, so the
            // equator is made twice, once at each offset. With half = 6 that is 14 rows, and v is
            // row / 13.
            const float phi = kPi * 0.5f * (static_cast<float>(r + hemi * half) / static_cast<float>(half));
            const float y = std::cos(phi), ring = std::sin(phi);
            const float yOff = hemi == 0 ? offset : -offset;
            addRing(
                *m, radius * ring, radius * y + yOff, segments, static_cast<float>(row) / (2.0f * half + 1),
                [&](Vec3 d) { return glm::normalize(Vec3(d.x * ring, y, d.z * ring) + Vec3(0, 1e-6f, 0)); });
            if (row > 0) stitchRows(*m, (row - 1) * (segments + 1), row * (segments + 1), segments);
            ++row;
        }
    }
    m->markChanged();
    return m;
}

std::shared_ptr<Mesh> Mesh::torus(float radius, float tube, int segments, int sides) {
    segments = std::max(3, segments);
    sides = std::max(3, sides);
    auto m = std::make_shared<Mesh>("Torus");
    for (int s = 0; s <= sides; ++s) {
        const float b = 2 * kPi * static_cast<float>(s) / static_cast<float>(sides);
        for (int i = 0; i <= segments; ++i) {
            const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            const Vec3 dir(std::sin(a), 0, std::cos(a));
            // b goes round the tube from its outer edge upward: radius 0.5 and tube 0.15 reach
            // 0.65 from the axis at b = 0 and 0.35 at b = pi.
            const Vec3 n = dir * std::cos(b) + Vec3(0, std::sin(b), 0);
            m->vertices().push_back({dir * radius + n * tube, n,
                                     Vec2(static_cast<float>(i) / static_cast<float>(segments),
                                          static_cast<float>(s) / static_cast<float>(sides)),
                                     Color::white()});
        }
        // The newer row is passed first, unlike in the sphere: rows here start by climbing, and
        // the swap keeps the triangles facing outward.
        if (s > 0) stitchRows(*m, s * (segments + 1), (s - 1) * (segments + 1), segments);
    }
    m->markChanged();
    return m;
}

}  // namespace ls
