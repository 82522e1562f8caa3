/*
 * Turns marked-up label text into runs of one style, and hex codes or colour names into colours.
 * parseRichText scans for bracketed tags and hands each candidate to a local apply, which pushes
 * or pops the colour and size stacks or moves the bold and italic counters. Plain text is held as
 * a slice and emitted when a tag is accepted or the input ends, so rejected markup stays in the
 * slice and shows as written. Colour tags get their value from parseColor.
 */
#include "platform/ui/rich_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/data/parse_number.h"

namespace ls {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters because tolower is undefined for the negative values that non-ASCII bytes
    // have where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view unquote(std::string_view v) {
    // The length check keeps a lone quote from counting as both ends; mismatched quotes are left
    // in place.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

struct Named {
    const char* name;
    unsigned rgb;
};
constexpr Named kNamed[] = {
    {"aqua", 0x00ffff},    {"black", 0x000000},    {"blue", 0x0000ff},      {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},    {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff},   {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},     {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xffa500},  {"purple", 0x800080},   {"red", 0xff0000},       {"silver", 0xc0c0c0},
    {"teal", 0x008080},    {"white", 0xffffff},    {"yellow", 0xffff00},
};

}  // namespace

std::optional<Color> parseColor(std::string_view v) {
    v = unquote(v);
    if (!v.empty() && v.front() == '#') {
        const std::string_view hex = v.substr(1);
        std::vector<int> d;
        for (char c : hex) {
            const int x = hexDigit(c);
            // One bad digit rejects the whole colour.
            if (x < 0) return std::nullopt;
            d.push_back(x);
        }
        if (d.size() == 3 || d.size() == 4) {
            float ch[4] = {1, 1, 1, 1};
            // Multiplying by 17 repeats the digit: 8 becomes 136, which is 0x88, and f becomes
            // 255. Alpha stays 1 when there is no fourth digit.
            for (std::size_t i = 0; i < d.size(); ++i) ch[i] = static_cast<float>(d[i] * 17) / 255.0f;
            return Color(ch[0], ch[1], ch[2], ch[3]);
        }
        if (d.size() == 6 || d.size() == 8) {
            float ch[4] = {1, 1, 1, 1};
            // Each pair of digits makes one channel: "80" gives 8 * 16 + 0 = 128, about 0.5.
            for (std::size_t i = 0; i < d.size() / 2; ++i)
                ch[i] = static_cast<float>(d[2 * i] * 16 + d[2 * i + 1]) / 255.0f;
            return Color(ch[0], ch[1], ch[2], ch[3]);
        }
        return std::nullopt;
    }
    // Names match in any case. The packed value is split by shifts, so orange 0xffa500 gives 255,
    // 165 and 0 before the division.
    const std::string name = lower(v);
    for (const Named& n : kNamed)
        if (name == n.name)
            return Color(((n.rgb >> 16) & 0xff) / 255.0f, ((n.rgb >> 8) & 0xff) / 255.0f,
                         (n.rgb & 0xff) / 255.0f);
    return std::nullopt;
}

std::vector<TextRun> parseRichText(std::string_view text, const TextStyle& base, bool rich) {
    std::vector<TextRun> runs;
    parseRichText(text, base, rich, runs);
    return runs;
}

void parseRichText(std::string_view text, const TextStyle& base, bool rich, std::vector<TextRun>& runs) {
    // The runs already there lend their strings' room to the new ones.
    std::size_t used = 0;
    // The first `used` runs are the new result and those after it are leftovers to overwrite. Text
    // whose style equals the last run's is joined to it, which keeps neighbouring runs distinct.
    auto emit = [&](std::string_view s, const TextStyle& style) {
        if (s.empty()) return;
        if (used > 0 && runs[used - 1].style == style) {
            runs[used - 1].text += s;
        } else if (used < runs.size()) {
            runs[used].text.assign(s);
            runs[used].style = style;
            ++used;
        } else {
            runs.push_back({std::string(s), style});
            ++used;
        }
    };
    if (!rich) {
        emit(text, base);
        runs.resize(used);
        return;
    }

    std::vector<Color> colors;
    std::vector<float> sizes;
    int bold = 0, italic = 0;
    // The innermost open tag wins and the base fills in the rest. Italic is not part of the style,
    // so an italic tag vanishes without splitting a run.
    auto current = [&] {
        TextStyle s = base;
        if (!colors.empty()) s.color = colors.back();
        if (!sizes.empty()) s.size = sizes.back();
        if (bold > 0) s.bold = true;
        return s;
    };

    // Applies the tag `tag` (without brackets); false when it is not a tag we know.
    auto apply = [&](std::string_view tag) -> bool {
        const std::string t = lower(tag);
        if (t == "b") return ++bold, true;
        // A closing tag with nothing open returns false, which leaves it in the visible text.
        if (t == "/b") return bold > 0 ? (--bold, true) : false;
        if (t == "i") return ++italic, true;
        if (t == "/i") return italic > 0 ? (--italic, true) : false;
        if (t == "/color") return colors.empty() ? false : (colors.pop_back(), true);
        if (t == "/size") return sizes.empty() ? false : (sizes.pop_back(), true);
        if (t.starts_with("color=")) {
            // The value is cut from the original tag; lowering keeps the length, so the offset
            // still fits.
            auto c = parseColor(tag.substr(6));
            if (!c) return false;
            colors.push_back(*c);
            return true;
        }
        if (t.starts_with("size=")) {
            std::string_view v = unquote(tag.substr(5));
            float n = 0;
            // Written as a negation so that NaN is refused along with zero and negative sizes.
            if (!parseWholeFloat(v, n) || !(n > 0)) return false;
            sizes.push_back(std::min(n, 1000.0f));
            return true;
        }
        return false;
    };

    std::size_t plainStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const std::size_t close = text.find('>', i + 1);
        // Without a later '>' no further tag can be complete, so the rest is plain text.
        if (close == std::string_view::npos) break;
        const std::string_view tag = text.substr(i + 1, close - i - 1);
        // Taken before apply changes the state, because the text ahead of the tag belongs to the
        // old style.
        const TextStyle before = current();
        const std::string_view plain = text.substr(plainStart, i - plainStart);
        // In "a < b <b>x" the first candidate is " b <b". Its inner '<' rules it out, and the scan
        // steps on to find the real tag.
        if (tag.find('<') == std::string_view::npos && apply(tag)) {
            emit(plain, before);
            i = close + 1;
            plainStart = i;
        } else {
            ++i;  // shown as written
        }
    }
    // The tail keeps the style of tags never closed.
    emit(text.substr(plainStart), current());
    runs.resize(used);
}

}  // namespace ls
