#include "platform/services/service_hub.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/services/network_a.h"
#include "platform/services/network_b.h"
#include "platform/services/network_c.h"
#include "platform/services/stand_in_fixture.h"

namespace ls::services {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

using ServiceHubTest = test::StandInFixture;

TEST_F(ServiceHubTest, FillSpecs) {
    struct Case {
        const char* setting;
        bool ok;
        std::map<std::string, bool> fill;
    };
    const Case cases[] = {
        {"a=fill,b=nofill,c=fill", true, {{"a", true}, {"b", false}, {"c", true}}},
        {" a.interstitial = nofill , c.rewardedVideo=fill",
         true,
         {{"a.interstitial", false}, {"c.rewardedVideo", true}}},
        {"", true, {}},
        {"d=fill", false, {}},
        {"a=maybe", false, {}},
        {"a", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        std::map<std::string, bool> fill;
        std::string why;
        EXPECT_EQ(parseFillSetting(c.setting, fill, &why), c.ok);
        if (c.ok) {
            EXPECT_EQ(fill, c.fill);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
    serviceSettings().fill = {{"a", false}, {"a.rewarded", true}};
    make();
    EXPECT_FALSE(hub().fills("a", "interstitial"));
    EXPECT_TRUE(hub().fills("a", "rewarded"));
    EXPECT_TRUE(hub().fills("b", "interstitial"));
}

TEST_F(ServiceHubTest, CallbacksArriveInALaterFrameNeverInsideTheCall) {
    serviceSettings().loadSeconds = 0;
    make();
    auto ad = networka::InterstitialAd::create("unit");
    int loaded = 0;
    ad->OnAdLoaded += [&](networka::InterstitialAd&, const EventArgs&) { ++loaded; };
    ad->LoadAd(networka::AdRequest::Builder().Build());
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(ad->IsLoaded());
    engine->advanceFrame();
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(ad->IsLoaded());
}

// Callbacks due in one frame run in the order they fell due, ties in the order they were posted.
TEST_F(ServiceHubTest, CallbacksDueInOneFrameRunInDueOrder) {
    make();
    std::vector<std::string> got;
    hub().post(0.010, [&] { got.push_back("late"); });
    hub().post(0.001, [&] { got.push_back("early"); });
    hub().post(0.010, [&] { got.push_back("late, posted second"); });
    hub().post(1, [&] { got.push_back("next second"); });
    engine->advanceFrame();
    EXPECT_THAT(got, ElementsAre("early", "late", "late, posted second"));
}

TEST_F(ServiceHubTest, AdsLoadAndCloseWhileTheGameIsPaused) {
    serviceSettings().loadSeconds = 1;
    make();
    engine->setTimeScale(0);
    auto ad = networka::InterstitialAd::create("unit");
    ad->LoadAd(networka::AdRequest::Builder().Build());
    wait(1.1);
    ASSERT_TRUE(ad->IsLoaded());
    ad->Show();
    EXPECT_TRUE(hub().showing());
    wait(ServiceHub::kInterstitialViewSeconds + 0.1);
    EXPECT_FALSE(hub().showing());
    EXPECT_THAT(events("network-a"),
                ElementsAre("interstitial.loaded", "interstitial.opening", "interstitial.closed"));
}

// What each network raises for a full-screen ad, per viewer.
TEST_F(ServiceHubTest, FullScreenEventOrdersFollowTheViewer) {
    struct Case {
        AdViewer viewer;
        std::vector<std::string> a, b, c;
    };
    const Case cases[] = {
        {AdViewer::Watch,
         {"rewarded.loaded", "rewarded.opening", "rewarded.started", "rewarded.rewarded coins 10",
          "rewarded.closed"},
         {"rewarded.didLoad", "rewarded.willLogImpression", "rewarded.didClose watched",
          "rewarded.activityDestroyed"},
         {"ready video", "ready rewardedVideo", "result rewardedVideo finished"}},
        {AdViewer::Close,
         {"rewarded.loaded", "rewarded.opening", "rewarded.started", "rewarded.closed"},
         {"rewarded.didLoad", "rewarded.willLogImpression", "rewarded.didClose early",
          "rewarded.activityDestroyed"},
         {"ready video", "ready rewardedVideo", "result rewardedVideo skipped"}},
        {AdViewer::Leave,
         {"rewarded.loaded", "rewarded.opening", "rewarded.started", "rewarded.leavingApplication",
          "rewarded.closed"},
         {"rewarded.didLoad", "rewarded.willLogImpression", "rewarded.activityDestroyed"},
         {"ready video", "ready rewardedVideo", "result rewardedVideo skipped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.viewer));
        serviceSettings().viewer = c.viewer;
        serviceSettings().loadSeconds = 0.5;
        make();
        GameObject& owner = engine->createObject("Owner");
        auto a = networka::RewardBasedVideoAd::Instance();
        a->LoadAd(networka::AdRequest::Builder().Build(), "unit");
        auto b = networkb::RewardedVideoAd::create("placement");
        b->Register(owner);
        b->LoadAd();
        networkc::Advertisement::Initialize("game");
        std::vector<networkc::ShowResult> results;
        wait(1);
        a->Show();
        EXPECT_TRUE(b->Show());
        networkc::Advertisement::Show("rewardedVideo",
                                      {[&](networkc::ShowResult r) { results.push_back(r); }});
        wait(3 * (ServiceHub::kRewardedCountdown + 0.5));  // one after the other
        EXPECT_EQ(events("network-a"), c.a);
        EXPECT_EQ(events("network-b"), c.b);
        const auto cEvents = events("network-c");
        EXPECT_EQ(std::vector<std::string>(cEvents.begin(), cEvents.begin() + 3), c.c);
        EXPECT_EQ(results.size(), 1u);
        make();  // ends this case\'s engine before its ads; the next case\'s settings go to the new one
    }
}

TEST_F(ServiceHubTest, NetworkBDeliversOnlyThroughALiveRegisteredObject) {
    serviceSettings().loadSeconds = 0.1;
    make();
    GameObject& owner = engine->createObject("Owner");
    auto unregistered = networkb::InterstitialAd::create("p1");
    auto registered = networkb::InterstitialAd::create("p2");
    auto orphaned = networkb::InterstitialAd::create("p3");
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

TEST_F(ServiceHubTest, NativeAdFillsItsTextsThenCountsAsSeenWhenItsAreasAreRegistered) {
    serviceSettings().loadSeconds = 0.1;
    make();
    GameObject& panel = engine->createObject("Panel");
    auto ad = networkb::NativeAd::create("native");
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

TEST_F(ServiceHubTest, AFullScreenAdTakesAllInputUntilItCloses) {
    serviceSettings().simulatedViewer = false;
    make();
    FullScreenAd ad;
    bool closed = false;
    ad.closed = [&](bool) { closed = true; };
    hub().present(ad);
    Input::injectKey(Key::Escape, true);
    Input::injectMouseButton(0, true, Vec2(10, 10));
    EXPECT_FALSE(Input::getKeyDown(Key::Escape));
    EXPECT_TRUE(Input::touches().empty());
    EXPECT_EQ(Input::rawTouches().size(), 1u);
    wait(30);  // the player has not closed it: it stays up
    EXPECT_TRUE(hub().showing());
    EXPECT_TRUE(hub().pressClose());
    EXPECT_TRUE(closed);
    EXPECT_FALSE(Input::grabbed());
    // The presses that reached the ad reach nobody after it.
    EXPECT_TRUE(Input::touches().empty());
}

TEST_F(ServiceHubTest, ViewerModesAreReadByName) {
    EXPECT_EQ(parseAdViewer("watch"), AdViewer::Watch);
    EXPECT_EQ(parseAdViewer("close"), AdViewer::Close);
    EXPECT_EQ(parseAdViewer("leave"), AdViewer::Leave);
    for (const char* bad : {"", "Watch", "leave ", "stay"})
        EXPECT_EQ(parseAdViewer(bad), std::nullopt) << bad;
}

// One full-screen ad at a time: a second waits, in order, until the one up closes, and each ad's
// close says whether it was watched (an ad without a countdown always is).
TEST_F(ServiceHubTest, FullScreenAdsShowOneAtATimeInTheOrderGiven) {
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
    hub().present(ad("first", 0));
    hub().present(ad("second", 1));
    hub().present(ad("third", 1));
    ASSERT_TRUE(hub().showing());
    EXPECT_EQ(hub().currentAd()->format, "first");
    wait(2);  // a waiting ad's countdown has not started
    EXPECT_THAT(got, IsEmpty());
    EXPECT_TRUE(hub().pressClose());
    EXPECT_EQ(hub().currentAd()->format, "second");
    EXPECT_TRUE(Input::grabbed());
    wait(1.1);
    EXPECT_TRUE(hub().pressClose());
    EXPECT_EQ(hub().currentAd()->format, "third");
    EXPECT_NEAR(hub().countdownLeft(), 1.0, 1e-6);
    EXPECT_TRUE(hub().pressClose());
    EXPECT_FALSE(hub().showing());
    EXPECT_FALSE(hub().pressClose());
    EXPECT_THAT(got, ElementsAre("first watched", "second completed", "second watched", "third early"));
    EXPECT_FALSE(Input::grabbed());
}

TEST_F(ServiceHubTest, InputIsReleasedWhenTheHubGoesWithAnAdUp) {
    make();
    hub().present(FullScreenAd{});
    ASSERT_TRUE(Input::grabbed());
    make();  // the input goes with the engine: the next one starts with none grabbed
    EXPECT_FALSE(Input::grabbed());
}

TEST_F(ServiceHubTest, BannerRectanglesSitWhereTheirAnchorSays) {
    // 800 x 400 pixels: one pixel per dp.
    const Vec2 screen(800, 400);
    struct Case {
        int anchor;
        Vec2 min;
    };
    const Case cases[] = {{0, {240, 0}}, {1, {240, 350}}, {2, {0, 0}},     {3, {480, 0}},
                          {4, {0, 350}}, {5, {480, 350}}, {6, {240, 175}}, {9, {240, 350}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        ServiceHub::Banner b;
        b.sizeDp = Vec2(320, 50);
        b.anchor = c.anchor;
        Vec2 min, max;
        ServiceHub::bannerRect(b, screen, min, max);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.min + Vec2(320, 50));
    }
    // A smart banner takes the screen's width; sizes follow the screen's height.
    ServiceHub::Banner smart;
    smart.sizeDp = Vec2(0, 50);
    smart.anchor = 0;
    Vec2 min, max;
    ServiceHub::bannerRect(smart, Vec2(1600, 800), min, max);
    EXPECT_EQ(min, Vec2(0, 0));
    EXPECT_EQ(max, Vec2(1600, 100));
}

TEST_F(ServiceHubTest, EventsFileHasOneJsonLinePerCallAndEvent) {
    const std::string path =
        testing::TempDir() + "/service_hub_events_" + std::to_string(getpid()) + ".jsonl";
    std::remove(path.c_str());
    serviceSettings().eventsPath = path;
    serviceSettings().loadSeconds = 0;
    make();
    networka::MobileAds::Initialize("app \"quoted\"");
    auto ad = networka::InterstitialAd::create("unit");
    ad->LoadAd(networka::AdRequest::Builder().Build());
    engine->advanceFrame();
    engine.reset();
    std::ifstream in(path);
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j["service"], "network-a");
        names.push_back(j.contains("call") ? "call " + j["call"].get<std::string>()
                                           : "event " + j["event"].get<std::string>());
        if (names.size() == 1) {
            EXPECT_EQ(j["detail"], "app \"quoted\"");
        }
    }
    EXPECT_THAT(names, ElementsAre("call initialize", "call interstitial.create", "call interstitial.load",
                                   "event interstitial.loaded"));
    std::remove(path.c_str());
}

}  // namespace
}  // namespace ls::services
