// Network A's stand-in: an interstitial loads and shows once, the banner shows itself when it
// fills, and the one shared rewarded video loads again only after it closed or failed.

#include "platform/services/network_a.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/services/service_hub.h"
#include "platform/services/stand_in_fixture.h"

namespace ls::services::networka {
namespace {

using testing::ElementsAre;

struct NetworkATest : test::StandInFixture {
    void SetUp() override {
        StandInFixture::SetUp();
        serviceSettings().loadSeconds = 0.5;
    }
    std::vector<std::string> events() { return StandInFixture::events("network-a"); }
};

TEST_F(NetworkATest, AnInterstitialLoadsOnceAndShowsOnce) {
    for (bool fills : {true, false}) {
        SCOPED_TRACE(fills);
        serviceSettings().fill = {{"a", !fills}, {"a.interstitial", fills}};
        make();
        auto ad = InterstitialAd::create("unit");
        std::vector<std::string> failures;
        ad->OnAdFailedToLoad +=
            [&](InterstitialAd&, const AdFailedToLoadEventArgs& e) { failures.push_back(e.Message); };
        ad->Show();  // not loaded: nothing goes up
        EXPECT_FALSE(hub().presenter().showing());
        ad->LoadAd(AdRequest::Builder().Build());
        ad->LoadAd(AdRequest::Builder().Build());
        wait(0.6);
        EXPECT_EQ(ad->IsLoaded(), fills);
        EXPECT_EQ(failures, fills ? std::vector<std::string>{} : std::vector<std::string>{"No fill"});
        ad->Show();
        EXPECT_EQ(hub().presenter().showing(), fills);
        EXPECT_FALSE(ad->IsLoaded());
        wait(AdPresenter::kInterstitialViewSeconds + 0.1);
        ad->Show();
        EXPECT_FALSE(hub().presenter().showing());
        if (fills) {
            EXPECT_THAT(events(),
                        ElementsAre("interstitial.loaded", "interstitial.opening", "interstitial.closed"));
        } else {
            EXPECT_THAT(events(), ElementsAre("interstitial.failedToLoad No fill"));
        }
        make();  // ends this case's engine before its ads; the next case's settings go to the new one
    }
}

TEST_F(NetworkATest, LeavingTheAppFromAnInterstitialClosesIt) {
    serviceSettings().viewer = AdViewer::Leave;
    make();
    auto ad = InterstitialAd::create("unit");
    int closed = 0;
    ad->OnAdClosed += [&](InterstitialAd&, const EventArgs&) { ++closed; };
    ad->LoadAd(AdRequest::Builder().Build());
    wait(0.6);
    ad->Show();
    wait(1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(hub().presenter().showing());
}

TEST_F(NetworkATest, ABannerShowsItselfOnlyWhenItFills) {
    for (bool fills : {true, false}) {
        SCOPED_TRACE(fills);
        serviceSettings().fill = {{"a.banner", fills}};
        make();
        auto banner = BannerView::create("unit", AdSize::Banner, AdPosition::Top);
        banner->LoadAd(AdRequest::Builder().Build());
        EXPECT_FALSE(banner->visible());
        wait(0.6);
        EXPECT_EQ(banner->visible(), fills);
        EXPECT_THAT(events(), ElementsAre(fills ? "banner.loaded" : "banner.failedToLoad No fill"));
        banner->Hide();
        EXPECT_FALSE(banner->visible());
        banner->Show();
        EXPECT_TRUE(banner->visible());
        make();  // ends this case's engine before its ads; the next case's settings go to the new one
    }
}

// Network A's rewarded video is one object: a load while one is loading or loaded changes nothing,
// and after a close or a failed load it can load again.
TEST_F(NetworkATest, TheSharedRewardedVideoLoadsAgainOnlyAfterItIsDone) {
    serviceSettings().simulatedViewer = false;
    serviceSettings().fill = {{"a.rewarded", false}};
    make();
    auto ad = RewardBasedVideoAd::Instance();
    EXPECT_EQ(RewardBasedVideoAd::Instance(), ad);
    ad->LoadAd(AdRequest::Builder().Build(), "unit");
    wait(0.6);
    EXPECT_FALSE(ad->IsLoaded());
    hub().settings().fill.clear();
    ad->LoadAd(AdRequest::Builder().Build(), "unit");
    ad->LoadAd(AdRequest::Builder().Build(), "unit");
    wait(0.6);
    ASSERT_TRUE(ad->IsLoaded());
    ad->LoadAd(AdRequest::Builder().Build(), "unit");
    wait(0.6);
    EXPECT_THAT(events(), ElementsAre("rewarded.failedToLoad No fill", "rewarded.loaded"));
    ad->Show();
    EXPECT_FALSE(ad->IsLoaded());
    ASSERT_TRUE(hub().presenter().pressClose());
    wait(0.1);
    EXPECT_FALSE(ad->IsLoaded());
    ad->LoadAd(AdRequest::Builder().Build(), "unit");
    wait(0.6);
    EXPECT_TRUE(ad->IsLoaded());
    // Closed before its countdown ran out: no reward.
    const auto all = events();
    EXPECT_EQ(std::count(all.begin(), all.end(), "rewarded.rewarded coins 10"), 0);
}

}  // namespace
}  // namespace ls::services::networka
