/*
 * Runs the interstitial panel against a test server: a case serves a feed, builds the scene, lets
 * settle() finish the transfers, then reads the title, link, picture and log. The panel starts its
 * first fetch by itself, so the feed must be in place before the scene is built. The id of the
 * game to pick comes from pickGame(), a static counter that outlives a scene, so loops that need a
 * known first pick set it again. Hit counts on the server also run on across scenes, which is why
 * some cases compare two readings instead of testing a total.
 */
#include "promo/cross_promo.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/net/http_fixture.h"
#include "promo/feed_reader.h"
#include "scenes/promo_prefabs.h"

namespace lodestone::test {
namespace {

using ls::test::Answer;
using ls::test::feed;
using ls::test::game;
using ls::test::kInterstitialPath;
using ls::test::kSelfLink;

// promo belongs to the scene that the last open() built. The next open() destroys that scene and
// sets the pointer again, so no case may keep a copy across two calls.
struct CrossPromoTest : ls::test::FeedFixture {
    CrossPromo* promo = nullptr;

    void SetUp() override { FeedFixture::SetUp(); }
    // A menu canvas at order 7 and the house interstitial, as the mediator creates it.
    void open(const std::string& xml) {
        // A fresh scene: whatever an earlier case built goes first.
        for (auto& o : engine.objects())
            if (!o->transform().parent()) engine.destroy(o.get());
        // This frame separates the old scene from the new one, so that findObjectOfType below has
        // only the new CrossPromo to find.
        engine.advanceFrame();
        // The feed goes in before the build because the new panel fetches without being asked.
        server.setXml(kInterstitialPath, xml);
        engine.buildScene([](ls::Engine& e) {
            e.createObject("Menu").addComponent<ls::Canvas>()->setSortingOrder(7);
            e.instantiate(truminCrossPromoPrefab());
        });
        promo = engine.findObjectOfType<CrossPromo>();
        // ASSERT_ macros leave with a plain return, so a helper that uses them has to return void.
        ASSERT_TRUE(promo);
    }
    ls::Canvas* canvas() { return engine.find("TruminCrossPromo")->getComponent<ls::Canvas>(); }
    // Both conditions are needed: an enabled canvas with a transparent group shows nothing, and
    // neither does an opaque group on a disabled canvas.
    bool visible() { return canvas()->enabled() && promo->getComponent<ls::CanvasGroup>()->alpha() == 1; }
    std::string title() { return promo->txtTitle->text(); }
    // The picture on the panel: game k's is 10 + k pixels wide; 0 for none.
    int shownGame() {
        // A texture 12 pixels wide gives 12 - 10 = 2, game 2. A missing texture gives 0, which no
        // game uses, as the ids of the pictures start at 1.
        const auto& t = promo->imgPromo512->texture();
        return t ? t->width() - 10 : 0;
    }
    // The titles of the next `n` picks, fetching again after each.
    std::vector<std::string> picks(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            // The first pick is the one from the panel's own fetch after open(), so n titles take
            // n - 1 requests. A request here on the first round would skip a game.
            if (i > 0) promo->requestTruminAds();
            settle();
            out.push_back(promo->currentTitle());
        }
        return out;
    }
};

// Follows one panel through its states. A show before or during the feed download is silent, a
// show after the feed but before the picture logs a line, and a show with both in place opens the
// panel. Closing it and going to the store each start the next fetch: the case never calls
// requestTruminAds(), yet game 2 and then game 3 come up.
TEST_F(CrossPromoTest, SilentThenPendingThenShownThenTheNextGameAfterAClose) {
    open(feed(game("1") + game("2") + game("3")));
    promo->showTruminAds();  // before the first fetch has even started
    engine.advanceFrame();
    promo->showTruminAds();  // while the feed downloads
    // The two early calls must leave no line with this prefix; the first one is expected only once
    // the feed has been read.
    EXPECT_EQ(count("Trumin Int"), 0);

    while (!promo->hasNetwork()) engine.advanceFrame();
    promo->showTruminAds();  // the picture was asked for in this very frame
    EXPECT_TRUE(log.contains("Trumin Int: no ads available"));
    EXPECT_FALSE(visible());

    settle();
    promo->showTruminAds();
    EXPECT_TRUE(visible());
    EXPECT_EQ(shownGame(), 1);
    EXPECT_EQ(title(), "Game 1");
    // The menu canvas sits at order 7, so the panel needs a higher order to be drawn over it.
    EXPECT_GT(canvas()->sortingOrder(), 7);

    ASSERT_TRUE(engine.find("PromoCloseButton")->getComponent<ls::Button>()->click());
    EXPECT_FALSE(visible());
    settle();
    promo->showTruminAds();
    EXPECT_EQ(shownGame(), 2);

    ASSERT_TRUE(engine.find("PromoStoreButton")->getComponent<ls::Button>()->click());
    // The address is that of game 2, the one on screen at the click, although the same click also
    // moves on to game 3.
    EXPECT_EQ(ls::AppInfo::openedUrls().back(), "https://store.example/game2");
    EXPECT_FALSE(visible());
    settle();
    promo->showTruminAds();
    EXPECT_EQ(shownGame(), 3);
    EXPECT_EQ(log.errorLines(), std::vector<std::string>{});
}

TEST_F(CrossPromoTest, RotationFollowsTheCount) {
    const std::string four = game("1") + game("2") + game("3") + game("4");
    // The second entry repeats id 1 but carries title and picture 5, so title and picture both
    // tell which twin was used.
    const std::string twin = game("1") +
                             "<game id=\"1\"><Link>https://store.example/twin</Link><promoText>Game 5"
                             "</promoText><thumbURL>/pics/5.png</thumbURL></game>";
    // Each row lists the titles after successive fetches. Without a count the limit is 3, so with
    // four games the picks go 1, 2, 3, 1 and game 4 is never reached. A count of 0 or -5 still
    // picks 1. With ids 7 and 1 the picks 2 and 3 match no entry, and the title stays at Game 1
    // rather than going empty.
    struct Case {
        const char* name;
        std::string xml;
        std::vector<std::string> titles;
    } cases[] = {
        {"no count keeps 3", feed(four, ""), {"Game 1", "Game 2", "Game 3", "Game 1"}},
        {"count 0 picks 1", feed(four, "<count id=\"0\"/>"), {"Game 1", "Game 1", "Game 1"}},
        {"negative count picks 1", feed(four, "<count id=\"-5\"/>"), {"Game 1", "Game 1"}},
        {"last readable count wins",
         feed(four, "<count id=\"9\"/><count id=\"2\"/>"),
         {"Game 1", "Game 2", "Game 1"}},
        {"white space and signs around ids",
         feed("<game id=\" 1 \"><Link>l1</Link><promoText>Game "
              "1</promoText><thumbURL>/pics/1.png</thumbURL></game>"
              "<game id=\"\t+2\n\"><Link>l2</Link><promoText>Game "
              "2</promoText><thumbURL>/pics/2.png</thumbURL>"
              "</game>",
              "<count id=\" 2 \"/>"),
         {"Game 1", "Game 2", "Game 1"}},
        {"an id no pick reaches is never used", feed(game("7") + game("1")), {"Game 1", "Game 1", "Game 1"}},
        {"two games with the picked id: the second wins", feed(twin), {"Game 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is static and keeps the value of the previous row. From 0 the next pick is
        // 1; the reset must come before open() and the fetch that follows it.
        CrossPromo::pickGame() = 0;
        open(c.xml);
        EXPECT_EQ(picks(static_cast<int>(c.titles.size())), c.titles);
    }
    // Both twins' pictures were fetched; the second image routine owns the panel's download.
    promo->showTruminAds();
    // The last row was the twin feed. The panel must show the picture of the second entry, 15
    // pixels wide, to agree with its title Game 5.
    EXPECT_EQ(shownGame(), 5);
}

TEST_F(CrossPromoTest, ACountShrinkingUnderTheCounterRestartsAtOne) {
    open(feed(game("1") + game("2") + game("3")));
    EXPECT_EQ(picks(3), (std::vector<std::string>{"Game 1", "Game 2", "Game 3"}));  // the counter is at 3 now
    // Only the answer on the server changes; the panel and its counter stay. The counter at 3 is
    // already past the new count of 2, so the next pick is 1 and not 4.
    server.setXml(kInterstitialPath, feed(game("1") + game("2"), "<count id=\"2\"/>"));
    promo->requestTruminAds();
    settle();
    EXPECT_EQ(promo->currentTitle(), "Game 1");
}

// An unreadable value ends the step that reads it, not the whole fetch. In the first three rows
// the bad entry comes before a good game 1, which is then not reached, so the title stays empty. A
// bad count ends only the count step: the later count of 1 is ignored, the limit stays 3 and the
// game is still found.
TEST_F(CrossPromoTest, ReadErrorsAreLoggedAndTheRoutineGoesOn) {
    struct Case {
        const char* name;
        std::string xml;
        std::vector<std::string> lines;  // lines that must appear
        std::string title;               // after the fetch
    } cases[] = {
        {"ID spelling ends the game step",
         feed("<game ID=\"1\"><Link>l</Link><promoText>Game 1</promoText></game>" + game("1")),
         {"The <game> element has no id attribute"},
         ""},
        {"a decimal point is a read error",
         feed("<game id=\"1.0\"/>" + game("1")),
         {"The id '1.0' is not a whole number"},
         ""},
        {"an id out of range",
         feed("<game id=\"40000\"/>" + game("1")),
         {"The id '40000' is outside -32768 to 32767"},
         ""},
        {"an unreadable count keeps 3 and stops the count step",
         feed(game("1"), "<count id=\"three\"/><count id=\"1\"/>"),
         {"The id 'three' is not a whole number"},
         "Game 1"},
        {"lower-case link on the first fetch",
         feed("<game id=\"1\"><link>l</link><promoText>Game "
              "1</promoText><thumbURL>/pics/1.png</thumbURL></game>"),
         {"The game has no <Link> element", "The picked game has no store address"},
         ""},
        {"no thumbURL",
         feed("<game id=\"1\"><Link>l</Link><promoText>Game 1</promoText></game>"),
         {"The game has no <thumbURL> element", "Thumb URL not found, may cause crash we break code"},
         "Game 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CrossPromo::pickGame() = 0;
        log.clear();
        // Each row gets a new panel whose title starts empty, so an empty title afterwards means
        // that nothing was picked, not that an older title was cleared.
        open(c.xml);
        settle();
        for (const auto& l : c.lines) EXPECT_TRUE(log.contains(l)) << l;
        EXPECT_EQ(promo->currentTitle(), c.title);
        EXPECT_TRUE(promo->hasNetwork()) << "a parsed feed counts even when a step failed";
        // These problems are written as ordinary log lines. An error line would mean that the
        // routine was ended by an unhandled error.
        EXPECT_EQ(log.errorLines(), std::vector<std::string>{});
    }
}

// Element names are case-sensitive, so the lower-case link of game 2 does not count. Title and
// link are then from different games: Game 2 with the address of game 1. On a first fetch there is
// no earlier link to keep, and the same spelling leaves the title empty.
TEST_F(CrossPromoTest, AMissingLinkKeepsThePreviousOne) {
    open(feed(game("1") + "<game id=\"2\"><link>x</link><promoText>Game 2</promoText><thumbURL>/pics/2.png"
                          "</thumbURL></game>"));
    settle();
    promo->requestTruminAds();
    settle();
    EXPECT_EQ(promo->currentTitle(), "Game 2");
    EXPECT_EQ(promo->currentLink(), "https://store.example/game1");
}

// Presence decides: an empty Link is a link, and the next entry without one keeps it.
TEST_F(CrossPromoTest, AnEmptyLinkCountsAsALink) {
    open(feed(
        "<game id=\"1\"><Link></Link><promoText>Game 1</promoText><thumbURL>/pics/1.png</thumbURL></game>"
        "<game id=\"2\"><promoText>Game 2</promoText><thumbURL>/pics/2.png</thumbURL></game>"));
    settle();
    EXPECT_EQ(promo->currentTitle(), "Game 1");
    promo->requestTruminAds();
    settle();
    EXPECT_EQ(count("The game has no <Link> element"), 1);
    // The empty address from game 1 was stored as a link, so game 2 has something to keep and is
    // still accepted and shown.
    EXPECT_EQ(count("The picked game has no store address"), 0);
    EXPECT_EQ(promo->currentTitle(), "Game 2");
    EXPECT_EQ(promo->currentLink(), "");
    promo->showTruminAds();
    EXPECT_EQ(shownGame(), 2);
}

// Covers two limits that hold whatever the feed says: how often a pick of this app leads to a new
// download, and how many pictures one pick may fetch.
TEST_F(CrossPromoTest, AFeedCannotMakeTheGameHammerTheNetwork) {
    // 300 entries that all promote this app, and a count that claims them all.
    std::string self;
    for (int i = 1; i <= 300; ++i) self += game(std::to_string(i), kSelfLink);
    // 32767 is the highest id the reader accepts. With so high a count the stop has to come from
    // kMaxSelfRefetches, as the count alone would allow thousands of rounds.
    open(feed(self, "<count id=\"32767\"/>"));
    settle();
    // One download for the panel's own fetch, plus one for each refetch allowed.
    EXPECT_EQ(server.hits(kInterstitialPath), 1 + lodestone::feed::kMaxSelfRefetches);
    EXPECT_EQ(count("no refetch until the next request"), 1);

    // Many entries with the picked id: a few image routines, one transfer per address.
    std::string same, many;
    for (int i = 0; i < 2000; ++i) same += game("1");
    // i % 6 + 1 runs from 1 to 6 twice, so twelve entries share id 1 but name only six pictures.
    for (int i = 0; i < 12; ++i)
        many += "<game id=\"1\"><Link>l</Link><promoText>Game " + std::to_string(i % 6 + 1) +
                "</promoText><thumbURL>/pics/" + std::to_string(i % 6 + 1) + ".png</thumbURL></game>";
    struct Case {
        const char* name;
        std::string xml;
        int transfers;
    } cases[] = {
        {"one picture 2000 times", feed(same, "<count id=\"1\"/>"), 1},
        {"six pictures twice each", feed(many, "<count id=\"1\"/>"), lodestone::feed::kMaxPicturesPerPick},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // pickGame() is not reset here: both feeds have a count of 1, so the counter left high by
        // the first part starts again at 1.
        open(c.xml);
        // The hits include what earlier scenes fetched. The sum is taken before settle() runs the
        // transfers, so the difference is what this row alone caused.
        int before = 0;
        for (int k = 1; k <= 6; ++k) before += server.hits("/pics/" + std::to_string(k) + ".png");
        settle();
        int after = 0;
        for (int k = 1; k <= 6; ++k) after += server.hits("/pics/" + std::to_string(k) + ".png");
        EXPECT_EQ(after - before, c.transfers);
        EXPECT_EQ(count("their pictures are not fetched"), 1);
        // Entry i has title and picture i % 6 + 1, so when the limit cuts the list after n
        // pictures, the last routine started is that of Game n.
        EXPECT_EQ(title(), "Game " + std::to_string(c.transfers)) << "the last image routine started sets it";
    }
}

TEST_F(CrossPromoTest, ThisAppIsPassedOverByAFreshDownload) {
    open(feed(game("1") + game("2", kSelfLink) + game("3")));
    settle();
    promo->requestTruminAds();
    settle();
    EXPECT_EQ(promo->currentTitle(), "Game 3");
    EXPECT_EQ(count("name matched intersitial"), 1);
    // One download for game 1, one for the request that picks game 2 and finds this app, and one
    // more that picks game 3.
    EXPECT_EQ(server.hits(kInterstitialPath), 3);
}

// Without a count the limit is 3, and the bound allows 3 + 1 = 4 matches: the first download and
// three refetches.
TEST_F(CrossPromoTest, AFeedOfOnlyThisAppStopsAfterCountPlusOneMatches) {
    open(feed(game("1", kSelfLink) + game("2", kSelfLink) + game("3", kSelfLink)));
    settle();
    EXPECT_EQ(count("name matched intersitial"), 4);
    EXPECT_EQ(count("no refetch until the next request"), 1);
    EXPECT_EQ(server.hits(kInterstitialPath), 4);
    promo->requestTruminAds();  // a natural fetch starts the bound over
    settle();
    // The request is allowed four matches of its own, 4 + 4 = 8. Had the bound not started over,
    // the total would stop short of that.
    EXPECT_EQ(count("name matched intersitial"), 8);
    promo->showTruminAds();
    EXPECT_FALSE(visible());
}

// A feed that cannot be parsed must fail before any state changes: the counter stays at 0, no
// picture is asked for and hasNetwork() stays false, unlike a well-formed feed with a bad value in
// it.
TEST_F(CrossPromoTest, AFeedThatIsNotWellFormedChangesNothing) {
    for (const auto& c : ls::test::notWellFormedFeeds()) {
        SCOPED_TRACE(c.kind);
        log.clear();
        CrossPromo::pickGame() = 0;
        const int pictures = server.hits("/pics/1.png");
        open(c.body);
        settle();
        engine.advanceFrame();
        EXPECT_FALSE(promo->hasNetwork());
        EXPECT_EQ(CrossPromo::pickGame(), 0);
        EXPECT_EQ(promo->currentTitle(), "");
        EXPECT_EQ(server.hits("/pics/1.png"), pictures);
        EXPECT_EQ(log.errorLines().size(), 1u) << "the parser's error, unhandled";
    }
}

// Whatever the server sends, the frame loop goes on and what was good before stays.
TEST_F(CrossPromoTest, HostileAnswersKeepTheLastGoodPromotion) {
    // The reference changes the client in use. 256 * 1024 is the 262144 in the expected message,
    // and the body of 1 << 20 bytes exceeds it. The total time limit ends the answer that drips.
    auto& limits = engine.system<ls::HttpClient>().limits;
    limits.totalTimeoutMs = 1500;
    limits.maxBytes = 256 * 1024;
    open(feed(game("1") + game("2")));
    settle();
    promo->showTruminAds();
    ASSERT_EQ(shownGame(), 1);

    // Well-formed, with every tag closed, so only the depth can make the parser give up.
    std::string deep = "<games><count id=\"2\"/>";
    for (int i = 0; i < 20000; ++i) deep += "<a>";
    for (int i = 0; i < 20000; ++i) deep += "</a>";
    deep += "</games>";
    // The byte order mark of little-endian UTF-16, then each ASCII character followed by a zero
    // byte. The braces build a two-character string, so the zero is kept.
    std::string utf16 = "\xff\xfe";
    for (char ch : feed(game("1") + game("2"))) utf16 += std::string{ch, '\0'};
    // Expanded, the link would hold five times lollollol, 45 characters. The row expects the game
    // to be accepted, and the check on currentLink() looks for any trace of that text.
    const std::string bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE games [<!ENTITY a \"lollollol\"><!ENTITY b \"&a;&a;&a;"
        "&a;&a;\">]><games><count id=\"2\"/><game id=\"2\"><Link>&b;</Link><promoText>Game 2"
        "</promoText><thumbURL>/pics/2.png</thumbURL></game></games>";
    // 33 bytes are the PNG signature (8) and the whole IHDR chunk (25), with no image data after
    // it. Width and height are big-endian at offsets 16 and 20, and 0x0000ea60 is 60000.
    std::vector<std::uint8_t> claims = ls::test::pngBytes(4, 4);
    claims.resize(33);
    for (int i : {16, 20}) claims[i] = 0, claims[i + 1] = 0, claims[i + 2] = 0xea, claims[i + 3] = 0x60;

    struct Case {
        const char* name;
        Answer feedAnswer;
        std::optional<Answer> picture;  // for /pics/2.png
        const char* logHas;
        bool unhandled;                    // the parser's error ends the routine
        std::optional<std::string> title;  // nullopt: unchanged
    } cases[] = {
        {"truncated body", Answer(200, feed(game("2")).substr(0, 60)), {}, "Unhandled", true, {}},
        {"huge body", Answer(200, std::string(1 << 20, ' ')), {}, "larger than 262144 bytes", false, {}},
        {"nesting past the parser's depth bound", Answer(200, deep), {}, "Excessive depth", true, {}},
        {"DOCTYPE entities are not expanded", Answer(200, bomb), {}, nullptr, false, "Game 2"},
        {"UTF-16 with its mark", Answer(200, utf16), {}, nullptr, false, "Game 2"},
        {"invalid UTF-8",
         Answer(200, feed("<game id=\"2\"><Link>l</Link><promoText>Bad\xff</promoText><thumbURL>"
                          "/pics/2.png</thumbURL></game>")),
         {},
         nullptr,
         false,
         "Bad\xef\xbf\xbd"},
        {"HTML page with status 200",
         Answer(200, "<!DOCTYPE html><html><body><p>Hello<br></body></html>", "text/html"),
         {},
         "Unhandled",
         true,
         {}},
        {"redirect loop",
         Answer(302, "", "text/plain", kInterstitialPath),
         {},
         "Trumin Interstitial ERROR: ",
         false,
         {}},
        {"404", Answer(404, "missing"), {}, "Trumin Interstitial ERROR: HTTP status 404", false, {}},
        {"500", Answer(500, "broken"), {}, "Trumin Interstitial ERROR: HTTP status 500", false, {}},
        {"a server that drips", Answer(200, "", "", "", true), {}, "timed out", false, {}},
        {"a picture that is not a picture", Answer(200, feed(game("1") + game("2"))),
         Answer(200, "<html/>", "image/png"), nullptr, false, "Game 2"},
        {"a picture claiming 60000 x 60000", Answer(200, feed(game("1") + game("2"))),
         Answer(200, std::string(claims.begin(), claims.end()), "image/png"), nullptr, false, "Game 2"},
    };
    const Answer good(200, feed(game("1") + game("2")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        CrossPromo::pickGame() = 1;  // the next pick is game 2
        // All rows run on the same panel, so an unchanged title means the one left by the row
        // before, not always Game 1.
        const std::string before = promo->currentTitle();
        server.set(kInterstitialPath, c.feedAnswer);
        server.set("/pics/2.png", c.picture.value_or(Answer(200, std::string(), "image/png")));
        // A row without its own picture gets a good one, 12 pixels wide, which shownGame() reads
        // as game 2.
        if (!c.picture) server.setPicture("/pics/2.png", ls::test::pngBytes(12, 4));
        promo->requestTruminAds();
        settle();
        engine.advanceFrame();
        if (c.logHas) {
            EXPECT_GT(count(c.logHas), 0) << c.logHas;
        }
        // A refused size, an HTTP error and a timeout are handled and logged as ordinary lines.
        // Only the parser's errors may show up as error lines.
        EXPECT_EQ(!log.errorLines().empty(), c.unhandled);
        EXPECT_EQ(promo->currentTitle(), c.title.value_or(before));
        EXPECT_EQ(promo->currentLink().find("lol"), std::string::npos);
        promo->showTruminAds();
        if (c.picture) {
            // The title has moved on to Game 2, so the older picture must not stay beside it.
            EXPECT_EQ(shownGame(), 0) << "a failed picture shows as nothing";
        }
        server.set(kInterstitialPath, good);
    }
}

}  // namespace
}  // namespace lodestone::test
