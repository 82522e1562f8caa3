#pragma once
// Text: a label laid out inside its rect with DejaVu Sans, with optional rich-text tags (see
// rich_text.h), nine alignments and word wrapping. Font sizes are in canvas units, rasterised at
// the screen's pixel size so text stays sharp at any resolution. Labels are not raycast targets
// unless asked, so a label never steals a press from the button beneath it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/rich_text.h"
#include "platform/ui/ui_element.h"

namespace ls {

class FontLibrary;

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

struct LaidGlyph {
    Vec2 min{0}, max{0};  // pixels, relative to the box's top left
    Vec2 uvMin{0}, uvMax{0};
    Texture* page = nullptr;
    Color color;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    Vec2 extent{0};    // pixels: widest line, total height of the lines
    Vec2 caretTop{0};  // pixels: the end of the last line, at the top of that line
    float caretHeight = 0;
};

struct TextLayoutOptions {
    float pixelScale = 1;  // pixels per canvas unit
    Vec2 box{0};           // pixels
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;  // break lines at spaces to fit the box width
    float lineSpacing = 1;
    float baseSize = 24;  // canvas units, for the height of empty lines
};

// Lays `runs` out in a box; glyph positions are whole pixels.
TextLayout layoutText(FontLibrary& fonts, const std::vector<TextRun>& runs, const TextLayoutOptions& options);
// The same into `out`, reusing its room.
void layoutText(FontLibrary& fonts, const std::vector<TextRun>& runs, const TextLayoutOptions& options,
                TextLayout& out);

// A one-line label drawn outside a canvas (the ad stand-ins' overlay): `text` laid out unwrapped
// as a Text lays it out, at `style.size` pixels, aligned in `box` (screen pixels), its glyphs
// appended to `out`.
void drawLabel(UiDrawList& out, FontLibrary& fonts, std::string_view text, const Rect& box,
               const TextStyle& style, TextAnchor alignment = TextAnchor::MiddleCenter);

class Text : public Graphic {
public:
    Text() { raycastTarget_ = false; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    float fontSize() const { return fontSize_; }
    // Canvas units; clamped to at least 1.
    void setFontSize(float size);
    TextAnchor alignment() const { return alignment_; }
    void setAlignment(TextAnchor a) { alignment_ = a; }
    bool bold() const { return bold_; }
    void setBold(bool on) { bold_ = on; }
    bool supportRichText() const { return rich_; }
    void setSupportRichText(bool on) { rich_ = on; }
    bool wrap() const { return wrap_; }
    void setWrap(bool on) { wrap_ = on; }
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float s) { lineSpacing_ = s; }

    // The runs the text is drawn as (tags applied).
    std::vector<TextRun> runs() const;
    // The unwrapped size of the text in canvas units.
    Vec2 preferredSize();
    // Makes room now for a layout of `glyphs` glyphs, for a label that first shows mid-match.
    void reserveLayout(std::size_t glyphs);

    std::string_view typeName() const override { return "Text"; }

protected:
    void populate(UiDrawList& out, const UiNode& node) override;

private:
    struct CacheKey {
        float fontSize = 0, pixelScale = 0, lineSpacing = 0;
        Vec2 box{0};
        Color color;
        TextAnchor alignment = TextAnchor::UpperLeft;
        bool bold = false, rich = false, wrap = false;
        std::uint64_t generation = 0;
        bool operator==(const CacheKey&) const = default;
    };

    std::string text_;
    float fontSize_ = 24;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool bold_ = false, rich_ = true, wrap_ = true;
    float lineSpacing_ = 1;
    CacheKey cacheKey_;
    std::string cacheText_;  // the text cache_ was laid out from
    TextLayout cache_;
    std::vector<TextRun> runs_;  // kept for their room, like the layouts
    TextLayout measured_;
};

}  // namespace ls
