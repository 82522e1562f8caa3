#pragma once
// Rich-text markup for labels: <b>bold</b>, <i>italic</i> (accepted, drawn upright),
// <color=#rrggbb>, <color=#rrggbbaa> or <color=red> (named colours, quotes optional), and
// <size=N> in canvas units. Tags nest; anything that is not a well-formed known tag, and a closing
// tag with nothing open, is shown as written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace ls {

struct TextStyle {
    Color color = Color::white();
    float size = 24;
    bool bold = false;
    bool operator==(const TextStyle&) const = default;
};

struct TextRun {
    std::string text;
    TextStyle style;
    bool operator==(const TextRun&) const = default;
};

// Splits `text` into runs of one style, starting from `base`. With rich=false the text is one
// run, tags and all. Adjacent runs of the same style are merged; empty runs are dropped.
std::vector<TextRun> parseRichText(std::string_view text, const TextStyle& base, bool rich = true);
// The same into `runs`, replacing what it held and reusing its room.
void parseRichText(std::string_view text, const TextStyle& base, bool rich, std::vector<TextRun>& runs);

// "#rgb", "#rrggbb", "#rrggbbaa" or a colour name (aqua, black, blue, brown, cyan, darkblue,
// fuchsia, green, grey/gray, lightblue, lime, magenta, maroon, navy, olive, orange, purple, red,
// silver, teal, white, yellow); nullopt if it is neither.
std::optional<Color> parseColor(std::string_view value);

}  // namespace ls
