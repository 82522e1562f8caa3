// Network B's stand-in: what an ad object delivers and when, how a failed or disposed ad behaves,
// the order of its full-screen events per viewer, and what a native ad puts into the game's views.

#include "platform/services/network_b.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/services/service_hub.h"
#include "platform/services/stand_in_fixture.h"
#include "platform/ui/ui.h"

namespace ls::services::networkb {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

struct NetworkBTest : test::StandInFixture {
    void SetUp() override {
        StandInFixture::SetUp();
        serviceSettings().loadSeconds = 0.5;
    }
    void make() {
        StandInFixture::make();
        owner = &engine->createObject("Owner");
    }
    std::vector<std::string> events() { return StandInFixture::events("network-b"); }
    // An interstitial whose callbacks write their names to `got`.
    std::shared_ptr<InterstitialAd> interstitial(std::vector<std::string>& got) {
        auto ad = InterstitialAd::create("p");
        ad->Register(*owner);
        ad->InterstitialAdDidLoad = [&got] { got.push_back("load"); };
        ad->InterstitialAdDidFailWithError = [&got](const std::string& e) { got.push_back("fail " + e); };
        ad->InterstitialAdWillLogImpression = [&got] { got.push_back("impression"); };
        ad->InterstitialAdDidClose = [&got] { got.push_back("close"); };
        ad->interstitialAdActivityDestroyed = [&got] { got.push_back("destroyed"); };
        return ad;
    }
    GameObject* owner = nullptr;
};

TEST_F(NetworkBTest, AFailedLoadIsNeitherValidNorShownAndAnAdShowsOnce) {
    for (bool fills : {false, true}) {
        SCOPED_TRACE(fills);
        serviceSettings().fill = {{"b.interstitial", fills}};
        make();
        std::vector<std::string> got;
        auto ad = interstitial(got);
        ad->LoadAd();
        ad->LoadAd();  // an object loads once
        wait(0.4);
        EXPECT_THAT(got, IsEmpty());
        EXPECT_FALSE(ad->IsValid());
        wait(0.2);
        EXPECT_THAT(got, ElementsAre(fills ? "load" : "fail No fill"));
        EXPECT_EQ(ad->IsValid(), fills);
        EXPECT_EQ(ad->Show(), fills);
        EXPECT_EQ(hub().presenter().showing(), fills);
        EXPECT_FALSE(ad->Show());
        EXPECT_FALSE(ad->IsValid());
        wait(AdPresenter::kInterstitialViewSeconds + 0.1);
        EXPECT_FALSE(hub().presenter().showing());
        if (fills) {
            EXPECT_THAT(got, ElementsAre("load", "impression", "close", "destroyed"));
        }
        make();  // ends this case's engine before its ads; the next case's settings go to the new one
    }
}

// Disposed at each stage, an ad raises nothing more to the game, though its full-screen ad, once
// up, still closes.
TEST_F(NetworkBTest, ADisposedAdRaisesNothing) {
    struct Case {
        const char* when;
        double before;  // seconds after the load starts
        bool shown;
        std::vector<std::string> got;
    };
    const Case cases[] = {
        {"while loading", 0.2, false, {}},
        {"loaded", 0.6, false, {"load"}},
        {"shown", 0.6, true, {"load"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        make();
        std::vector<std::string> got;
        auto ad = interstitial(got);
        ad->LoadAd();
        wait(c.before);
        if (c.shown) {
            ASSERT_TRUE(ad->Show());
        }
        ad->Dispose();
        EXPECT_FALSE(ad->IsValid());
        EXPECT_FALSE(ad->Show());
        wait(AdPresenter::kInterstitialViewSeconds + 1);
        EXPECT_EQ(got, c.got);
        EXPECT_FALSE(hub().presenter().showing());
        make();  // ends this case's engine before its ads; the next case's settings go to the new one
    }
}

// The close comes before the activity goes, and only a rewarded ad with reward data hears the
// server's verdict on the view: success when watched, failure when closed early; leaving the app
// from an ad is no close.
TEST_F(NetworkBTest, FullScreenEventsFollowTheViewerAndTheRewardData) {
    struct Case {
        AdViewer viewer;
        bool rewardData;
        std::vector<std::string> interstitial, rewarded;
    };
    const Case cases[] = {
        {AdViewer::Watch,
         true,
         {"willLogImpression", "didClose", "activityDestroyed"},
         {"willLogImpression", "didSucceed", "didClose watched", "activityDestroyed"}},
        {AdViewer::Close,
         true,
         {"willLogImpression", "didClose", "activityDestroyed"},
         {"willLogImpression", "didFail", "didClose early", "activityDestroyed"}},
        {AdViewer::Close,
         false,
         {"willLogImpression", "didClose", "activityDestroyed"},
         {"willLogImpression", "didClose early", "activityDestroyed"}},
        {AdViewer::Leave,
         true,
         {"willLogImpression", "activityDestroyed"},
         {"willLogImpression", "activityDestroyed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.viewer) << " data " << c.rewardData);
        serviceSettings().viewer = c.viewer;
        for (bool isRewarded : {false, true}) {
            make();
            std::vector<std::string> got;
            std::shared_ptr<AdObject> ad;
            if (isRewarded) {
                auto r = RewardedVideoAd::create(
                    "p", c.rewardData ? std::optional<RewardData>(RewardData{"USER_ID", "REWARD_ID"})
                                      : std::nullopt);
                r->RewardedVideoAdDidSucceed = [&got] { got.push_back("succeed"); };
                r->RewardedVideoAdDidFail = [&got] { got.push_back("fail"); };
                r->RewardedVideoAdDidClose = [&got] { got.push_back("close"); };
                ad = r;
            } else {
                auto i = InterstitialAd::create("p");
                i->InterstitialAdDidClose = [&got] { got.push_back("close"); };
                ad = i;
            }
            ad->Register(*owner);
            ad->LoadAd();
            wait(0.6);
            hub().journal().clear();
            const bool shown = isRewarded ? std::static_pointer_cast<RewardedVideoAd>(ad)->Show()
                                          : std::static_pointer_cast<InterstitialAd>(ad)->Show();
            ASSERT_TRUE(shown);
            wait(AdPresenter::kRewardedCountdown + 1);
            std::vector<std::string> expected = isRewarded ? c.rewarded : c.interstitial;
            for (auto& e : expected) e = (isRewarded ? "rewarded." : "interstitial.") + e;
            EXPECT_EQ(events(), expected) << (isRewarded ? "rewarded" : "interstitial");
            // The callbacks the game set hear the same verdict.
            std::vector<std::string> heard;
            for (const auto& e : events()) {
                if (e.find("didSucceed") != std::string::npos) heard.push_back("succeed");
                if (e.find("didFail") != std::string::npos) heard.push_back("fail");
                if (e.find("didClose") != std::string::npos) heard.push_back("close");
            }
            EXPECT_EQ(got, heard);
            make();  // ends this case's engine before its ads; the next case's settings go to the new one
        }
    }
}

TEST_F(NetworkBTest, FillIsSetPerFormat) {
    serviceSettings().fill = {{"b", false}, {"b.rewarded", true}};
    make();
    auto i = InterstitialAd::create("i");
    auto r = RewardedVideoAd::create("r");
    auto n = NativeAd::create("n");
    for (AdObject* ad : {static_cast<AdObject*>(i.get()), static_cast<AdObject*>(r.get()),
                         static_cast<AdObject*>(n.get())}) {
        ad->Register(*owner);
        ad->LoadAd();
    }
    wait(0.6);
    EXPECT_THAT(events(), ElementsAre("interstitial.didFailWithError No fill", "rewarded.didLoad",
                                      "native.didFailWithError No fill"));
    EXPECT_FALSE(i->IsValid());
    EXPECT_TRUE(r->IsValid());
    EXPECT_FALSE(n->IsValid());
    EXPECT_TRUE(n->AdvertiserName.empty());
}

// A native ad draws its test pictures into the game's registered views, unless it has been
// disposed; one judged invalid still fills its texts.
TEST_F(NetworkBTest, ANativeAdFillsTheGamesViewsOnlyWhileNotDisposed) {
    for (bool valid : {true, false}) {
        for (bool disposed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "valid " << valid << " disposed " << disposed);
            serviceSettings().nativeAdsValid = valid;
            make();
            auto view = [&](const char* name) {
                GameObject& o = engine->createObject(name);
                o.addComponent<RectTransform>()->place({0, 0}, {0, 0}, {100, 100});
                return &o;
            };
            GameObject* media = view("Media");
            GameObject* icon = view("Icon");
            auto ad = NativeAd::create("n");
            ad->Register(*owner);
            int clicks = 0;
            ad->NativeAdDidClick = [&clicks] { ++clicks; };
            ad->LoadAd();
            wait(0.6);
            EXPECT_EQ(ad->IsValid(), valid);
            EXPECT_FALSE(ad->AdvertiserName.empty());
            EXPECT_FALSE(ad->CallToAction.empty());
            if (disposed) ad->Dispose();
            hub().journal().clear();
            ad->RegisterGameObjectsForInteraction(media, nullptr, icon);
            wait(0.1);
            const std::size_t pictures = disposed ? 0 : 1;
            EXPECT_EQ(media->transform().childCount(), pictures);
            EXPECT_EQ(icon->transform().childCount(), pictures);
            EXPECT_EQ(events(), valid && !disposed ? std::vector<std::string>{"native.willLogImpression"}
                                                   : std::vector<std::string>{});
            if (!disposed) {
                ad->click();
                wait(0.1);
                EXPECT_EQ(clicks, 1);
            }
            make();  // ends this case's engine before its ads; the next case's settings go to the new one
        }
    }
}

// Delivery through the registered object, and a native ad's texts, on the hub's own settings.
using NetworkBHubTest = test::StandInFixture;

TEST_F(NetworkBHubTest, NetworkBDeliversOnlyThroughALiveRegisteredObject) {
    serviceSettings().loadSeconds = 0.1;
    make();
    GameObject& owner = engine->createObject("Owner");
    auto unregistered = InterstitialAd::create("p1");
    auto registered = InterstitialAd::create("p2");
    auto orphaned = InterstitialAd::create("p3");
    int loads = 0;
    for (auto* ad : {&unregistered, &registered, &orphaned}) (*ad)->InterstitialAdDidLoad = [&] { ++loads; };
    registered->Register(owner);
    GameObject& doomed = engine->createObject("Doomed");
    orphaned->Register(doomed);
    for (auto* ad : {&unregistered, &registered, &orphaned}) (*ad)->LoadAd();
    engine->destroy(&doomed);
    wait(0.5);
    EXPECT_EQ(loads, 1);
    registered->Dispose();
    EXPECT_FALSE(registered->IsValid());
    EXPECT_FALSE(registered->Show());
}

TEST_F(NetworkBHubTest, NativeAdFillsItsTextsThenCountsAsSeenWhenItsAreasAreRegistered) {
    serviceSettings().loadSeconds = 0.1;
    make();
    GameObject& panel = engine->createObject("Panel");
    auto ad = NativeAd::create("native");
    ad->Register(panel);
    ad->LoadAd();
    wait(0.5);
    EXPECT_TRUE(ad->IsValid());
    EXPECT_FALSE(ad->AdvertiserName.empty());
    EXPECT_FALSE(ad->CallToAction.empty());
    ad->RegisterGameObjectsForInteraction(&panel, nullptr, &panel);
    wait(0.1);
    EXPECT_THAT(events("network-b"),
                ElementsAre("native.didLoad", "native.didDownloadMedia", "native.willLogImpression"));
}

}  // namespace
}  // namespace ls::services::networkb
