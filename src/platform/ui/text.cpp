/*
 * Lays styled runs out as positioned glyphs and appends them to the draw list as quads. layoutOnce
 * flattens the runs into items, breaks them into lines, measures the lines and then places the
 * glyphs, using per-thread scratch vectors. layoutText wraps it and repeats the work if the font
 * library's generation changed meanwhile. Text::populate keeps its layout until the text or a
 * setting in its key changes, applying position, tint and group alpha only as quads are appended;
 * drawLabel takes the same path without a cache.
 */
#include "platform/ui/text.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/data/utf8.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_system.h"

namespace ls {

namespace {

// One code point with the style of its run and its glyph. A newline keeps an empty glyph and
// serves only to end a line.
struct Item {
    char32_t cp;
    int px;
    bool bold;
    Color color;
    Glyph glyph;
};

// A half-open range of item indices. The newline or space at which a line breaks belongs to
// neither neighbour.
struct Line {
    std::size_t begin, end;
};

// The share of the free space that goes before the content: 0, 0.5 or 1 for index 0, 1 or 2. Rows
// use it as well as columns.
float alignFactor(int column) {
    return column * 0.5f;
}

// `width` leaves out trailing spaces and is what alignment uses; `fullWidth` includes them.
struct LineMetrics {
    float width, fullWidth, ascender, descender, height;
};

// Kept between layouts, so laying out a label every frame takes no new memory; made roomy, so a
// label longer than any before it mid-match takes none either.
struct Scratch {
    Scratch() {
        items.reserve(1024);
        lines.reserve(64);
        lm.reserve(64);
    }
    std::vector<Item> items;
    std::vector<Line> lines;
    std::vector<LineMetrics> lm;
};

// A layout's room for glyphs, grown in steps, so a label whose text changes rarely needs more.
void makeRoom(std::vector<LaidGlyph>& glyphs, std::size_t n) {
    // Capacity goes to the next power of two and at least 32, so 100 glyphs reserve 128.
    if (glyphs.capacity() < n) glyphs.reserve(std::bit_ceil(std::max<std::size_t>(n, 32)));
}

void layoutOnce(FontLibrary& fonts, const std::vector<TextRun>& runs, const TextLayoutOptions& o,
                TextLayout& out) {
    thread_local Scratch scratch;
    std::vector<Item>& items = scratch.items;
    std::vector<Line>& lines = scratch.lines;
    std::vector<LineMetrics>& lm = scratch.lm;
    items.clear();
    lines.clear();
    lm.clear();
    for (const TextRun& run : runs) {
        // Size in whole screen pixels: 24 units at a scale of 1.5 give 36. The clamp keeps tiny
        // sizes at one pixel and large ones within the font library's limit.
        const int px = std::clamp(static_cast<int>(std::lround(run.style.size * o.pixelScale)), 1,
                                  FontLibrary::kMaxPixelSize);
        for (std::size_t i = 0; i < run.text.size();) {
            const char32_t cp = utf8::next(run.text, i);
            // Dropping carriage returns makes a CR LF pair count as one line break.
            if (cp == '\r') continue;
            Item it{cp, px, run.style.bold, run.style.color, {}};
            if (cp != '\n') it.glyph = fonts.glyph(cp, px, run.style.bold);
            items.push_back(it);
        }
    }

    // Greedy word wrap: a line that would overflow breaks at its last space, or before the
    // character if it has none.
    const bool wrap = o.wrap && o.box.x > 0;
    std::size_t start = 0;
    std::ptrdiff_t lastSpace = -1;
    float x = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        if (it.cp == '\n') {
            lines.push_back({start, i});
            start = i + 1, x = 0, lastSpace = -1;
            continue;
        }
        // Requiring i > start gives each wrapped line at least one item, even when a glyph is
        // wider than the box. Spaces never trigger a break; they may hang past the edge.
        if (wrap && i > start && it.cp != ' ' && x + it.glyph.advance > o.box.x) {
            if (lastSpace >= static_cast<std::ptrdiff_t>(start)) {
                lines.push_back({start, static_cast<std::size_t>(lastSpace)});
                start = static_cast<std::size_t>(lastSpace) + 1;
            } else {
                lines.push_back({start, i});
                start = i;
            }
            // The items already passed since the new start are measured again. With advances of 10
            // and a box of 50, "abc defg" overflows at 'e', breaks at the space and restarts with
            // x = 10 for the 'd'.
            x = 0;
            for (std::size_t k = start; k < i; ++k) x += items[k].glyph.advance;
            lastSpace = -1;
        }
        if (it.cp == ' ') lastSpace = static_cast<std::ptrdiff_t>(i);
        x += it.glyph.advance;
    }
    // Added unconditionally, so there is at least one line even for no items, and text ending in a
    // newline gets an empty last line.
    lines.push_back({start, items.size()});

    const int basePx =
        std::clamp(static_cast<int>(std::lround(o.baseSize * o.pixelScale)), 1, FontLibrary::kMaxPixelSize);
    float total = 0, widest = 0;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        LineMetrics m{0, 0, 0, 0, 0};
        float trailing = 0;
        for (std::size_t k = l.begin; k < l.end; ++k) {
            const Item& it = items[k];
            const FontMetrics f = fonts.metrics(it.px, it.bold);
            m.ascender = std::max(m.ascender, f.ascender);
            m.descender = std::max(m.descender, f.descender);
            m.height = std::max(m.height, f.lineHeight);
            m.fullWidth += it.glyph.advance;
            // Any other character resets the sum, so only the spaces at the end of the line remain
            // in it.
            trailing = it.cp == ' ' ? trailing + it.glyph.advance : 0;
        }
        // An empty line has no glyphs to measure, so it takes its height from the base size in the
        // regular face.
        if (l.begin == l.end) {
            const FontMetrics f = fonts.metrics(basePx, false);
            m.ascender = f.ascender, m.descender = f.descender, m.height = f.lineHeight;
        }
        m.width = m.fullWidth - trailing;
        // Line spacing applies only between lines. Two lines of height 30 with ascender plus
        // descender of 28 total 58 at spacing 1.
        const float advance = li + 1 < lines.size() ? m.height * o.lineSpacing : m.ascender + m.descender;
        total += advance;
        widest = std::max(widest, m.width);
        lm.push_back(m);
    }

    // The anchors are listed row by row in threes: MiddleRight is 5, giving column 2 and row 1.
    const int column = static_cast<int>(o.alignment) % 3, row = static_cast<int>(o.alignment) / 3;
    out.glyphs.clear();
    makeRoom(out.glyphs, items.size());
    out.caretTop = Vec2(0);
    out.caretHeight = 0;
    out.extent = Vec2(widest, total);
    // Negative when the text is taller than the box, so centred text overflows equally at both
    // ends: (40 - 60) * 0.5 = -10.
    float top = std::round((o.box.y - total) * alignFactor(row));
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        const LineMetrics& m = lm[li];
        const float baseline = top + std::round(m.ascender);
        float pen = std::round((o.box.x - m.width) * alignFactor(column));
        for (std::size_t k = l.begin; k < l.end; ++k) {
            const Item& it = items[k];
            // A glyph without a page, such as one with nothing to draw, adds no quad but still
            // advances the pen.
            if (it.glyph.page) {
                LaidGlyph g;
                g.min = Vec2(pen + it.glyph.bearing.x, baseline - it.glyph.bearing.y);
                g.max = g.min + it.glyph.size;
                g.uvMin = it.glyph.uvMin;
                g.uvMax = it.glyph.uvMax;
                g.page = it.glyph.page;
                g.color = it.color;
                out.glyphs.push_back(g);
            }
            pen += it.glyph.advance;
        }
        // Overwritten by each line, so the last one stands. The pen has passed trailing spaces
        // too, so the caret sits after them.
        out.caretTop = Vec2(pen, baseline - std::round(m.ascender));
        out.caretHeight = m.ascender + m.descender;
        top += m.height * o.lineSpacing;
    }
}

}  // namespace

TextLayout layoutText(FontLibrary& fonts, const std::vector<TextRun>& runs,
                      const TextLayoutOptions& options) {
    TextLayout l;
    layoutText(fonts, runs, options, l);
    return l;
}

void layoutText(FontLibrary& fonts, const std::vector<TextRun>& runs, const TextLayoutOptions& options,
                TextLayout& out) {
    // Read before the first glyph lookup, so that a change during the layout can be noticed.
    const std::uint64_t generation = fonts.generation();
    layoutOnce(fonts, runs, options, out);
    // Pages were dropped part-way: the early glyphs point at freed pages, so lay out again.
    if (fonts.generation() != generation) layoutOnce(fonts, runs, options, out);
}

namespace {

// The glyphs of a layout as quads at `origin` (whole pixels), each colour passed through `paint`.
template <class Paint>
void appendGlyphs(UiDrawList& out, const TextLayout& layout, Vec2 origin, Paint paint) {
    for (const LaidGlyph& g : layout.glyphs) {
        UiQuad q;
        q.color = paint(g.color);
        // Fully transparent glyphs are left out of the draw list.
        if (q.color.a <= 0) continue;
        q.min = origin + g.min;
        q.max = origin + g.max;
        q.uvMin = g.uvMin;
        q.uvMax = g.uvMax;
        q.texture = g.page;
        out.quads.push_back(q);
    }
}

}  // namespace

// The text goes into a single run without being parsed, so tags appear as written. The pixel scale
// keeps its default of 1, which makes the style's size a size in pixels.
void drawLabel(UiDrawList& out, FontLibrary& fonts, std::string_view text, const Rect& box,
               const TextStyle& style, TextAnchor alignment) {
    if (text.empty()) return;
    TextLayoutOptions o;
    o.box = Vec2(std::round(box.width()), std::round(box.height()));
    o.alignment = alignment;
    o.wrap = false;
    o.baseSize = style.size;
    // Kept between calls, as a Text keeps its own, so an overlay drawn every frame takes no memory.
    thread_local std::vector<TextRun> runs(1);
    thread_local TextLayout layout;
    runs[0].text.assign(text);
    runs[0].style = style;
    layoutText(fonts, runs, o, layout);
    appendGlyphs(out, layout, Vec2(std::round(box.min.x), std::round(box.min.y)), [](Color c) { return c; });
}

void Text::setText(std::string text) {
    text_ = std::move(text);
}

void Text::setFontSize(float size) {
    // With 1 as the first argument, a NaN size also comes out as 1.
    fontSize_ = std::max(1.0f, size);
}

std::vector<TextRun> Text::runs() const {
    return parseRichText(text_, TextStyle{color_, fontSize_, bold_}, rich_);
}

// At the default scale of 1 a pixel equals a canvas unit, so the extent needs no conversion. The
// result goes into `measured_`, leaving the layout being drawn intact; `runs_` is shared with
// populate, and both refill it before use.
Vec2 Text::preferredSize() {
    TextLayoutOptions o;
    o.wrap = false;
    o.baseSize = fontSize_;
    parseRichText(text_, TextStyle{color_, fontSize_, bold_}, rich_, runs_);
    layoutText(ui().fonts(), runs_, o, measured_);
    return measured_.extent;
}

void Text::reserveLayout(std::size_t glyphs) {
    // Only capacity changes, so a layout already cached stays valid.
    makeRoom(cache_.glyphs, glyphs);
}

void Text::populate(UiDrawList& out, const UiNode& node) {
    if (text_.empty()) return;
    FontLibrary& fonts = ui().fonts();
    // Rounding keeps glyphs on whole pixels and stops sub-pixel size changes from forcing a new
    // layout.
    const Vec2 box(std::round(node.rect.width()), std::round(node.rect.height()));
    // Position, tint and group alpha are absent from the key, so moving or fading a label reuses
    // its glyphs. The generation is present because cached glyphs point at font pages that may
    // have been dropped.
    CacheKey key{fontSize_,  node.pixelScale, lineSpacing_, box,   color_,
                 alignment_, bold_,           rich_,        wrap_, fonts.generation()};
    // The text is compared apart: a key holding a copy of it would be built every frame.
    const bool same = key == cacheKey_ && cacheText_ == text_;
    if (!same) {
        TextLayoutOptions o;
        o.pixelScale = node.pixelScale;
        o.box = box;
        o.alignment = alignment_;
        o.wrap = wrap_;
        o.lineSpacing = lineSpacing_;
        o.baseSize = fontSize_;
        parseRichText(text_, TextStyle{color_, fontSize_, bold_}, rich_, runs_);
        layoutText(fonts, runs_, o, cache_);
        // The layout itself may have moved the generation on. Storing the earlier value would make
        // the next frame miss the cache and lay out again.
        key.generation = fonts.generation();
        cacheKey_ = key;
        cacheText_.assign(text_);
    }
    appendGlyphs(out, cache_, Vec2(std::round(node.rect.min.x), std::round(node.rect.min.y)),
                 [&](Color c) { return drawColor(c, node); });
}

}  // namespace ls
