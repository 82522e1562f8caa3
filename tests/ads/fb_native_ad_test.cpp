/*
 * Loads, reloads, fails and destroys one native ad panel against the test services, and checks
 * each step in three places: the panel's state and texts, the log lines, and the hub's journal of
 * service calls. build() makes a scene with one ad component and wires its fields by hand, then
 * wait() gives the pending load time to finish. A test has to call build() before it touches ad or
 * panel, and sets any fill or validity setting before that, because the load starts with the
 * scene.
 */
#include "ads/fb_native_ad.h"

#include <gmock/gmock.h>

#include "ads_fixture.h"
#include "platform/services/network_b.h"
#include "platform/ui/ui.h"

namespace lodestone::test {
namespace {

using testing::ElementsAre;

// A native ad panel on its own, with every field set as a scene sets it.
struct FBNativeAdTest : AdsFixture {
    // Null until build() runs. The objects live in the engine's scene, so after a TearDown() and
    // SetUp() these pointers have to be set by a new build().
    FBNativeAd* ad = nullptr;
    ls::GameObject* panel = nullptr;

    // The component sits on the holder and the panel is a child of it, so hiding the panel leaves
    // the object that runs the load active.
    void build() {
        engine->buildScene([this](ls::Engine& e) {
            ls::GameObject& canvas = e.createObject("Canvas");
            canvas.addComponent<ls::Canvas>();
            ls::GameObject& holder = e.createObject("NativeAd", &canvas.transform());
            ad = holder.addComponent<FBNativeAd>();
            ad->nativeAdId = "native-b";
            panel = &e.createObject("Panel", &holder.transform());
            panel->addComponent<ls::RectTransform>();
            auto text = [&](const char* name) {
                ls::GameObject& o = e.createObject(name, &panel->transform());
                o.addComponent<ls::RectTransform>();
                return o.addComponent<ls::Text>();
            };
            // The names matter: registration writes them to the journal, where a test expects
            // "Media CallToAction Icon".
            auto area = [&](const char* name) {
                ls::GameObject& o = e.createObject(name, &panel->transform());
                o.addComponent<ls::RectTransform>();
                return &o;
            };
            ad->pannel = panel;
            ad->advertiserName = text("Advertiser");
            ad->socialContext = text("Social");
            ad->body = text("Body");
            ad->sponsored = text("Sponsored");
            ad->mediaView = area("Media");
            ad->iconImage = area("Icon");
            ls::GameObject* cta = area("CallToAction");
            ad->callToActionButton = cta->addComponent<ls::Button>();
            // The caption must be below the button's object, because the test reads it with
            // getComponentInChildren().
            ls::GameObject& label = e.createObject("Label", &cta->transform());
            label.addComponent<ls::RectTransform>();
            label.addComponent<ls::Text>();
            ad->adChoices = area("AdChoices")->addComponent<ls::services::networkb::AdChoices>();
        });
    }
    std::string text(ls::Ref<ls::Text> t) { return t->text(); }
};

TEST_F(FBNativeAdTest, ThePanelStaysHiddenUntilLoadedThenShowsTheAdsTexts) {
    struct Case {
        bool valid;
        const char* line;
    };
    for (const Case c : {Case{true, "FB Native ad loaded and is valid."},
                         Case{false, "FB Native ad loaded and is invalid."}}) {
        // SetUp() has already run once for the whole test. Restarting here gives the second case
        // an empty log and journal; otherwise the exact line list and the count of one
        // registration would include the first case.
        TearDown();
        SetUp();
        ls::services::serviceSettings().nativeAdsValid = c.valid;
        build();
        // No frame has been advanced yet, so both lines and the hidden panel come from building
        // the scene alone.
        EXPECT_THAT(lines(), ElementsAre("FB Native ad ready to load.", "FB Native ad loading..."));
        EXPECT_FALSE(panel->activeSelf());
        wait(1);
        // An ad judged invalid is shown all the same.
        EXPECT_TRUE(panel->activeSelf()) << c.line;
        // Network B logs no impression of an ad it judged invalid.
        std::vector<std::string> expected{"FB Native ad ready to load.", "FB Native ad loading...", c.line};
        if (c.valid) expected.emplace_back("FB Native ad logged impression.");
        expected.emplace_back("FB Native ad media downloaded");
        EXPECT_EQ(lines(), expected);
        EXPECT_EQ(text(ad->advertiserName), "Test Advertiser");
        EXPECT_EQ(text(ad->socialContext), "Network B test ad");
        EXPECT_EQ(text(ad->sponsored), "Sponsored (test)");
        EXPECT_THAT(text(ad->body), testing::HasSubstr("test native ad"));
        EXPECT_EQ(ad->callToActionButton->getComponentInChildren<ls::Text>()->text(), "Test ad");
        EXPECT_FALSE(ad->adChoices->ad().expired());
        // This count also guards the loop below, which would check nothing if no registration had
        // been recorded.
        EXPECT_EQ(count("network-b", "native.registerForInteraction"), 1);
        // Media view, call to action and icon, in that order.
        for (const auto& call : hub().journal().calls()) {
            if (call.name == "native.registerForInteraction") {
                EXPECT_EQ(call.detail, "Media CallToAction Icon");
            }
        }
    }
}

TEST_F(FBNativeAdTest, ASecondLoadReleasesTheFirstAdBeforeRequestingAnother) {
    build();
    wait(1);
    hub().journal().clear();
    ad->LoadAd();
    // The list is exact and read before any frame passes, so LoadAd() makes these four calls
    // itself, with the old ad disposed of first.
    EXPECT_THAT(calls("network-b"),
                ElementsAre("native.dispose", "native.create", "native.register", "native.load"));
    // Presses on the registered areas are the current ad's clicks; the released one takes none.
    wait(1);
    // The second ad has loaded by now; clearing drops its load lines so that the click's line
    // stands alone.
    log->clear();
    ad->callToActionButton->click();
    wait(0.1);
    EXPECT_EQ(count("network-b", "native.click"), 1);
    EXPECT_THAT(lines(), ElementsAre("FB Native ad clicked."));
}

TEST_F(FBNativeAdTest, AFailedLoadLeavesThePanelHiddenAndDestructionReleasesTheAd) {
    fill("b.native", false);
    build();
    wait(1);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(log->contains("FB Native ad failed to load with error: No fill"));
    hub().journal().clear();
    engine->destroy(ad->gameObject());
    engine->advanceFrame();
    // The ad object exists even though its load failed, so destroying the component still has one
    // ad to dispose of.
    EXPECT_THAT(calls("network-b"), ElementsAre("native.dispose"));
    EXPECT_TRUE(log->contains("FB NativeAdTest was destroyed!"));
}

}  // namespace
}  // namespace lodestone::test
