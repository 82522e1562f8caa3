#include "scenes/text_fit.h"

#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace lodestone {

namespace {
constexpr const char* kEllipsis = "\u2026";

// The byte length of the first `n` characters of UTF-8 `s`.
std::size_t prefixBytes(const std::string& s, std::size_t n) {
    std::size_t i = 0;
    while (i < s.size() && n > 0) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        --n;
    }
    return i;
}

std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

float widthOf(ls::Text& label, const std::string& text) {
    const std::string kept = label.text();
    label.setText(text);
    const float w = label.preferredSize().x;
    label.setText(kept);
    return w;
}
}  // namespace

std::string EllipsisText::fit(ls::Text& label, const std::string& text, float width) {
    if (widthOf(label, text) <= width) return text;
    // The widest start that still fits, found by halving.
    std::size_t lo = 0, hi = characters(text);
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (widthOf(label, text.substr(0, prefixBytes(text, mid)) + kEllipsis) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    std::string cut = text.substr(0, prefixBytes(text, lo));
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return cut + kEllipsis;
}

void EllipsisText::lateUpdate() {
    // Only what is drawn is cut; a run without visuals stops calling this for good.
    if (!engine().visuals()) {
        ls::Component::lateUpdate();
        return;
    }
    auto* label = getComponent<ls::Text>();
    auto* rt = getComponent<ls::RectTransform>();
    if (!label || !rt || label->text() == shown_) return;
    shown_ = fit(*label, label->text(), rt->rect().width());
    if (shown_ != label->text()) label->setText(shown_);
}

}  // namespace lodestone
