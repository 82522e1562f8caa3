/*
 * Checks how marked-up text is split into runs of one style each, and how colour names and hex
 * forms are read. A table pairs each input with its expected runs, covering nesting and malformed
 * tags, which stay in the text as typed. Further tests cover parsing with markup off and the
 * overload that fills a list the caller already holds.
 */
#include "platform/ui/rich_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace ls {
namespace {

const Color kRed(1, 0, 0), kWhite = Color::white();

// The defaults equal those of TextStyle{}, the base style the tests parse with, so a case names
// only what its tags change.
TextRun run(const char* text, Color c = kWhite, float size = 24, bool bold = false) {
    return {text, TextStyle{c, size, bold}};
}

TEST(RichTextTest, ParsesBoldColourAndSizeTags) {
    struct Case {
        const char* name;
        const char* input;
        std::vector<TextRun> expected;
    };
    // An inner tag changes its own property and keeps the rest: in the nested case "2" is size 10
    // but still bold and red. A rejected opening tag leaves its closing tag as text too, all in
    // one run. Hex 80 is 128, hence an alpha of 128/255.
    const Case cases[] = {
        {"plain", "12 pts You", {run("12 pts You")}},
        {"bold", "a<b>b</b>c", {run("a"), run("b", kWhite, 24, true), run("c")}},
        {"hex colour", "<color=#ff0000>red</color>!", {run("red", kRed), run("!")}},
        {"hex colour with alpha", "<color=#00ff0080>g</color>", {run("g", Color(0, 1, 0, 128 / 255.0f))}},
        {"named colour, quoted", "<color=\"red\">x</color>", {run("x", kRed)}},
        {"named colour, any case", "<color=Yellow>y</color>", {run("y", Color(1, 1, 0))}},
        {"size", "<size=40>big</size>small", {run("big", kWhite, 40), run("small")}},
        {"nested",
         "<b><color=red>1<size=10>2</size></color></b>",
         {run("1", kRed, 24, true), run("2", kRed, 10, true)}},
        {"uppercase tag", "<B>x</B>", {run("x", kWhite, 24, true)}},
        {"unknown tag stays", "<u>x</u>", {run("<u>x</u>")}},
        {"bad colour stays", "<color=#12>x</color>", {run("<color=#12>x</color>")}},
        {"bad size stays", "<size=big>x", {run("<size=big>x")}},
        {"stray closing tag stays", "a</b>", {run("a</b>")}},
        {"unclosed bracket stays", "a < b", {run("a < b")}},
        {"unclosed tag runs to the end", "<b>bold", {run("bold", kWhite, 24, true)}},
        {"italic accepted, drawn upright", "<i>it</i>", {run("it")}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseRichText(c.input, TextStyle{}), c.expected);
    }
}

TEST(RichTextTest, PlainModeKeepsTags) {
    EXPECT_EQ(parseRichText("<b>x</b>", TextStyle{}, false), (std::vector<TextRun>{run("<b>x</b>")}));
}

TEST(RichTextTest, ParsingIntoAUsedListReplacesEveryRun) {
    // More runs, fewer runs, longer and shorter texts than the list held before.
    const char* inputs[] = {"<b>a</b>b<color=red>c</color>", "one long plain run of text", "x<b>y</b>", ""};
    // Declared outside the loop so each parse meets the runs left by the one before; the final
    // empty input must leave no runs.
    std::vector<TextRun> runs;
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        parseRichText(input, TextStyle{}, true, runs);
        EXPECT_EQ(runs, parseRichText(input, TextStyle{}));
    }
}

TEST(RichTextTest, ParsesColourForms) {
    EXPECT_EQ(parseColor("#f00"), Color(1, 0, 0));
    // The last pair of eight digits is alpha, so this is red at zero opacity.
    EXPECT_EQ(parseColor("#FF000000"), Color(1, 0, 0, 0));
    EXPECT_EQ(parseColor("grey"), Color(128 / 255.0f, 128 / 255.0f, 128 / 255.0f));
    EXPECT_FALSE(parseColor("#ggg"));
    EXPECT_FALSE(parseColor("blurple"));
    EXPECT_FALSE(parseColor(""));
}

}  // namespace
}  // namespace ls
