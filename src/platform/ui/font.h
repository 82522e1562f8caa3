#pragma once
// Glyph atlases for UI text: DejaVu Sans (regular and bold) rasterised by FreeType on demand, at
// whole pixel sizes, into shared 1024x1024 RGBA pages (white, coverage in alpha). Headless runs
// rasterise too, so layout and draw lists are identical with and without a window.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace ls {

struct Glyph {
    float advance = 0;  // pixels to the next pen position
    Vec2 size{0};       // bitmap size in pixels (zero for blanks)
    Vec2 bearing{0};    // bitmap's top-left relative to the pen on the baseline (y up)
    Vec2 uvMin{0}, uvMax{0};
    Texture* page = nullptr;  // owned by the library; null for blanks
};

struct FontMetrics {
    float ascender = 0;   // above the baseline, pixels
    float descender = 0;  // below the baseline, pixels (positive)
    float lineHeight = 0;
};

class FontLibrary {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kMaxPages = 4;
    static constexpr int kMaxPixelSize = 256;

    // Loads the faces; a missing font is one error on the platform log, and text then lays out
    // with blank glyphs rather than failing.
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Whether the regular face loaded.
    bool available() const;
    // The glyph for `cp` at `pixelSize` (clamped to 1..kMaxPixelSize); bold falls back to regular
    // when the bold face is missing. The reference stays valid until the next call.
    const Glyph& glyph(char32_t cp, int pixelSize, bool bold);
    FontMetrics metrics(int pixelSize, bool bold);
    // Bumped when full pages were dropped and glyphs must be looked up again.
    std::uint64_t generation() const;
    const std::vector<TexturePtr>& pages() const;

    // The font files tried, in order, for the regular and bold faces.
    static std::vector<std::string> candidatePaths(bool bold);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ls
