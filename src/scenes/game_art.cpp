/*
 * Builds one mesh and two textures from plain numbers. The magnet is a square bar swept along a
 * list of centre-line points, each carrying its direction and colour. The two textures are
 * computed texel by texel from u and v, with a hash in place of a random generator, so equal
 * arguments give equal pictures.
 */
#include "scenes/game_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/render/texture_generators.h"

namespace lodestone::game_art {

namespace {
using ls::Color;
using ls::Vec2;
using ls::Vec3;
constexpr float kPi = std::numbers::pi_v<float>;
}  // namespace

ls::MeshPtr horseshoeMagnet(float size, float thickness, int segments) {
    segments = std::max(4, segments);
    auto m = std::make_shared<ls::Mesh>("HorseshoeMagnet");
    // Capping the bar at 0.9 of the size keeps the bend radius above zero for a positive size. The
    // defaults give t 0.25 and bend 0.375, so the outer half-width is 0.375 + 0.125 = 0.5.
    const float t = std::min(thickness, size * 0.9f);
    const float bend = std::max(0.01f, (size - t) * 0.5f);  // radius of the bend's centre line
    const float arm = bend;                                 // straight part of each arm
    const float tip = arm * 0.45f;                          // pole pieces
    const Color body = Color::white(), pole(0.82f, 0.84f, 0.88f);

    // The centre line from one pole round the bend to the other, with each point's colour.
    struct PathPoint {
        Vec3 p, tangent;
        Color color;
    };
    std::vector<PathPoint> path;
    // Before the shift z runs from -(bend + t/2) to arm, which is -0.5 to 0.375 with the defaults.
    // Adding 0.0625 makes that -0.4375 to 0.4375.
    const float zShift = (bend + t * 0.5f - arm) * 0.5f;  // centre the shape along z
    auto at = [&](Vec3 p) { return p + Vec3(0, 0, zShift); };
    path.push_back({at({bend, 0, arm}), {0, 0, -1}, pole});
    path.push_back({at({bend, 0, arm - tip}), {0, 0, -1}, pole});
    // Same position as the point before but in the body colour, so grey and white meet in a hard
    // edge instead of blending along the arm.
    path.push_back({at({bend, 0, arm - tip}), {0, 0, -1}, body});
    // Sweeps half a circle from +x through -z to -x. The first and last angles have the tangents
    // of the two straight arms, so the bar joins them without a kink.
    for (int i = 0; i <= segments; ++i) {
        const float a = kPi * static_cast<float>(i) / static_cast<float>(segments);
        path.push_back(
            {at({bend * std::cos(a), 0, -bend * std::sin(a)}), {-std::sin(a), 0, -std::cos(a)}, body});
    }
    path.push_back({at({-bend, 0, arm - tip}), {0, 0, 1}, body});
    path.push_back({at({-bend, 0, arm - tip}), {0, 0, 1}, pole});
    path.push_back({at({-bend, 0, arm}), {0, 0, 1}, pole});

    const Vec3 up(0, 1, 0);
    const float h = t * 0.5f;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const PathPoint& a = path[i];
        const PathPoint& b = path[i + 1];
        if (a.color != b.color) continue;  // a colour seam: zero-length step
        // Tangent cross up points to the outside of the U all the way round: +x on the first arm,
        // -z at the middle of the bend, -x on the second arm.
        const Vec3 sa = glm::normalize(glm::cross(a.tangent, up)),
                   sb = glm::normalize(glm::cross(b.tangent, up));
        auto v = [&](const PathPoint& p, Vec3 side, float ss, float su, Vec3 n) {
            return ls::Vertex{p.p + side * (ss * h) + up * (su * h), n, Vec2(0), p.color};
        };
        // Outer, inner, top and bottom faces of this step.
        m->addQuad(v(a, sa, 1, -1, sa), v(b, sb, 1, -1, sb), v(b, sb, 1, 1, sb), v(a, sa, 1, 1, sa));
        m->addQuad(v(a, sa, -1, 1, -sa), v(b, sb, -1, 1, -sb), v(b, sb, -1, -1, -sb), v(a, sa, -1, -1, -sa));
        m->addQuad(v(a, sa, 1, 1, up), v(b, sb, 1, 1, up), v(b, sb, -1, 1, up), v(a, sa, -1, 1, up));
        m->addQuad(v(a, sa, -1, -1, -up), v(b, sb, -1, -1, -up), v(b, sb, 1, -1, -up), v(a, sa, 1, -1, -up));
    }
    // Pole faces at both tips, facing along the path outward.
    for (const PathPoint* p : {&path.front(), &path.back()}) {
        // The path enters the bar at its front and leaves it at its back, so only the front
        // tangent has to be reversed.
        const Vec3 out = p == &path.front() ? -p->tangent : p->tangent;
        const Vec3 side = glm::normalize(glm::cross(out, up));
        auto v = [&](float ss, float su) {
            return ls::Vertex{p->p + side * (ss * h) + up * (su * h), out, Vec2(0), pole};
        };
        m->addQuad(v(-1, -1), v(1, -1), v(1, 1), v(-1, 1));
    }
    m->markChanged();
    return m;
}

ls::TexturePtr buildingWindows(const BuildingWindowsDef& d) {
    const int cols = std::max(1, d.columns), rows = std::max(1, d.rows);
    // Staying below one half leaves some pane in each cell and keeps the divisor 1 - 2 * margin in
    // the sheen above zero.
    const float margin = std::clamp(d.frame, 0.0f, 0.49f);
    return ls::textures::fill(d.width, d.height, "BuildingWindows", [=](float u, float v, int, int) {
        const float cu = u * static_cast<float>(cols), cv = v * static_cast<float>(rows);
        // The whole part names the cell and the remainder the place inside it: u 0.35 over 4
        // columns is 1.4, so column 1 at 0.4.
        const int ci = static_cast<int>(cu), ri = static_cast<int>(cv);
        const float fu = cu - static_cast<float>(ci), fv = cv - static_cast<float>(ri);
        if (fu < margin || fu > 1 - margin || fv < margin || fv > 1 - margin) return d.wall;
        // Hashing the cell and not the texel gives a whole pane one state.
        const bool lit = ls::textures::hash01(static_cast<std::uint32_t>(ci), static_cast<std::uint32_t>(ri),
                                              d.seed) < d.litFraction;
        // A little sky reflection toward the top of each pane.
        const float sheen = 0.15f * (1 - (fv - margin) / (1 - 2 * margin));
        return ls::textures::mix(lit ? d.litWindow : d.window, Color::white(), sheen);
    });
}

ls::TexturePtr roadMarkings(const RoadMarkingsDef& d) {
    return ls::textures::fill(d.width, d.height, "RoadMarkings", [d](float u, float v, int x, int y) {
        const float grain =
            (ls::textures::hash01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 7) - 0.5f) *
            0.06f;
        // One grain value, at most 0.03 either way, goes to all three channels, so the asphalt
        // varies in brightness and not in hue.
        Color c(d.asphalt.r + grain, d.asphalt.g + grain, d.asphalt.b + grain, d.asphalt.a);
        if (std::abs(u - 0.5f) < d.lineWidth * 0.5f && v < d.dashFraction) c = d.line;
        // Tested last, so a side line wins wherever a wide centre line would overlap it.
        if (d.edgeWidth > 0 && (u < d.edgeWidth || u > 1 - d.edgeWidth)) c = d.edge;
        return c;
    });
}

}  // namespace lodestone::game_art
