// The presenter: full-screen ads one at a time holding the input, and where banners sit.

#include "platform/services/ad_presenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/services/service_hub.h"
#include "platform/services/stand_in_fixture.h"

namespace ls::services {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using AdPresenterTest = test::StandInFixture;

TEST_F(AdPresenterTest, AFullScreenAdTakesAllInputUntilItCloses) {
    serviceSettings().simulatedViewer = false;
    make();
    FullScreenAd ad;
    bool closed = false;
    ad.closed = [&](bool) { closed = true; };
    hub().presenter().present(ad);
    Input::injectKey(Key::Escape, true);
    Input::injectMouseButton(0, true, Vec2(10, 10));
    EXPECT_FALSE(Input::getKeyDown(Key::Escape));
    EXPECT_TRUE(Input::touches().empty());
    EXPECT_EQ(Input::rawTouches().size(), 1u);
    wait(30);  // the player has not closed it: it stays up
    EXPECT_TRUE(hub().presenter().showing());
    EXPECT_TRUE(hub().presenter().pressClose());
    EXPECT_TRUE(closed);
    EXPECT_FALSE(Input::grabbed());
    // The presses that reached the ad reach nobody after it.
    EXPECT_TRUE(Input::touches().empty());
}

// One full-screen ad at a time: a second waits, in order, until the one up closes, and each ad's
// close says whether it was watched (an ad without a countdown always is).
TEST_F(AdPresenterTest, FullScreenAdsShowOneAtATimeInTheOrderGiven) {
    serviceSettings().simulatedViewer = false;
    make();
    std::vector<std::string> got;
    auto ad = [&](std::string name, double countdown) {
        FullScreenAd a;
        a.format = name;
        a.countdown = countdown;
        a.completed = [&got, name] { got.push_back(name + " completed"); };
        a.closed = [&got, name](bool watched) { got.push_back(name + (watched ? " watched" : " early")); };
        return a;
    };
    hub().presenter().present(ad("first", 0));
    hub().presenter().present(ad("second", 1));
    hub().presenter().present(ad("third", 1));
    ASSERT_TRUE(hub().presenter().showing());
    EXPECT_EQ(hub().presenter().currentAd()->format, "first");
    wait(2);  // a waiting ad's countdown has not started
    EXPECT_THAT(got, IsEmpty());
    EXPECT_TRUE(hub().presenter().pressClose());
    EXPECT_EQ(hub().presenter().currentAd()->format, "second");
    EXPECT_TRUE(Input::grabbed());
    wait(1.1);
    EXPECT_TRUE(hub().presenter().pressClose());
    EXPECT_EQ(hub().presenter().currentAd()->format, "third");
    EXPECT_NEAR(hub().presenter().countdownLeft(), 1.0, 1e-6);
    EXPECT_TRUE(hub().presenter().pressClose());
    EXPECT_FALSE(hub().presenter().showing());
    EXPECT_FALSE(hub().presenter().pressClose());
    EXPECT_THAT(got, ElementsAre("first watched", "second completed", "second watched", "third early"));
    EXPECT_FALSE(Input::grabbed());
}

TEST_F(AdPresenterTest, InputIsReleasedWhenTheHubGoesWithAnAdUp) {
    make();
    hub().presenter().present(FullScreenAd{});
    ASSERT_TRUE(Input::grabbed());
    make();  // the input goes with the engine: the next one starts with none grabbed
    EXPECT_FALSE(Input::grabbed());
}

TEST_F(AdPresenterTest, BannerRectanglesSitWhereTheirAnchorSays) {
    // 800 x 400 pixels: one pixel per dp.
    const Vec2 screen(800, 400);
    using A = BannerAnchor;
    struct Case {
        A anchor;
        Vec2 min;
    };
    const Case cases[] = {{A::Top, {240, 0}},        {A::Bottom, {240, 350}},
                          {A::TopLeft, {0, 0}},      {A::TopRight, {480, 0}},
                          {A::BottomLeft, {0, 350}}, {A::BottomRight, {480, 350}},
                          {A::Center, {240, 175}},   {static_cast<A>(9), {240, 350}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.anchor));
        AdBanner b;
        b.sizeDp = Vec2(320, 50);
        b.anchor = c.anchor;
        Vec2 min, max;
        AdPresenter::bannerRect(b, screen, min, max);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.min + Vec2(320, 50));
    }
    // A smart banner takes the screen's width; sizes follow the screen's height.
    AdBanner smart;
    smart.sizeDp = Vec2(0, 50);
    smart.anchor = BannerAnchor::Top;
    Vec2 min, max;
    AdPresenter::bannerRect(smart, Vec2(1600, 800), min, max);
    EXPECT_EQ(min, Vec2(0, 0));
    EXPECT_EQ(max, Vec2(1600, 100));
    // Held upright, the shorter side is the width: a banner still fits across the screen.
    AdBanner upright;
    AdPresenter::bannerRect(upright, Vec2(400, 800), min, max);
    EXPECT_EQ(min, Vec2(40, 750));
    EXPECT_EQ(max, Vec2(360, 800));
}

}  // namespace
}  // namespace ls::services
