// Draws the bundled promotion pictures: a full-screen picture and an icon for each game in the
// bundled feeds. Run `build/<preset>/promo_art assets/feeds/truminstudioads` after changing them.
// With --app-icons it draws the page's own icons instead (home screen, maskable, favicon):
// `build/<preset>/promo_art --app-icons assets/page/icons`.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/net/picture.h"
#include "platform/render/texture.h"

namespace {

using ls::Color;

// A shape as a signed distance (negative inside) at a point in the picture's unit square.
using Shape = std::function<float(float x, float y)>;

// Coordinates are in units of the height on both axes: y runs from 0 to 1 and x from 0 to w / h,
// so a circle stays round on a wide picture.
struct Canvas {
    ls::TexturePtr tex;
    int w, h;
    Canvas(int width, int height) : tex(std::make_shared<ls::Texture>(width, height)), w(width), h(height) {}

    // Row 0 gets `top` and the last row gets `bottom`. The height must be at least 2 because t
    // divides by h - 1; the smallest canvas made here is 32 high.
    void gradient(Color top, Color bottom) {
        for (int y = 0; y < h; ++y) {
            const float t = static_cast<float>(y) / static_cast<float>(h - 1);
            const Color c(top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                          top.b + (bottom.b - top.b) * t, 1);
            for (int x = 0; x < w; ++x) tex->setPixel(x, y, c);
        }
    }
    // Blends `c` over the picture where `shape` is inside, with a one-pixel soft edge.
    void fill(const Shape& shape, Color c) {
        // One pixel in shape units. It matches the division by h below as long as the canvas is at
        // least as wide as it is high, which holds for each canvas made here.
        const float px = 1.0f / static_cast<float>(std::min(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Samples the pixel's centre. On the 1024 x 512 picture the last column gives
                // 1023.5 / 512, just under 2.
                const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(h);
                const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
                // Turns distance into coverage: half a pixel or more inside gives 1, exactly on
                // the outline 0.5, half a pixel or more outside 0. The colour's own alpha then
                // scales it.
                const float a = std::clamp(0.5f - shape(u, v) / px, 0.0f, 1.0f) * c.a;
                if (a <= 0) continue;
                const Color o = tex->pixel(x, y);
                tex->setPixel(x, y,
                              Color(o.r + (c.r - o.r) * a, o.g + (c.g - o.g) * a, o.b + (c.b - o.b) * a, 1));
            }
    }
};

Shape circle(float cx, float cy, float r) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}
// hw and hh are half sizes. The box is shrunk by `round` and the distance then reduced by it,
// which rounds the corners and keeps the outer size, so `round` must not exceed the smaller half
// size. With no rounding, a point 0.03 past the side and 0.04 past the bottom gets hypot(0.03,
// 0.04) = 0.05.
Shape box(float cx, float cy, float hw, float hh, float round = 0) {
    return [=](float x, float y) {
        const float dx = std::abs(x - cx) - hw + round, dy = std::abs(y - cy) - hh + round;
        return std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f)) + std::min(std::max(dx, dy), 0.0f) - round;
    };
}
// `thick` is half the band's width: the band runs from r - thick to r + thick.
Shape ring(float cx, float cy, float r, float thick) {
    return [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - r) - thick; };
}
// Takes the largest of the signed distances to the three edge lines, so a point is inside only
// when it is inside each edge. Corners may be given in either turning order, but no two may
// coincide, since each edge is divided by its length.
Shape triangle(float ax, float ay, float bx, float by, float cx, float cy) {
    return [=](float x, float y) {
        auto edge = [&](float x0, float y0, float x1, float y1) {
            const float ex = x1 - x0, ey = y1 - y0, len = std::hypot(ex, ey);
            return ((x - x0) * ey - (y - y0) * ex) / len;
        };
        // The sign of the cross product tells the turning order. For (0,0), (1,0), (0,1) it is
        // positive, and the point (0.2, 0.3) gets -0.3 from the first edge, which is inside.
        const float s = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0 ? 1.0f : -1.0f;
        return std::max({s * edge(ax, ay, bx, by), s * edge(bx, by, cx, cy), s * edge(cx, cy, ax, ay)});
    };
}
// Inside `a` and outside `b`. The returned shape holds its own copies of both, so temporaries may
// be passed.
Shape minus(Shape a, Shape b) {
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

// Each game's motif, drawn in a square of side `s` at (ox, oy), in units of the picture height.
using Motif = std::function<void(Canvas&, float ox, float oy, float s)>;

void magnet(Canvas& c, float ox, float oy, float s) {
    auto at = [&](float x, float y) { return std::pair{ox + x * s, oy + y * s}; };
    auto [cx, cy] = at(0.5f, 0.45f);
    // The box begins at the ring's centre line and is wider than its outer radius of 0.34, so it
    // removes the lower half and leaves an arch.
    Shape u = minus(ring(cx, cy, 0.24f * s, 0.1f * s), box(cx, cy + 0.2f * s, 0.4f * s, 0.2f * s));
    c.fill(u, Color(0.88f, 0.18f, 0.2f));
    for (float side : {-1.0f, 1.0f}) {
        auto [bx, by] = at(0.5f + side * 0.24f, 0.62f);
        // Each leg spans 0.45 to 0.79 down the square, starting where the arch was cut and
        // matching the band's width. The pale tip comes after it because later fills cover earlier
        // ones.
        c.fill(box(bx, by, 0.1f * s, 0.17f * s), Color(0.88f, 0.18f, 0.2f));
        auto [tx, ty] = at(0.5f + side * 0.24f, 0.74f);
        c.fill(box(tx, ty, 0.1f * s, 0.06f * s), Color(0.9f, 0.92f, 0.95f));
    }
    for (int i = 0; i < 5; ++i) {
        auto [px, py] = at(0.14f + 0.18f * static_cast<float>(i), 0.9f);
        c.fill(box(px, py, 0.035f * s, 0.035f * s, 0.01f * s), Color(1.0f, 0.82f, 0.25f));
    }
}

void rocket(Canvas& c, float ox, float oy, float s) {
    auto X = [&](float x) { return ox + x * s; };
    auto Y = [&](float y) { return oy + y * s; };
    for (int i = 0; i < 4; ++i) {
        const float x = 0.15f + 0.23f * static_cast<float>(i);
        c.fill(box(X(x), Y(0.86f), 0.012f * s, 0.08f * s), Color(0.2f, 0.55f, 0.25f));
        c.fill(circle(X(x), Y(0.78f), 0.06f * s),
               i % 2 ? Color(1.0f, 0.45f, 0.6f) : Color(1.0f, 0.85f, 0.3f));
    }
    c.fill(box(X(0.5f), Y(0.45f), 0.1f * s, 0.2f * s, 0.05f * s), Color(0.95f, 0.95f, 0.98f));
    c.fill(triangle(X(0.4f), Y(0.27f), X(0.6f), Y(0.27f), X(0.5f), Y(0.08f)), Color(0.9f, 0.25f, 0.2f));
    // The two fins mirror each other and so turn in opposite directions, which triangle() allows
    // for.
    c.fill(triangle(X(0.4f), Y(0.5f), X(0.4f), Y(0.66f), X(0.28f), Y(0.68f)), Color(0.9f, 0.25f, 0.2f));
    c.fill(triangle(X(0.6f), Y(0.5f), X(0.6f), Y(0.66f), X(0.72f), Y(0.68f)), Color(0.9f, 0.25f, 0.2f));
    c.fill(circle(X(0.5f), Y(0.4f), 0.05f * s), Color(0.3f, 0.6f, 0.95f));
    c.fill(triangle(X(0.45f), Y(0.66f), X(0.55f), Y(0.66f), X(0.5f), Y(0.78f)), Color(1.0f, 0.7f, 0.2f));
}

void tiles(Canvas& c, float ox, float oy, float s) {
    const Color colors[] = {{0.98f, 0.85f, 0.35f}, {0.95f, 0.45f, 0.35f}, {0.55f, 0.85f, 0.95f}, {1, 1, 1}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            c.fill(box(ox + (0.25f + 0.25f * static_cast<float>(k)) * s,
                       oy + (0.2f + 0.2f * static_cast<float>(r)) * s, 0.1f * s, 0.08f * s, 0.025f * s),
                   colors[(r + k) % 4]);
    for (int i = 0; i < 2; ++i) {
        const float base = 0.8f + 0.09f * static_cast<float>(i);
        Shape wave = [=](float x, float y) {
            // Measures the vertical gap to the sine curve, not the true distance. The slope
            // reaches 0.03 * 18 = 0.54, so the stroke is slightly thinner on its steep parts.
            return std::abs(y - (oy + (base + 0.03f * std::sin((x - ox) / s * 18.0f)) * s)) - 0.025f * s;
        };
        // Cuts the wave to 0.4 either side of the middle, that is 0.1 to 0.9 across the square.
        Shape band = [=](float x, float y) {
            return std::max(wave(x, y), std::abs(x - (ox + 0.5f * s)) - 0.4f * s);
        };
        c.fill(band, Color(1, 1, 1, 0.85f));
    }
}

void plane(Canvas& c, float ox, float oy, float s) {
    auto X = [&](float x) { return ox + x * s; };
    auto Y = [&](float y) { return oy + y * s; };
    c.fill(circle(X(0.78f), Y(0.22f), 0.1f * s), Color(1.0f, 0.95f, 0.7f));
    c.fill(circle(X(0.25f), Y(0.75f), 0.09f * s), Color(1, 1, 1, 0.8f));
    c.fill(circle(X(0.36f), Y(0.73f), 0.11f * s), Color(1, 1, 1, 0.8f));
    c.fill(triangle(X(0.12f), Y(0.5f), X(0.88f), Y(0.3f), X(0.45f), Y(0.58f)), Color(0.97f, 0.97f, 1.0f));
    // Shares the edge from (0.45, 0.58) to (0.88, 0.3) with the lighter wing above, so the two
    // read as one folded sheet.
    c.fill(triangle(X(0.45f), Y(0.58f), X(0.88f), Y(0.3f), X(0.5f), Y(0.72f)), Color(0.78f, 0.82f, 0.9f));
    // The third dash is centred on the square's left edge and reaches 0.02 * s past it, so the
    // caller must leave a margin there. The icon's 0.04 is enough.
    for (int i = 0; i < 3; ++i)
        c.fill(box(X(0.12f - 0.06f * static_cast<float>(i)), Y(0.5f + 0.04f * static_cast<float>(i)),
                   0.02f * s, 0.006f * s),
               Color(1, 1, 1, 0.7f));
}

// `file` is a name stem, to which main adds _promo.png and _icon.png.
struct Game {
    const char* file;
    Color top, bottom;
    Motif motif;
};

}  // namespace

// The game's own icon: its magnet on its menu's night blue. A maskable icon keeps the motif inside
// the middle 80% circle that a launcher's mask always shows.
bool appIcons(const std::string& dir) {
    struct Icon {
        const char* file;
        int size;
        float motif;  // side of the motif's square, in units of the icon
    };
    // At 0.62 the motif's farthest point, an outer corner of its bottom row, lies about 0.59 *
    // 0.62 = 0.36 from the centre, within the circle's radius of 0.4. At 0.92 it would lie at
    // about 0.54.
    const Icon icons[] = {{"icon-192.png", 192, 0.92f},
                          {"icon-512.png", 512, 0.92f},
                          {"icon-maskable-512.png", 512, 0.62f},
                          {"icon-180.png", 180, 0.86f},
                          {"favicon-32.png", 32, 1.0f}};
    bool ok = true;
    for (const Icon& i : icons) {
        Canvas c(i.size, i.size);
        c.gradient(Color(0.16f, 0.26f, 0.48f), Color(0.06f, 0.09f, 0.18f));
        // Centres the motif: a side of 0.62 leaves 0.19 on each edge.
        const float at = (1 - i.motif) / 2;
        magnet(c, at, at, i.motif);
        // The save stands to the left of && so that it still runs after an earlier icon has
        // failed.
        ok = ls::savePng(*c.tex, dir + "/" + i.file) && ok;
    }
    return ok;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--app-icons") {
        if (appIcons(argv[2])) return 0;
        std::fprintf(stderr, "promo_art: could not write every icon in %s\n", argv[2]);
        return 1;
    }
    // Wrong arguments exit with 2, a failed write with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: promo_art FOLDER | promo_art --app-icons FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Game games[] = {
        {"lodestone_arena", Color(0.16f, 0.26f, 0.48f), Color(0.06f, 0.09f, 0.18f), magnet},
        {"rocket_gardens", Color(0.45f, 0.78f, 0.95f), Color(0.35f, 0.7f, 0.4f), rocket},
        {"tidal_tiles", Color(0.1f, 0.55f, 0.65f), Color(0.05f, 0.25f, 0.45f), tiles},
        {"paper_pilots", Color(1.0f, 0.6f, 0.35f), Color(0.55f, 0.35f, 0.7f), plane},
    };
    bool ok = true;
    for (const Game& g : games) {
        Canvas promo(1024, 512);
        promo.gradient(g.top, g.bottom);
        // Three motifs across the wide picture, the middle one large.
        g.motif(promo, 0.08f, 0.45f, 0.45f);
        // The picture is 2 units wide. The squares cover 0.08 to 0.53, 0.55 to 1.45 and 1.47 to
        // 1.92, so they do not overlap and the outer margins are equal.
        g.motif(promo, 0.55f, 0.05f, 0.9f);
        g.motif(promo, 1.47f, 0.45f, 0.45f);
        Canvas icon(256, 256);
        icon.gradient(g.top, g.bottom);
        g.motif(icon, 0.04f, 0.04f, 0.92f);
        // As with the app icons, one failed write does not stop the remaining pictures; it only
        // changes the message and exit status at the end.
        ok = ls::savePng(*promo.tex, dir + "/" + g.file + "_promo.png") && ok;
        ok = ls::savePng(*icon.tex, dir + "/" + g.file + "_icon.png") && ok;
    }
    if (!ok) std::fprintf(stderr, "promo_art: could not write every picture in %s\n", dir.c_str());
    return ok ? 0 : 1;
}
