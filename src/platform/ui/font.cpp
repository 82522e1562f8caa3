/*
 * Renders characters with FreeType on first request and remembers the result. A lookup packs face,
 * pixel size and code point into one key; a hit returns the stored glyph, while a miss sizes the
 * face, renders the bitmap, packs it into the newest page and stores the entry. When the last
 * permitted page has no room, pages and glyph table are emptied together and the generation rises,
 * so holders of old glyph data can tell it is stale. Without a usable face the same path yields
 * blank glyphs with estimated widths.
 */
#include "platform/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace ls {

struct FontLibrary::Impl {
    FT_Library library = nullptr;
    FT_Face faces[2] = {nullptr, nullptr};  // regular, bold
    // Pixel size last set on each face, 0 before the first; setSize compares against it to skip
    // repeated FreeType calls.
    int currentSize[2] = {0, 0};
    // Glyphs by key in an open-addressed table made at its full size up front, so the first sight
    // of a glyph mid-match takes no memory (keys are never 0: the pixel size is at least 1).
    struct Slot {
        std::uint64_t key = 0;
        Glyph glyph;
    };
    std::vector<Slot> glyphs = std::vector<Slot>(2048);
    std::size_t glyphCount = 0;

    // Maps a key to its first slot. The mask acts as a modulo only while the table size is a power
    // of two, which 2048 and its doublings keep.
    std::size_t home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & (glyphs.size() - 1);
    }
    // Walks on from the home slot, wrapping at the end, until the key or an empty slot turns up.
    // insert keeps at least half the slots empty, so a search for an absent key ends.
    Glyph* find(std::uint64_t key) {
        for (std::size_t i = home(key);; i = (i + 1) & (glyphs.size() - 1)) {
            if (glyphs[i].key == key) return &glyphs[i].glyph;
            if (glyphs[i].key == 0) return nullptr;
        }
    }
    // Expects a key that is not stored yet, since it takes the first empty slot without comparing
    // keys. Growth moves the entries and so invalidates earlier references.
    Glyph& insert(std::uint64_t key, const Glyph& g) {
        // With 2048 slots the 1025th glyph triggers growth: 1025 * 2 = 2050 > 2048, giving 4096.
        // The count restarts at 0 because re-inserting counts the entries again.
        if ((glyphCount + 1) * 2 > glyphs.size()) {
            std::vector<Slot> old(glyphs.size() * 2);
            old.swap(glyphs);
            glyphCount = 0;
            for (const Slot& s : old)
                if (s.key != 0) insert(s.key, s.glyph);
        }
        std::size_t i = home(key);
        while (glyphs[i].key != 0) i = (i + 1) & (glyphs.size() - 1);
        glyphs[i] = {key, g};
        ++glyphCount;
        return glyphs[i].glyph;
    }
    std::vector<TexturePtr> pages;
    int penX = 0, penY = 0, rowHeight = 0;
    std::uint64_t generation = 1;

    FT_Face face(bool bold) { return bold && faces[1] ? faces[1] : faces[0]; }
    int faceIndex(bool bold) const { return bold && faces[1] ? 1 : 0; }

    bool setSize(bool bold, int px) {
        const int i = faceIndex(bold);
        if (!faces[i]) return false;
        if (currentSize[i] == px) return true;
        if (FT_Set_Pixel_Sizes(faces[i], 0, static_cast<FT_UInt>(px)) != 0) return false;
        currentSize[i] = px;
        return true;
    }

    void newPage() {
        auto page =
            std::make_shared<Texture>(kPageSize, kPageSize, "ui-glyphs-" + std::to_string(pages.size()));
        std::fill(page->mutablePixels().begin(), page->mutablePixels().end(), 0);
        // Coverage is white; only alpha varies, so the colour channels must stay white.
        for (std::size_t i = 0; i < page->mutablePixels().size(); i += 4)
            page->mutablePixels()[i] = page->mutablePixels()[i + 1] = page->mutablePixels()[i + 2] = 255;
        page->repeat = false;
        page->mipmaps = false;
        page->markChanged();
        pages.push_back(page);
        penX = penY = rowHeight = 0;
    }

    // Finds room for a w x h bitmap (one pixel of padding around it); false if every page is full.
    bool allocate(int w, int h, int& x, int& y) {
        if (w + 2 > kPageSize || h + 2 > kPageSize) return false;
        if (pages.empty()) newPage();
        if (penX + w + 2 > kPageSize) {
            penX = 0;
            penY += rowHeight;
            rowHeight = 0;
        }
        if (penY + h + 2 > kPageSize) {
            if (static_cast<int>(pages.size()) >= kMaxPages) return false;
            newPage();
        }
        // On an empty page a 10 x 12 bitmap gets x = 1, y = 1, then penX = 12 and rowHeight = 14,
        // so its right neighbour starts at x = 13.
        x = penX + 1;
        y = penY + 1;
        penX += w + 2;
        rowHeight = std::max(rowHeight, h + 2);
        return true;
    }

    // Glyph entries hold raw page pointers and uv positions, so they must go together with the
    // pages.
    void dropPages() {
        // Text caches compare the generation and look their glyphs up again.
        std::fill(glyphs.begin(), glyphs.end(), Slot{});
        glyphCount = 0;
        pages.clear();
        ++generation;
    }
};

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library) != 0) {
        impl_->library = nullptr;
        Log::platform().error("FreeType could not be initialised; UI text will be blank");
        return;
    }
    for (int b = 0; b < 2; ++b) {
        for (const auto& path : candidatePaths(b == 1))
            if (FT_New_Face(impl_->library, path.c_str(), 0, &impl_->faces[b]) == 0)
                break;
            else
                impl_->faces[b] = nullptr;
    }
    if (!impl_->faces[0])
        Log::platform().error("UI font not found (tried " + candidatePaths(false).front() +
                              "); UI text will be blank");
}

FontLibrary::~FontLibrary() {
    // Faces go first: FT_Done_FreeType also destroys faces still open in the library, so releasing
    // them afterwards would free them twice.
    for (FT_Face f : impl_->faces)
        if (f) FT_Done_Face(f);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

std::vector<std::string> FontLibrary::candidatePaths(bool bold) {
    const std::string file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    return {"/usr/share/fonts/truetype/dejavu/" + file,
            std::string(LODESTONE_SOURCE_DIR) + "/assets/fonts/" + file};
}

bool FontLibrary::available() const {
    return impl_->faces[0] != nullptr;
}
std::uint64_t FontLibrary::generation() const {
    return impl_->generation;
}
const std::vector<TexturePtr>& FontLibrary::pages() const {
    return impl_->pages;
}

FontMetrics FontLibrary::metrics(int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    FontMetrics m;
    // No usable face: estimate from the size, so 100 pixels gives 80 up, 20 down and a line height
    // of 115.
    if (!impl_->setSize(bold, pixelSize)) {
        m.ascender = pixelSize * 0.8f;
        m.descender = pixelSize * 0.2f;
        m.lineHeight = pixelSize * 1.15f;
        return m;
    }
    const FT_Size_Metrics& s = impl_->face(bold)->size->metrics;
    // FreeType gives these in 1/64 pixel, so 1216 becomes 19.0; its descender is negative below
    // the baseline, hence the sign change.
    m.ascender = static_cast<float>(s.ascender) / 64.0f;
    m.descender = static_cast<float>(-s.descender) / 64.0f;
    m.lineHeight = static_cast<float>(s.height) / 64.0f;
    return m;
}

const Glyph& FontLibrary::glyph(char32_t cp, int pixelSize, bool bold) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // Uses the face that will really be drawn, so bold requests without a bold face share the
    // regular entries. Size 24 and 'A' (65) on the regular face give the key 24 * 2^24 + 65 =
    // 402653249.
    const int fi = impl_->faceIndex(bold);
    const std::uint64_t key = (static_cast<std::uint64_t>(fi) << 40) |
                              (static_cast<std::uint64_t>(pixelSize) << 24) | static_cast<std::uint64_t>(cp);
    if (const Glyph* found = impl_->find(key)) return *found;

    Glyph g;
    // Provisional advance, kept if sizing or loading fails. That blank glyph is cached too, so the
    // failure is not retried on the next request.
    g.advance = pixelSize * 0.5f;
    if (impl_->setSize(bold, pixelSize)) {
        FT_Face face = impl_->face(bold);
        if (FT_Load_Char(face, cp, FT_LOAD_RENDER) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.advance = static_cast<float>(slot->advance.x) / 64.0f;
            const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
            int x = 0, y = 0;
            if (w > 0 && h > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                if (!impl_->allocate(w, h, x, y)) {
                    // Every page is full (many sizes in use): start again with empty pages.
                    impl_->dropPages();
                    if (!impl_->allocate(w, h, x, y)) return impl_->insert(key, g);
                }
                // allocate hands out room on the newest page only. In the copy, pitch is the byte
                // distance between bitmap rows, which may differ from the width.
                Texture& page = *impl_->pages.back();
                auto& px = page.mutablePixels();
                for (int row = 0; row < h; ++row)
                    for (int col = 0; col < w; ++col)
                        px[(static_cast<std::size_t>(y + row) * kPageSize +
                            static_cast<std::size_t>(x + col)) *
                               4 +
                           3] = bm.buffer[row * bm.pitch + col];
                page.markChanged();
                g.size = Vec2(static_cast<float>(w), static_cast<float>(h));
                g.bearing = Vec2(static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top));
                g.uvMin = Vec2(static_cast<float>(x), static_cast<float>(y)) / static_cast<float>(kPageSize);
                g.uvMax = Vec2(static_cast<float>(x + w), static_cast<float>(y + h)) /
                          static_cast<float>(kPageSize);
                g.page = &page;
            }
        }
    }
    return impl_->insert(key, g);
}

}  // namespace ls
