/*
 * Drives the loading screen and its rotating tip label, through the real menu scene and through a
 * bare tip object built by hand. The first test presses the play button and samples the bar after
 * counted frames. The others follow the stored TipsIndex, which carries from one showing to the
 * next within a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_fixture.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace lodestone::test {
namespace {

struct LoadingScreenTest : MenuFixture {
    // A loading screen's tip label on its own, as if the screen were shown once.
    std::string showTip(const std::vector<std::string>& tips) {
        ls::GameObject& o = engine.createObject("Tip");
        // Inactive while it is wired up, so the script cannot start before its label and list are
        // set.
        o.setActive(false);
        auto* text = o.addComponent<ls::Text>();
        auto* script = o.addComponent<TipsScript>();
        script->tipsText = text;
        script->tipsList = tips;
        o.setActive(true);
        engine.advanceFrame();
        // Copied out before the object that owns the label is destroyed.
        std::string shown = text->text();
        engine.destroy(&o);
        engine.advanceFrame();
        return shown;
    }
};

TEST_F(LoadingScreenTest, ArenaThatLoadsAtOnceStillWaitsForTheFourSecondBar) {
    MainMenuScript* m = openMenu();
    auto* loader = m->LoadingScreen->getComponent<LoadingScript>();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->levelToLoad, kArenaScene);
    ls::Image* bar = loader->fillImage.get();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->fillAmount(), 0);

    ASSERT_TRUE(click("PlayButton"));
    EXPECT_FALSE(m->MainMenu->activeSelf());
    EXPECT_TRUE(m->LoadingScreen->activeInHierarchy());

    run(2.0);
    // 120 of the bar's 240 frames have passed, so it stands at 120 / 240 = 0.5.
    EXPECT_NEAR(bar->fillAmount(), 0.5f, 0.01f);
    EXPECT_NEAR(loader->count, 0.5f, 0.01f);
    EXPECT_EQ(engine.activeSceneIndex(), kMenuScene);
    EXPECT_EQ(engine.find("ArenaMarker"), nullptr);  // built and waiting

    // 3.9 s in all, just short of four; the 0.2 s that follow reach 4.1 s and must cross the
    // switch.
    run(1.9);
    EXPECT_EQ(engine.activeSceneIndex(), kMenuScene);
    run(0.2);
    EXPECT_EQ(engine.activeSceneIndex(), kArenaScene);
    EXPECT_NE(engine.find("ArenaMarker"), nullptr);
    EXPECT_EQ(menu(), nullptr);
}

TEST_F(LoadingScreenTest, MenuLoadingScreenShowsTheNextOfItsTips) {
    // The stored number is the tip to show now. Showing it stores the next one, so 2 shows entry 2
    // and leaves 3.
    store().setInt("TipsIndex", 2);
    openMenu();
    ASSERT_TRUE(click("PlayButton"));
    engine.advanceFrame();
    auto* tips = engine.findObjectOfType<TipsScript>();
    ASSERT_NE(tips, nullptr);
    ASSERT_GE(tips->tipsList.size(), 6u);
    EXPECT_EQ(tips->tipsText->text(), tips->tipsList[2]);
    EXPECT_EQ(store().getInt("TipsIndex"), 3);
}

TEST_F(LoadingScreenTest, TipsRotateAndWrapAfterTheLast) {
    const std::vector<std::string> tips = {"pull", "grow", "flee"};
    EXPECT_EQ(showTip(tips), "pull");
    EXPECT_EQ(showTip(tips), "grow");
    EXPECT_EQ(showTip(tips), "flee");
    EXPECT_EQ(showTip(tips), "pull");
    // The fourth showing wrapped to entry 0 and stored 1.
    EXPECT_EQ(store().getInt("TipsIndex"), 1);
}

TEST_F(LoadingScreenTest, StoredTipIndexPastAShortenedListStartsOver) {
    // 3 is one past the last index of a three-tip list, 7 is far past it and -1 lies below it.
    for (int stored : {3, 7, -1}) {
        SCOPED_TRACE(stored);
        store().setInt("TipsIndex", stored);
        EXPECT_EQ(showTip({"pull", "grow", "flee"}), "pull");
        EXPECT_EQ(store().getInt("TipsIndex"), 1);
    }
}

}  // namespace
}  // namespace lodestone::test
