/*
 * Edits, focuses and draws a one-line text box. The UI system holds which field has the focus;
 * focus and unfocus ask it for a change, and focusChanged opens or closes the page's text entry
 * and reports the end of an edit. setText, insertText and backspace alter the text and report
 * through changed. Drawing lays the text out afresh on each call and layers background, selection,
 * glyphs and caret in that order.
 */
#include "platform/ui/input_field.h"

#include <cmath>

#include "platform/core/page.h"
#include "platform/data/utf8.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_system.h"

namespace ls {

namespace {

// Counts code points, not bytes, so a multi-byte character stays whole: "héllo" with limit 2 keeps
// "hé", three bytes in UTF-8.
std::string truncated(const std::string& s, int limit) {
    if (limit <= 0) return s;
    std::size_t i = 0;
    for (int n = 0; n < limit && i < s.size(); ++n) utf8::next(s, i);
    return s.substr(0, i);
}

}  // namespace

void InputField::setText(std::string text) {
    text = truncated(text, limit_);
    // Comparing after the cut means that text differing only beyond the limit notifies nobody. It
    // also ends the recursion when a listener writes the same text back.
    if (text == text_) return;
    text_ = std::move(text);
    changed();
}

void InputField::setCharacterLimit(int limit) {
    limit_ = limit < 0 ? 0 : limit;
    // Passes the current text through setText again, which cuts and reports it if it is now too
    // long and otherwise returns early.
    setText(text_);
}

void InputField::setInteractable(bool on) {
    // Cleared before the focus is given up, so focus() already refuses if a listener asks for it
    // meanwhile.
    interactable_ = on;
    if (!on) unfocus();
}

bool InputField::isFocused() const {
    return ui().focusedField() == this;
}

void InputField::focus() {
    if (!isActiveAndEnabled() || !interactable_ || !layout_.interactable) return;
    ui().setFocus(this);
}

void InputField::unfocus() {
    if (isFocused()) ui().setFocus(nullptr);
}

void InputField::onDisable() {
    unfocus();
}

void InputField::changed() {
    // The page's hidden input mirrors the field, so its next edit is measured from this text.
    if (isFocused()) updateTextEntry(text_);
    onValueChanged.invoke(text_);
}

void InputField::focusChanged(bool focused) {
    blinkStart_ = engine().realtimeSinceStartup();
    allSelected_ = focused && selectAllOnFocus && !text_.empty();
    if (focused) {
        beginTextEntry(text_, allSelected_);
    } else {
        endTextEntry();
        onEndEdit.invoke(text_);
    }
}

void InputField::insertText(std::string_view utf8Text) {
    bool pending = false;  // the selection was dropped and no edit has said so yet
    for (std::size_t i = 0; i < utf8Text.size();) {
        const char32_t cp = utf8::next(utf8Text, i);
        if (cp < 0x20 || cp == 0x7F) continue;  // control keys arrive as keys, not text
        if (allSelected_) {
            // Typing over the selection replaces it: the first character is the one edit.
            allSelected_ = false;
            text_.clear();
            pending = true;
        }
        // Tested for each character because listeners run inside this loop and may change the text
        // or the limit.
        if (limit_ > 0 && static_cast<int>(utf8::length(text_)) >= limit_) break;
        utf8::append(text_, cp);
        pending = false;
        blinkStart_ = engine().realtimeSinceStartup();
        changed();
    }
    if (pending) changed();
}

void InputField::backspace() {
    if (text_.empty()) return;
    if (allSelected_) {
        allSelected_ = false;
        text_.clear();
        blinkStart_ = engine().realtimeSinceStartup();
        changed();
        return;
    }
    utf8::popBack(text_);
    blinkStart_ = engine().realtimeSinceStartup();
    changed();
}

bool InputField::caretVisible() const {
    if (!isFocused()) return false;
    const double t = engine().realtimeSinceStartup() - blinkStart_;
    // A one-second cycle, visible in its first half: 2.3 s after the last reset leaves 0.3, shown;
    // 2.7 s leaves 0.7, hidden. Edits reset blinkStart_, so the caret stays shown during steady
    // typing.
    return std::fmod(t, 1.0) < 0.5;
}

void InputField::populate(UiDrawList& out, const UiNode& node) {
    const Rect& r = node.rect;
    auto tinted = [&](Color c) {
        c.a *= node.alpha * (interactable_ && node.interactable ? 1.0f : 0.5f);
        return c;
    };
    if (Color bg = tinted(backgroundColor); bg.a > 0) {
        UiQuad q;
        q.min = r.min, q.max = r.max, q.color = bg;
        out.quads.push_back(q);
    }
    const float pad = padding * node.pixelScale;
    const Rect inner{{r.min.x + pad, r.min.y}, {r.max.x - pad, r.max.y}};
    if (inner.width() <= 0) return;

    const bool empty = text_.empty();
    const std::vector<TextRun> runs{
        {empty ? placeholder_ : text_, TextStyle{empty ? placeholderColor : textColor, fontSize, false}}};
    TextLayoutOptions o;
    o.pixelScale = node.pixelScale;
    o.box = Vec2(inner.width(), std::round(inner.height()));
    o.alignment = TextAnchor::MiddleLeft;
    o.wrap = false;
    o.baseSize = fontSize;
    const TextLayout l = layoutText(ui().fonts(), runs, o);
    // Keep the end of a long text (and the caret) in view.
    const float scroll = empty ? 0.0f : std::max(0.0f, l.caretTop.x + 2 - inner.width());
    // In a box 180 pixels wide with text ending at 230, scroll is 230 + 2 - 180 = 52, which puts
    // the caret at 178.
    const Vec2 origin(std::round(inner.min.x - scroll), std::round(inner.min.y));
    if (allSelected_ && isFocused() && !empty) {
        UiQuad q;
        q.min = Vec2(origin.x, origin.y + l.caretTop.y);
        q.max = Vec2(std::min(origin.x + l.caretTop.x, inner.max.x), q.min.y + l.caretHeight);
        q.color = tinted(selectionColor);
        out.quads.push_back(q);
    }
    for (const LaidGlyph& g : l.glyphs) {
        UiQuad q;
        q.min = origin + g.min, q.max = origin + g.max;
        q.uvMin = g.uvMin, q.uvMax = g.uvMax;
        q.texture = g.page;
        q.color = tinted(g.color);
        q.clipMin = inner.min, q.clipMax = inner.max;
        // Glyphs wholly left or right of the box are dropped here; those crossing its edge rely on
        // the clip rectangle.
        if (q.max.x < inner.min.x || q.min.x > inner.max.x) continue;
        out.quads.push_back(q);
    }
    if (caretVisible()) {
        // With no text the layout is the placeholder's, so its end is not where the caret belongs.
        const float x = empty ? origin.x : origin.x + l.caretTop.x;
        const float w = std::max(1.0f, std::round(2 * node.pixelScale));
        UiQuad q;
        q.min = Vec2(x, origin.y + l.caretTop.y);
        q.max = Vec2(x + w, q.min.y + l.caretHeight);
        q.color = tinted(caretColor);
        out.quads.push_back(q);
    }
}

}  // namespace ls
