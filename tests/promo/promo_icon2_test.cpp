/*
 * Checks the menu icon against feeds and pictures from a test server. The icon fetches by itself
 * once its scene runs and stays hidden until the picture has arrived; a tap opens the store, hides
 * the icon and fetches the next game. Its static counter, pickGame(), is separate from that of the
 * interstitial and outlives the scene, so a loop over feeds sets it back. A case normally serves
 * the feed through open(), runs settle(), and then reads alpha, texture width and log.
 */
#include "promo/promo_icon2.h"

#include <gtest/gtest.h>

#include "platform/net/file_server.h"
#include "platform/net/http_fixture.h"
#include "platform/store/preference_store.h"
#include "promo/cross_promo.h"
#include "scenes/promo_prefabs.h"
#include "scenes/scenes.h"

namespace lodestone::test {
namespace {

using ls::test::Answer;
using ls::test::feed;
using ls::test::game;
using ls::test::kIconPath;
using ls::test::kInterstitialPath;
using ls::test::kSelfLink;

struct PromoIconTest : ls::test::FeedFixture {
    PromoIcon2* icon = nullptr;

    void SetUp() override { FeedFixture::SetUp(); }
    // Both addresses get the same feed, so that with the interstitial present any difference
    // between the two comes from their counters. Unlike a fresh fixture, a second call does not
    // remove the earlier scene; a case that loops has to do that first.
    void open(const std::string& xml, bool withInterstitial = false) {
        server.setXml(kIconPath, xml);
        server.setXml(kInterstitialPath, xml);
        engine.buildScene([withInterstitial](ls::Engine& e) {
            ls::GameObject& canvas = e.createObject("Menu");
            canvas.addComponent<ls::Canvas>();
            canvas.addComponent<ls::RectTransform>();
            buildPromoIcon(e, canvas.transform());
            if (withInterstitial) e.instantiate(truminCrossPromoPrefab());
        });
        icon = engine.findObjectOfType<PromoIcon2>();
        ASSERT_TRUE(icon);
    }
    bool visible() { return icon->getComponent<ls::CanvasGroup>()->alpha() == 1; }
    // Game k's picture is 10 + k pixels wide.
    int shownGame() {
        const auto& t = icon->promoImage->texture();
        return t ? t->width() - 10 : 0;
    }
    // The click has to be accepted even while the icon is hidden, since some cases tap it in that
    // state to start another fetch.
    void tap() { ASSERT_TRUE(icon->getComponent<ls::Button>()->click()); }
};

TEST_F(PromoIconTest, HiddenUntilItsPictureIsInThenEachTapShowsTheNextGame) {
    open(feed(game("1") + game("2") + game("3")));
    EXPECT_FALSE(visible());
    engine.advanceFrame();
    EXPECT_FALSE(visible());
    settle();
    EXPECT_TRUE(visible());
    EXPECT_EQ(shownGame(), 1);

    std::vector<int> shown;
    for (int i = 0; i < 3; ++i) {
        tap();
        EXPECT_FALSE(visible()) << "a tap hides the icon at once";
        settle();
        EXPECT_TRUE(visible());
        shown.push_back(shownGame());
    }
    // The icon starts on game 1, so three taps bring 2, 3 and, past the default count of 3, game 1
    // again. The addresses below run one step behind, 1, 2, 3, because a tap opens the game shown
    // at that moment.
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(ls::AppInfo::openedUrls(),
              (std::vector<std::string>{"https://store.example/game1", "https://store.example/game2",
                                        "https://store.example/game3"}));
}

TEST_F(PromoIconTest, APictureThatDoesNotArriveWholeLeavesTheIconHidden) {
    // The two pictures fail in different ways: the first answer succeeds but holds only the six
    // bytes of a GIF signature, the second is an HTTP error.
    server.set("/pics/1.png", Answer(200, "GIF89a", "image/gif"));
    server.set("/pics/2.png", Answer(404));
    open(feed(game("1") + game("2")));
    settle();
    EXPECT_FALSE(visible());
    tap();
    settle();
    EXPECT_FALSE(visible());
    EXPECT_EQ(count("Trumin icon ERROR"), 0) << "a picture's failure is not the feed's";
}

TEST_F(PromoIconTest, AFeedFailureLeavesTheIconHidden) {
    server.set(kIconPath, Answer(500));
    // The scene is built by hand because open() would put a feed in place of the 500 answer.
    engine.buildScene([](ls::Engine& e) {
        ls::GameObject& canvas = e.createObject("Menu");
        canvas.addComponent<ls::Canvas>();
        buildPromoIcon(e, canvas.transform());
    });
    icon = engine.findObjectOfType<PromoIcon2>();
    settle();
    EXPECT_TRUE(log.contains("Trumin icon ERROR: HTTP status 500"));
    EXPECT_FALSE(visible());
}

TEST_F(PromoIconTest, ThisAppIsPassedOverAndABoundEndsAFeedOfOnlyThisApp) {
    open(feed(game("1", kSelfLink) + game("2")));
    settle();
    EXPECT_EQ(shownGame(), 2);
    EXPECT_EQ(count("trumin icon name matched"), 1);

    server.setXml(kIconPath, feed(game("1", kSelfLink) + game("2", kSelfLink), "<count id=\"2\"/>"));
    tap();
    settle();
    // With a count of 2 and only this app in the feed, the tap leads to 2 + 1 = 3 matches. They
    // add to the one from the first feed, as the log was not cleared.
    EXPECT_EQ(count("trumin icon name matched"), 1 + 3);
    EXPECT_EQ(count("no refetch until the next tap"), 1);
    EXPECT_FALSE(visible());
}

TEST_F(PromoIconTest, AFeedThatIsNotWellFormedChangesNothing) {
    for (const auto& c : ls::test::notWellFormedFeeds()) {
        SCOPED_TRACE(c.kind);
        log.clear();
        PromoIcon2::pickGame() = 0;
        const int pictures = server.hits("/pics/1.png");
        // open() leaves the previous scene standing, and a second icon there could be found
        // instead of the new one or log an error of its own.
        for (auto& o : engine.objects())
            if (!o->transform().parent()) engine.destroy(o.get());
        engine.advanceFrame();
        open(c.body);
        settle();
        engine.advanceFrame();
        EXPECT_FALSE(visible());
        EXPECT_EQ(PromoIcon2::pickGame(), 0);
        EXPECT_EQ(server.hits("/pics/1.png"), pictures);
        EXPECT_EQ(log.errorLines().size(), 1u) << "the parser's error, unhandled";
    }
}

TEST_F(PromoIconTest, TheIconAndTheInterstitialRotateIndependently) {
    open(feed(game("1") + game("2") + game("3")), true);
    settle();
    auto* promo = engine.findObjectOfType<CrossPromo>();
    promo->requestTruminAds();
    settle();
    promo->requestTruminAds();
    settle();
    EXPECT_EQ(promo->currentTitle(), "Game 3");
    // Three picks by the interstitial leave the icon on its first game. The tap then moves the
    // icon to 2 while the other counter stays at 3.
    EXPECT_EQ(shownGame(), 1);
    tap();
    settle();
    EXPECT_EQ(shownGame(), 2);
    EXPECT_EQ(CrossPromo::pickGame(), 3);
}

// The menu as the game ships it, on the bundled feeds served as the game serves them.
TEST_F(PromoIconTest, TheMainMenuShowsABundledGame) {
    ls::FileServer bundled(std::string(LODESTONE_SOURCE_DIR) + "/assets/feeds");
    ASSERT_TRUE(bundled.running());
    // The host has to be set before the scene is built, as the icon fetches from it without being
    // asked.
    ls::AppInfo::setFeedHost(bundled.address());
    engine.buildScene(buildMenuScene);
    icon = engine.findObjectOfType<PromoIcon2>();
    ASSERT_TRUE(icon);
    EXPECT_FALSE(visible());
    settle();
    EXPECT_TRUE(visible());
    ASSERT_TRUE(icon->promoImage->texture());
    // Bundled pictures do not follow the 10 + k widths of the test pictures, so the width is
    // compared directly; shownGame() would give 246.
    EXPECT_EQ(icon->promoImage->texture()->width(), 256);
    EXPECT_EQ(log.errorLines(), std::vector<std::string>{});
}

}  // namespace
}  // namespace lodestone::test
