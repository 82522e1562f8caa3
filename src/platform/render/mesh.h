#pragma once
// Meshes made in code: triangle lists with positions, normals, texture coordinates and vertex
// colours, kept in memory and uploaded by the renderer. Shared assets; hold them by shared_ptr.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace ls {

struct Vertex {
    Vec3 position{0};
    Vec3 normal{0, 1, 0};
    Vec2 uv{0};
    Color color = Color::white();  // multiplies the material's colour
};

class Mesh {
public:
    explicit Mesh(std::string name = {});
    // A mesh made by `build`. Made while the current engine draws nothing (a headless run skipping
    // its visuals), it is built the first time anything reads or changes it, or when a window opens
    // (buildAllWaiting), so `build` holds copies of what it uses; otherwise at once.
    Mesh(std::string name, std::function<void(Mesh&)> build);
    // Builds every mesh still waiting for its first use: a window's renderer calls it as it
    // attaches, so nothing made for a run without one is built in the middle of a frame.
    static void buildAllWaiting();
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Centred on the origin; `size` is the full extent on each axis. UVs span each face.
    static std::shared_ptr<Mesh> box(Vec3 size = Vec3(1));
    // Upright along y, from -height/2 to height/2, with caps.
    static std::shared_ptr<Mesh> cylinder(float radius = 0.5f, float height = 1, int segments = 24);
    static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 24, int rings = 16);
    // In the x-z plane facing +y, `uvRepeat` texture repeats across it.
    static std::shared_ptr<Mesh> plane(float width = 10, float depth = 10, Vec2 uvRepeat = Vec2(1));
    // Upright along y; `height` includes both hemispheres (at least 2*radius).
    static std::shared_ptr<Mesh> capsule(float radius = 0.5f, float height = 2, int segments = 24);
    // In the x-z plane: `radius` to the tube's centre, `tube` the tube's radius.
    static std::shared_ptr<Mesh> torus(float radius = 0.5f, float tube = 0.15f, int segments = 32,
                                       int sides = 12);

    const std::string& name() const { return name_; }
    std::vector<Vertex>& vertices() {
        buildNow();
        return vertices_;
    }
    const std::vector<Vertex>& vertices() const {
        buildNow();
        return vertices_;
    }
    std::vector<std::uint32_t>& indices() {
        buildNow();
        return indices_;
    }
    const std::vector<std::uint32_t>& indices() const {
        buildNow();
        return indices_;
    }
    // Recomputes the bounds and bumps the version; call after editing vertices or indices.
    void markChanged();
    std::uint64_t version() const {
        buildNow();
        return version_;
    }
    // Bumped by every markChanged() of any mesh; an unchanged count means no mesh changed.
    static std::uint64_t changes() { return changes_; }

    // Local axis-aligned bounds.
    Vec3 boundsMin() const {
        buildNow();
        return min_;
    }
    Vec3 boundsMax() const {
        buildNow();
        return max_;
    }
    // Appends the quad a-b-c-d (counter-clockwise seen from the front) as two triangles.
    void addQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d);
    // Appends `other` transformed by `m` (normals by its inverse transpose).
    void append(const Mesh& other, const Mat4& m, Color tint = Color::white());

    // Called from ~Mesh so the renderer can free the mesh's GPU copy (the renderer's business).
    using ReleaseHook = void (*)(Mesh&);
    static void setReleaseHook(ReleaseHook hook);

private:
    void buildNow() const {
        if (build_) buildDeferred();
    }
    void buildDeferred() const;
    // The bounds over the vertices from `first` on, with those before it already in them (0: all).
    void boundFrom(std::size_t first);
    std::string name_;
    std::vector<Vertex> vertices_;
    std::vector<std::uint32_t> indices_;
    Vec3 min_{0}, max_{0};
    std::size_t bounded_ = 0;                   // how many of the vertices the bounds were worked out over
    mutable std::function<void(Mesh&)> build_;  // empty once built
    std::uint64_t version_ = 1;
    static inline std::uint64_t changes_ = 0;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace ls
