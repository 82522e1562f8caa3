/*
 * Checks when reward buttons are offered, which one is paid, and what happens to buttons whose
 * scene has gone. startWithButtons() builds the mediator's scene; the tests then advance frames
 * until a video is ready, press a button or call ShowSequence(), and advance again until the
 * result reaches the log. The state they share sits in the mediator: its list of found buttons,
 * its checkAgain flag and the button that asked last. Priorities, sequences and fill settings are
 * put in place before startWithButtons(), so that start-up works from them.
 */
#include "ads/reward_button.h"

#include <gmock/gmock.h>

#include "ads_fixture.h"
#include "platform/services/network_c.h"

namespace lodestone::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using A = AdNetwork;

// The mediator's scene (0) holds two reward buttons; scene 1 holds two more that nothing finds
// until it asks.
struct RewardButtonTest : AdsFixture {
    // Registers both scenes before building scene 0, so that a test can later call loadScene(1).
    // The one frame advanced at the end lets the mediator do the part of its start-up that waits
    // for the first frame.
    TruminSdk* startWithButtons() {
        ls::AppInfo::setDebugBuild(false);
        registry.add({0, "Menu", [this](ls::Engine& e) {
                          buildMediator(e);
                          addButton(e, "DoubleCoins", RewardType::DOUBLECOINS);
                          addButton(e, "Boost", RewardType::BOOST5MIN);
                      }});
        registry.add({1, "Other", [this](ls::Engine& e) { addButton(e, "Continue", RewardType::CONTINUE); }});
        engine->setSceneRegistry(&registry);
        engine->buildScene(*registry.find(0));
        engine->advanceFrame();
        return TruminSdk::Instance();
    }
    // The face is a separate child object, and its active state is what shown() reads. The
    // button's own object stays active while the face is hidden.
    static void addButton(ls::Engine& e, const std::string& name, RewardType type) {
        ls::GameObject& o = e.createObject(name);
        auto* b = o.addComponent<RewardButton>();
        b->myRewardType = type;
        b->child = &e.createObject(name + "Face", &o.transform());
    }
    // Gives null when no object has that name. shown() uses the result directly, so pass it only
    // names that exist in the current scene.
    RewardButton* button(const std::string& name) {
        ls::GameObject* o = engine->find(name);
        return o ? o->getComponent<RewardButton>() : nullptr;
    }
    bool shown(const std::string& name) { return button(name)->child->activeSelf(); }
    // Frames until `done` holds (at most `seconds`); false if it never did.
    template <class F>
    bool until(F done, double seconds = 8) {
        // Counts 60 frames to a second, so the default of 8 allows 480 frames. The condition is
        // tested before each frame: one that already holds costs no frame, and the loop stops on
        // the first frame where it becomes true, which lets callers check the state of that very
        // frame.
        for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) engine->advanceFrame();
        return done();
    }
    // Asks network C directly, bypassing the mediator, so the mediator's reaction can be compared
    // with the network's own state.
    bool unityReady() { return ls::services::networkc::Advertisement::IsReady("rewardedVideo"); }
    // Matches whole lines and counts repeats, so a test can show that something was logged exactly
    // once.
    int linesEqual(const std::string& text) {
        const auto l = lines();
        return static_cast<int>(std::count(l.begin(), l.end(), text));
    }
};

TEST_F(RewardButtonTest, ButtonsAppearTogetherOnTheFrameAVideoBecomesReadyWithOneCheckLine) {
    rewPriority = sequence({A::UnityRewardedVideo});
    startWithButtons();
    EXPECT_THAT(lines(), testing::Contains("initializing RwPriority: UnityRewardedVideo"));
    EXPECT_THAT(lines(), testing::Contains("Finding rewarded buttons"));
    EXPECT_FALSE(shown("DoubleCoins"));
    EXPECT_FALSE(shown("Boost"));
    log->clear();
    // Stops on the frame the video becomes ready, so the next two checks require both buttons to
    // appear on that same frame.
    ASSERT_TRUE(until([&] { return unityReady(); }));
    EXPECT_TRUE(shown("DoubleCoins"));
    EXPECT_TRUE(shown("Boost"));
    wait(1);
    // After a further second there is still one line, so the poll stops checking once it has found
    // a video.
    EXPECT_EQ(linesEqual("Checking isUnityRew available"), 1);
    EXPECT_EQ(linesEqual("Checking isAdmobRew available"), 0);
}

TEST_F(RewardButtonTest, NetworkAIsPreferredAndAWatchedViewRewardsOnlyThePressedButton) {
    rewPriority = sequence({A::ADMOBREWARDEDVIDEO, A::UnityRewardedVideo});
    startWithButtons();
    settle();
    ASSERT_TRUE(shown("DoubleCoins"));
    button("DoubleCoins")->btnOnClick();
    // An exact list works here because settle() leaves the log empty; the start-up lines would
    // otherwise come first.
    EXPECT_THAT(lines(), ElementsAre("showing isAdmobRew available"));
    EXPECT_EQ(count("network-a", "rewarded.show"), 1);
    EXPECT_EQ(count("network-c", "show"), 0);
    log->clear();
    ASSERT_TRUE(until([&] { return !hub().presenter().showing(); }));
    wait(0.1);
    const auto l = lines();
    // Returns the index of the first matching line, or l.size() if there is none, so the ASSERT_LT
    // has to come before l is indexed with the result.
    auto at = [&](const std::string& text) { return std::find(l.begin(), l.end(), text) - l.begin(); };
    const auto reward = at("any network Completed! give me reward: ");
    ASSERT_LT(reward, static_cast<long>(l.size()));
    EXPECT_EQ(l[reward + 1], "Rewarding and disabling my child DoubleCoins");
    EXPECT_EQ(l[reward + 2], "Doubling coins DOUBLECOINS");
    EXPECT_EQ(linesEqual("Rewarding and disabling my child Boost"), 0);
    // Network C is still ready, so the buttons are offered again on the frame tick after the
    // reward step hid them.
    EXPECT_GT(at("Checking isUnityRew available"), reward + 2);
    EXPECT_TRUE(shown("DoubleCoins"));
    EXPECT_TRUE(shown("Boost"));
}

TEST_F(RewardButtonTest, AfterARewardAllButtonsHideUntilTheNextVideoLoads) {
    // With network C unable to fill, only a new video from network A can bring the buttons back.
    fill("c", false);
    rewPriority = sequence({A::ADMOBREWARDEDVIDEO});
    startWithButtons();
    settle();
    button("Boost")->btnOnClick();
    // Stops on the frame that logs the reward, before the next video has loaded, so the hidden
    // state can still be seen.
    ASSERT_TRUE(until([&] { return log->contains("Boost 5 min BOOST5MIN"); }));
    EXPECT_FALSE(shown("DoubleCoins"));
    EXPECT_FALSE(shown("Boost"));
    // The flag reads the opposite way to its name: it is false while the poll is looking for a
    // video, and true once one was found and the buttons were offered.
    EXPECT_FALSE(sdk().checkAgain);
    // The adapter asks for a new video on close; the buttons come back when it has loaded.
    ASSERT_TRUE(until([&] { return shown("Boost"); }));
    EXPECT_TRUE(shown("DoubleCoins"));
}

struct UnityResult {
    ls::services::AdViewer viewer;
    const char* line;
    bool rewarded;
};
// Combines the fixture's helpers with a parameter, so each UnityResult runs as a test with its own
// fixture.
struct UnityRewardTest : RewardButtonTest, testing::WithParamInterface<UnityResult> {};

// A skipped view leaves the buttons offered and the poll paused; a finished one rewards.
TEST_P(UnityRewardTest, OnlyAFinishedViewOfNetworkCRewards) {
    ls::services::serviceSettings().viewer = GetParam().viewer;
    rewPriority = sequence({A::UnityRewardedVideo});
    startWithButtons();
    settle();
    button("DoubleCoins")->btnOnClick();
    EXPECT_THAT(lines(), ElementsAre("showing isUnityRew available", "Unity ID: game-c"));
    ASSERT_TRUE(until([&] { return log->contains(GetParam().line); }));
    // The result line comes first; the short wait gives a reward time to follow, so its absence
    // after a skipped view means something.
    wait(0.1);
    EXPECT_EQ(log->contains("Doubling coins DOUBLECOINS"), GetParam().rewarded);
    if (!GetParam().rewarded) {
        EXPECT_TRUE(shown("DoubleCoins"));
        EXPECT_TRUE(sdk().checkAgain);
    }
}

INSTANTIATE_TEST_SUITE_P(Results, UnityRewardTest,
                         testing::Values(UnityResult{ls::services::AdViewer::Close,
                                                     "Unity ad was skipped before reaching the end.", false},
                                         UnityResult{ls::services::AdViewer::Watch,
                                                     "Unity rewarded ad was successfully shown.", true}));

TEST_F(RewardButtonTest, ARewardedSourceFromASequenceRewardsTheLastButtonThatAskedIfItStillExists) {
    fill("c", false);
    // The sequence and the reward priority name the same source, so a view started by
    // ShowSequence() ends in the same reward step as one started by a button.
    sequences = {sequence({A::ADMOBREWARDEDVIDEO})};
    rewPriority = sequence({A::ADMOBREWARDEDVIDEO});
    startWithButtons();
    settle();
    // No button has asked yet: the reward step rewards nobody and hides the buttons.
    sdk().ShowSequence(0);
    ASSERT_TRUE(until([&] { return log->contains("any network Completed! give me reward: "); }));
    EXPECT_EQ(linesEqual("Rewarding and disabling my child DoubleCoins"), 0);
    EXPECT_FALSE(shown("DoubleCoins"));

    // A press with nothing loaded only remembers the button; the sequence's view rewards it.
    ASSERT_FALSE(sdk().adMob->rewardBasedVideo->IsLoaded());
    // Must come before the press: the log still holds the previous view's lines, and the check
    // after the press expects none.
    log->clear();
    button("Boost")->btnOnClick();
    EXPECT_THAT(lines(), testing::IsEmpty());
    ASSERT_TRUE(until([&] { return sdk().adMob->rewardBasedVideo->IsLoaded(); }));
    sdk().ShowSequence(0);
    ASSERT_TRUE(until([&] { return log->contains("Boost 5 min BOOST5MIN"); }));
    EXPECT_TRUE(log->contains("Rewarding and disabling my child Boost"));

    // Once that button is gone, a sequence's view rewards nobody.
    engine->destroy(button("Boost")->gameObject());
    ASSERT_TRUE(until([&] { return sdk().adMob->rewardBasedVideo->IsLoaded(); }));
    // Without this, the earlier "any network Completed!" line would end the wait below at once,
    // and Boost's earlier reward would be counted.
    log->clear();
    sdk().ShowSequence(0);
    ASSERT_TRUE(until([&] { return log->contains("any network Completed! give me reward: "); }));
    EXPECT_EQ(linesEqual("Rewarding and disabling my child Boost"), 0);
}

TEST_F(RewardButtonTest, StaleButtonsAfterASceneChangeFailOneByOneUntilTheSceneFindsItsOwn) {
    fill("c", false);
    // Neither network has a video, so the poll is still looking when the scene changes.
    fill("a.rewarded", false);
    rewPriority = sequence({A::ADMOBREWARDEDVIDEO});
    startWithButtons();
    settle();
    engine->loadScene(1);
    engine->advanceFrame();
    // The mediator outlives the scene and its list still has two entries, although the buttons
    // they refer to were destroyed with scene 0.
    ASSERT_EQ(sdk().rewardButtons.size(), 2u);
    // A video becomes ready: showing the two old buttons fails for each, and each is recorded.
    ls::services::serviceSettings().fill.clear();
    // Two settings objects carry fill refusals, and both are cleared so that the request below can
    // succeed.
    hub().settings().fill.clear();
    sdk().adMob->RequestRewardBasedVideo();
    // The flag becomes true even though showing each stale button failed, so one bad entry stops
    // neither the loop nor the poll's change of state.
    ASSERT_TRUE(until([&] { return sdk().checkAgain; }));
    const auto reports = calls("crash-report");
    ASSERT_EQ(reports.size(), 2u);
    int recorded = 0;
    for (const auto& c : hub().journal().calls())
        if (c.service == "crash-report") {
            EXPECT_THAT(c.detail, HasSubstr("enableMe | at RewardButton | "));
            ++recorded;
        }
    EXPECT_EQ(recorded, 2);
    EXPECT_EQ(linesEqual("the reward button's scene object has been destroyed"), 2);
    EXPECT_FALSE(shown("Continue"));  // never found

    // The new scene asks for its own buttons; they are offered at the next available frame.
    sdk().FindRewardedButtons();
    // One frame is enough and no new load is needed, since the video that the stale buttons could
    // not offer is still ready.
    engine->advanceFrame();
    EXPECT_TRUE(shown("Continue"));
}

TEST_F(RewardButtonTest, RewardedWritesTheLabelAndMemberOfEveryRewardType) {
    // The type is an int so that the table can include 7, which has no reward of its own. Its null
    // line means that only the common first line is expected.
    struct Case {
        int type;
        const char* line;
    };
    const Case cases[] = {{0, "Boost 5 min BOOST5MIN"},         {1, "continue game CONTINUE"},
                          {2, "Doubling coins DOUBLECOINS"},    {3, "Double offline DOUBLEOFFLINE"},
                          {4, "Double level up DOUBLELEVELUP"}, {5, "fly bird FLYBIRD"},
                          {6, "unlock next UNLOCKNEXT"},        {7, nullptr}};
    // The button lives alone in a separate engine, with no mediator and no child assigned, so the
    // lines come from Rewarded() itself.
    ls::Engine e;
    auto* b = e.createObject("Offer").addComponent<RewardButton>();
    for (const Case& c : cases) {
        b->myRewardType = static_cast<RewardType>(c.type);
        log->clear();
        b->Rewarded();
        std::vector<std::string> want{"Rewarding and disabling my child Offer"};
        if (c.line) want.emplace_back(c.line);
        EXPECT_EQ(lines(), want) << c.type;
    }
}

}  // namespace
}  // namespace lodestone::test
