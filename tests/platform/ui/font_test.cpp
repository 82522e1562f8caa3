#include "platform/ui/font.h"

#include <gtest/gtest.h>

#include <vector>

namespace ls::testing {
namespace {

struct Seen {
    char32_t cp;
    int px;
    bool bold;
    Glyph glyph;
};

void expectSame(const Glyph& a, const Glyph& b) {
    EXPECT_EQ(a.advance, b.advance);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.bearing, b.bearing);
    EXPECT_EQ(a.uvMin, b.uvMin);
    EXPECT_EQ(a.uvMax, b.uvMax);
    EXPECT_EQ(a.page, b.page);
}

// Thousands of glyphs outgrow the lookup's first room: each is still the one first made for it.
TEST(FontLibraryTest, GlyphsStayTheSameAsTheCacheGrows) {
    FontLibrary fonts;
    ASSERT_TRUE(fonts.available());
    std::vector<Seen> seen;
    for (int px : {6, 7, 8, 9, 10, 11, 12, 13, 14})
        for (bool bold : {false, true})
            for (char32_t cp = 32; cp < 200; ++cp) seen.push_back({cp, px, bold, fonts.glyph(cp, px, bold)});
    ASSERT_GT(seen.size(), 2048u);
    ASSERT_EQ(fonts.generation(), 1u);  // small sizes: no page was dropped on the way
    for (const Seen& s : seen) {
        SCOPED_TRACE(::testing::Message() << "cp " << static_cast<int>(s.cp) << " px " << s.px);
        expectSame(fonts.glyph(s.cp, s.px, s.bold), s.glyph);
    }
}

// Full pages are dropped and every glyph is made again, on the new pages.
TEST(FontLibraryTest, DroppedPagesMakeTheGlyphsAgain) {
    FontLibrary fonts;
    ASSERT_TRUE(fonts.available());
    const Glyph first = fonts.glyph('A', 20, false);
    for (int px = 200; fonts.generation() == 1 && px <= FontLibrary::kMaxPixelSize; ++px)
        for (char32_t cp = 'A'; cp <= 'Z' && fonts.generation() == 1; ++cp) fonts.glyph(cp, px, true);
    ASSERT_GT(fonts.generation(), 1u);
    const Glyph again = fonts.glyph('A', 20, false);
    EXPECT_EQ(again.advance, first.advance);
    EXPECT_EQ(again.size, first.size);
    ASSERT_NE(again.page, nullptr);
    EXPECT_EQ(again.page, fonts.pages().back().get());
    EXPECT_EQ(fonts.glyph('A', 20, false).uvMin, again.uvMin);
}

}  // namespace
}  // namespace ls::testing
