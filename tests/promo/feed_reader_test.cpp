/*
 * Checks the helpers that turn feed XML into values: ids, element text and picture addresses. Bad
 * values inside a parsed document throw FeedReadError, while a document that cannot be parsed
 * throws ls::XmlException before any helper sees it, so a caller has two failures to tell apart.
 */
#include "promo/feed_reader.h"

#include <gtest/gtest.h>

#include <optional>

namespace lodestone::feed {
namespace {

// White space around the number is accepted, white space inside it is not. 32767 and -32768 are
// the last values that fit; one step further is an error, not a wrapped number.
TEST(FeedReader, IdsReadAsSixteenBitDecimals) {
    struct Case {
        const char* text;
        std::optional<short> value;  // nullopt: a read error
    } cases[] = {
        {"1", 1},
        {" 2 ", 2},
        {"\t+3\n", 3},
        {"-4", -4},
        {"0007", 7},
        {"32767", 32767},
        {"-32768", -32768},
        {"32768", {}},
        {"-32769", {}},
        {"99999999999999999999", {}},
        {"", {}},
        {"  ", {}},
        {"1.0", {}},
        {"1e2", {}},
        {"0x10", {}},
        {"+", {}},
        {"- 1", {}},
        {"1 2", {}},
        {"\xef\xbc\x91", {}},  // a full-width digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.value) {
            EXPECT_EQ(parseInt16(c.text), *c.value);
        } else {
            EXPECT_THROW(parseInt16(c.text), FeedReadError);
        }
    }
}

TEST(FeedReader, TextIsTheFirstChildsWholeContent) {
    const ls::XmlDocument doc = ls::XmlDocument::LoadXml(
        "<games><game id='1'><Link>a<b>b</b><![CDATA[c]]></Link><Link>second</Link></game></games>");
    const auto games = doc.SelectNodes("games/game");
    ASSERT_EQ(games.size(), 1u);
    // Nested elements and CDATA are joined in document order, a + b + c, and the second Link plays
    // no part.
    EXPECT_EQ(childText(games[0], "Link"), "abc");
    EXPECT_THROW(childText(games[0], "link"), FeedReadError);
    EXPECT_EQ(readId(games[0]), 1);
    EXPECT_THROW(ls::XmlDocument::LoadXml("<games><game>"), ls::XmlException);
    EXPECT_THROW(ls::XmlDocument::LoadXml(""), ls::XmlException);
}

// A relative name replaces what follows the last slash of the feed's path, and the feed's query is
// dropped. An address starting with two slashes takes only the scheme from the feed.
TEST(FeedReader, PictureAddressesResolveAgainstTheFeed) {
    const std::string base = "http://127.0.0.1:8000/truminstudioads/feed.xml?x=1";
    struct Case {
        const char* ref;
        const char* address;
    } cases[] = {
        {"https://cdn.example/p.png", "https://cdn.example/p.png"},
        {"//cdn.example/p.png", "http://cdn.example/p.png"},
        {"/pics/p.png", "http://127.0.0.1:8000/pics/p.png"},
        {"p.png", "http://127.0.0.1:8000/truminstudioads/p.png"},
        {"", "http://127.0.0.1:8000/truminstudioads/"},
    };
    for (const Case& c : cases) EXPECT_EQ(resolveAddress(base, c.ref), c.address) << c.ref;
    EXPECT_EQ(resolveAddress("/bare/path.xml", "p.png"), "p.png") << "no feed host: left as it is";
}

}  // namespace
}  // namespace lodestone::feed
