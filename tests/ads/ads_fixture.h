#pragma once
// A tiny scene with an ad mediator, its network B adapters and a house interstitial, on scripted
// service stand-ins (fill per network, a short load delay, a simulated viewer), with the debug log
// captured.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/fb_interstitial_ad.h"
#include "ads/fb_rewarded_video_ad.h"
#include "ads/stay_awake.h"
#include "ads/trumin_sdk.h"
#include "platform/app/app_info.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/service_hub.h"
#include "promo/cross_promo.h"

namespace lodestone::test {

struct AdsFixture : testing::Test {
    ls::SceneRegistry registry;
    std::unique_ptr<ls::Engine> engine;
    std::unique_ptr<ls::LogCapture> log;

    // What the next mediator is built with.
    std::vector<AdSequence> sequences;
    AdSequence rewPriority;
    bool banner = false;
    BannerSize bannerSize = BannerSize::SmartBanner;
    bool fbAdapters = true;  // false: the scene forgot to set the network B references

    // A fresh engine each time, so the run's state (registrations, app info, input, the service
    // settings) starts clean; tests change the settings before the first start().
    void SetUp() override {
        log = std::make_unique<ls::LogCapture>();
        engine = std::make_unique<ls::Engine>();
        ls::services::serviceSettings().loadSeconds = 0.5;
    }
    void TearDown() override {
        engine.reset();
        log.reset();
    }

    static AdSequence sequence(std::vector<AdNetwork> sources, bool skipFirst = false) {
        AdSequence s;
        s.adSequence = std::move(sources);
        s.skipFirst = skipFirst;
        return s;
    }
    void fill(const std::string& key, bool fills) { ls::services::serviceSettings().fill[key] = fills; }

    // Lays out a mediator the way the menu scene does.
    void buildMediator(ls::Engine& e) {
        ls::GameObject& root = e.createObject("TruminSdk");
        auto* sdk = root.addComponent<TruminSdk>();
        sdk->adSequences = sequences;
        sdk->RewPriority = rewPriority;
        sdk->admobBanner = banner;
        sdk->admobBannerSize = bannerSize;
        sdk->gpAdmobAppID = "app-a";
        sdk->gpAdmobBannerID = "banner-a";
        sdk->gpAdmobInterstitialID = "interstitial-a";
        sdk->gpAdmobRewardedID = "rewarded-a";
        sdk->gpUnityAdsID = "game-c";
        sdk->gpFbInterstitialID = "interstitial-b";
        sdk->gpFbRewardedID = "rewarded-b";
        sdk->gpMoreFunURL = "https://example.com/more";
        static const ls::Prefab promo{"TruminCrossPromo", [](ls::GameObject& r) {
                                          // Switched off: the mediator's tests are about the mediator, not
                                          // the feeds.
                                          r.engine()
                                              .createObject("Promo", &r.transform())
                                              .addComponent<CrossPromo>()
                                              ->setEnabled(false);
                                      }};
        sdk->TruminCrossPromo = &promo;
        if (fbAdapters) {
            sdk->fbInterstitialAd =
                e.createObject("FBInterstitialAd", &root.transform()).addComponent<FBInterstitialAd>();
            sdk->fbRewardedVideoAd =
                e.createObject("FBRewardedVideoAd", &root.transform()).addComponent<FBRewardedVideoAd>();
        }
        e.createObject("StayAwake").addComponent<StayAwake>();
    }

    // Starts the run: scene 0 holds the mediator, scene 1 is an empty stand-in.
    TruminSdk* start() {
        ls::AppInfo::setDebugBuild(false);
        registry.add({0, "Menu", [this](ls::Engine& e) { buildMediator(e); }});
        registry.add({1, "Other", [](ls::Engine& e) { e.createObject("Marker"); }});
        engine->setSceneRegistry(&registry);
        engine->buildScene(*registry.find(0));
        engine->advanceFrame();
        return TruminSdk::Instance();
    }
    ls::services::ServiceHub& hub() { return engine->system<ls::services::ServiceHub>(); }
    TruminSdk& sdk() { return *TruminSdk::Instance(); }

    void wait(double seconds) {
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < frames; ++i) engine->advanceFrame();
    }
    // Lets every start-up load answer, then forgets what was logged and recorded.
    void settle() {
        wait(1.0);
        log->clear();
        hub().journal().clear();
    }
    std::vector<std::string> lines() const { return log->lines(); }
    std::vector<std::string> calls(const std::string& service) { return hub().journal().names(service); }
    int count(const std::string& service, const std::string& name) {
        const auto n = calls(service);
        return static_cast<int>(std::count(n.begin(), n.end(), name));
    }
};

}  // namespace lodestone::test
