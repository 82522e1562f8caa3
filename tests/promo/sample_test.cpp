/*
 * Calls the button handlers of the bench's controller directly and checks what they leave behind:
 * label texts, active objects, log lines and the calls recorded in the journal. startBench()
 * builds the scene and runs one frame, in which the start reports are made; settle() then finishes
 * the start, and what follows is compared exactly. Options such as sequences and withEvents are
 * read during the build, so they must be set before startBench().
 */
#include "promo/sample.h"

#include <gmock/gmock.h>

#include "ads/ads_fixture.h"
#include "ads/my_game_analytis.h"
#include "ads/reward_button.h"
#include "platform/ui/text.h"

namespace lodestone::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// The bench's controller in a tiny scene with the mediator (no banner), a reward button and,
// unless told otherwise, a TruminEvents object.
struct SampleTest : AdsFixture {
    // These pointers are filled in while scene 0 is built and belong to its engine. After an
    // engine reset they are not valid until startBench() has run again.
    Sample* sample = nullptr;
    ls::Text* clicks = nullptr;
    ls::Text* money = nullptr;
    ls::GameObject* done = nullptr;
    bool withEvents = true;

    void startBench() {
        engine = std::make_unique<ls::Engine>();
        registry.add({0, "Bench", [this](ls::Engine& e) {
                          buildMediator(e);
                          ls::GameObject& o = e.createObject("Sample");
                          sample = o.addComponent<Sample>();
                          clicks = e.createObject("Clicks").addComponent<ls::Text>();
                          money = e.createObject("Money").addComponent<ls::Text>();
                          done = &e.createObject("Done");
                          // Starts inactive, so that finding it active later proves that a click
                          // switched it on.
                          done->setActive(false);
                          sample->text = clicks;
                          sample->txtRewarded = money;
                          sample->pnDone = done;
                          ls::GameObject& r = e.createObject("Reward");
                          r.addComponent<RewardButton>()->child = &e.createObject("Face", &r.transform());
                          if (withEvents) e.createObject("TruminEvents").addComponent<TruminEvents>();
                      }});
        // Gives the next-scene button a scene with index 1 to load.
        registry.add({1, "Arena", [](ls::Engine& e) { e.createObject("Marker"); }});
        engine->setSceneRegistry(&registry);
        engine->buildScene(*registry.find(0));
        engine->advanceFrame();
    }
    // Joins name and detail in call order: the name levelStart with the detail sample scene gives
    // "levelStart sample scene".
    std::vector<std::string> details(const std::string& service) {
        std::vector<std::string> out;
        for (const auto& c : hub().journal().calls())
            if (c.service == service) out.push_back(c.name + " " + c.detail);
        return out;
    }
};

// settle() is left out on purpose: the exact lists in later cases show that the start reports are
// no longer in the journal after it.
TEST_F(SampleTest, StartFindsTheButtonsAndReportsTheLevelAndTheScreen) {
    startBench();
    EXPECT_EQ(sdk().rewardButtons.size(), 1u);
    EXPECT_THAT(details("event-report"), Contains("levelStart sample scene"));
    EXPECT_THAT(details("event-report"), Contains("custom Main Menu"));
    EXPECT_EQ(money->text(), "0");
}

TEST_F(SampleTest, TwoDemoClicksCountFromZeroAndReportTheScreenFromOne) {
    sequences = {sequence({AdNetwork::ADMOBINTERSTITIAL})};
    startBench();
    settle();
    sample->ButtonClick();
    // The label shows the number of clicks before this one, while the report counts this one too:
    // the first click gives 0 on the label and Add Show 1 in analytics.
    EXPECT_EQ(clicks->text(), " Button Clicked 0");
    EXPECT_TRUE(done->activeSelf());
    EXPECT_EQ(count("network-a", "interstitial.show"), 1);
    sample->ButtonClick();
    EXPECT_EQ(clicks->text(), " Button Clicked 1");
    EXPECT_EQ(sample->clicks(), 2);
    EXPECT_THAT(details("analytics"), ElementsAre("design Add Show 1", "design Add Show 2"));
    sample->resetDone();
    EXPECT_FALSE(done->activeSelf());
}

TEST_F(SampleTest, HideBannerWithoutABannerDoesNothingAndLogsNothing) {
    startBench();
    settle();
    sample->btnHideNative();
    sample->btnShowNative();
    EXPECT_THAT(lines(), testing::IsEmpty());
    EXPECT_THAT(calls("network-a"), testing::IsEmpty());
}

TEST_F(SampleTest, RewardSwitchesTheEventsObjectOffOrReportsTheSampleException) {
    for (bool events : {true, false}) {
        withEvents = events;
        startBench();
        settle();
        sample->btnReward();
        EXPECT_EQ(lines().front(), "rewarded video");
        if (events) {
            EXPECT_FALSE(engine->find("TruminEvents"));  // inactive now
            EXPECT_THAT(calls("crash-report"), testing::IsEmpty());
        } else {
            ASSERT_EQ(details("crash-report").size(), 1u);
            // The expected text stops after the last separator, so whatever the report adds behind
            // it is left open.
            EXPECT_THAT(details("crash-report")[0],
                        HasSubstr("my exception | Example (ignore it) thworn exception sample 82 | "));
            EXPECT_EQ(lines().size(), 2u);
        }
        // The engine holds a pointer to the registry, so it goes first. The registry must then be
        // emptied because startBench() adds scenes 0 and 1 again.
        engine.reset();
        registry.clear();
    }
}

TEST_F(SampleTest, NextSceneReportsTheLevelEndAndLoadsSceneOne) {
    startBench();
    settle();
    sample->btnOpenStore();
    EXPECT_THAT(lines(), ElementsAre("Level Up"));
    sample->btnLoadNextScene();
    EXPECT_THAT(details("event-report"), ElementsAre("levelEnd Main menu end"));
    // The new scene is looked for one frame after the button call, not straight away.
    engine->advanceFrame();
    EXPECT_EQ(engine->activeSceneIndex(), 1);
}

}  // namespace
}  // namespace lodestone::test
