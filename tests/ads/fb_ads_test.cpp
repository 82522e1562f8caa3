/*
 * Runs the network B interstitial and rewarded adapters through their whole cycle: load, show,
 * close or abandoned activity, delayed reload and destruction. Two pieces of state matter
 * throughout: the adapter's isLoaded and didClose flags, and the ad object it holds, which a new
 * request replaces while an older one may still be on screen or loading. A typical test starts the
 * fixture's mediator, settles the first loads, triggers a show and compares exact log lines or
 * journal entries. Where both adapters behave alike, one test body runs over a table of the two.
 */
#include <gmock/gmock.h>

#include "ads/fb_interstitial_ad.h"
#include "ads/fb_rewarded_video_ad.h"
#include "ads_fixture.h"

namespace lodestone::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using A = AdNetwork;
using Viewer = ls::services::AdViewer;
using FbAdsTest = AdsFixture;

// The two adapters are twins; these tell them apart where their names and lines differ.
struct Twin {
    bool rewarded;
    A source() const { return rewarded ? A::FBRewardedVideo : A::FBInterstitial; }
    std::string kind() const { return rewarded ? "rewarded" : "interstitial"; }
    const char* looking() const {
        return rewarded ? "Looking for FB Rewarded" : "Looking for FB interstitial";
    }
    const char* impression() const {
        return rewarded ? "FB RewardedVideo ad logged impression." : "FB Interstitial ad logged impression.";
    }
    // For the rewarded twin the close itself pays: the adapter's two lines are followed by the
    // mediator's reward line.
    std::vector<std::string> closed() const {
        if (rewarded)
            return {"FB Rewarded video ad did close.", "FB giving reward on ad close",
                    "any network Completed! give me reward: "};
        return {"FB Interstitial ad did close."};
    }
    std::vector<std::string> activityGone() const {
        if (rewarded)
            return {"FB Rewarded video activity destroyed without being closed first.",
                    "FB Game should resume. User should not get a reward."};
        return {"FB Interstitial activity destroyed without being closed first.", "FB Game should resume."};
    }
    // Returns a reference into the adapter the mediator holds, so a test reads the flag as it is
    // at that moment; the adapter must be set in the scene, which the fixture does by default.
    bool& isLoaded(TruminSdk& sdk) const {
        return rewarded ? sdk.fbRewardedVideoAd->isLoaded : sdk.fbInterstitialAd->isLoaded;
    }
    bool& didClose(TruminSdk& sdk) const {
        return rewarded ? sdk.fbRewardedVideoAd->didClose : sdk.fbInterstitialAd->didClose;
    }
    bool adapterShow(TruminSdk& sdk) const {
        return rewarded ? sdk.fbRewardedVideoAd->ShowRewardedVideo()
                        : sdk.fbInterstitialAd->ShowInterstitial();
    }
    // Goes through the mediator's method for this one source, which does not walk a sequence, so
    // no "Looking for" line is logged.
    bool mediatorShow(TruminSdk& sdk) const {
        return rewarded ? sdk.ShowFbRewardedVideo() : sdk.ShowFbInterstitial();
    }
};
const Twin kTwins[] = {{false}, {true}};

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(FbAdsTest, RewardedAdPaysOnEveryCloseEvenAnEarlyOne) {
    // Both viewers must give the same lines: the payout hangs on the close, not on watching to the
    // end.
    for (Viewer viewer : {Viewer::Watch, Viewer::Close}) {
        SCOPED_TRACE(static_cast<int>(viewer));
        TearDown();
        SetUp();
        ls::services::serviceSettings().viewer = viewer;
        sequences = {sequence({A::FBRewardedVideo})};
        start();
        settle();
        sdk().ShowSequence(0);
        EXPECT_THAT(lines(), ElementsAre("Looking for FB Rewarded", "Network Successful : Break"));
        log->clear();
        // Ads run on real time: a paused game holds back the reload, not the ad.
        engine->setTimeScale(0);
        // 330 frames go past the 5 s reload delay; with game time stopped the reload does not
        // fire, so no loading lines may appear below.
        wait(5.5);
        // Nothing else: no validation lines (the ad carries no reward data), and activity destroyed
        // after a close writes nothing.
        EXPECT_THAT(lines(),
                    ElementsAre("FB RewardedVideo ad logged impression.", "FB Rewarded video ad did close.",
                                "FB giving reward on ad close", "any network Completed! give me reward: "));
        EXPECT_TRUE(sdk().fbRewardedVideoAd->didClose);
        EXPECT_EQ(count("network-b", "rewarded.dispose"), 1);
    }
}

TEST_F(FbAdsTest, LeavingTheAppFromAnAdIsOnlyLogged) {
    ls::services::serviceSettings().viewer = Viewer::Leave;
    sequences = {sequence({A::FBRewardedVideo, A::FBInterstitial})};
    start();
    settle();
    EXPECT_TRUE(sdk().ShowFbRewardedVideo());
    // One second is enough for the viewer to leave yet short of the 5 s reload, whose lines would
    // break the exact match.
    wait(1);
    EXPECT_THAT(lines(), ElementsAre("FB RewardedVideo ad logged impression.",
                                     "FB Rewarded video activity destroyed without being closed first.",
                                     "FB Game should resume. User should not get a reward."));
    log->clear();
    EXPECT_TRUE(sdk().ShowFbInterstitial());
    wait(1);
    EXPECT_THAT(lines(), ElementsAre("FB Interstitial ad logged impression.",
                                     "FB Interstitial activity destroyed without being closed first.",
                                     "FB Game should resume."));
}

TEST_F(FbAdsTest, ValidationCallbacksOnlyWriteTheirLines) {
    sequences = {sequence({A::FBRewardedVideo})};
    start();
    settle();
    FBRewardedVideoAd& ad = *sdk().fbRewardedVideoAd;
    // Calls the callbacks by hand on the held ad. "FB giving reward to user" is only log text: the
    // mediator's "any network Completed!" line is absent, so validation pays nothing.
    ad.rewardedVideoAd->RewardedVideoAdDidSucceed();
    ad.rewardedVideoAd->RewardedVideoAdDidFail();
    EXPECT_THAT(lines(), ElementsAre("FB Rewarded video ad validated by server", "FB giving reward to user",
                                     "FB Rewarded video ad not validated, or no response from server",
                                     "FB no reward for user. because video failed"));
    EXPECT_TRUE(ad.isLoaded);
    EXPECT_FALSE(ad.didClose);
    EXPECT_EQ(count("network-b", "rewarded.dispose"), 0);
}

TEST_F(FbAdsTest, FailedLoadsClicksAndImpressionsOnlyWriteTheirLines) {
    fill("b", false);
    sequences = {sequence({A::FBInterstitial, A::FBRewardedVideo})};
    start();
    // A plain wait instead of settle(), which would clear the start-up lines checked here.
    wait(1);
    EXPECT_THAT(lines(), ElementsAre("FB Loading interstitial ad...", "FB Loading rewardedVideo ad...",
                                     "Finding rewarded buttons",
                                     "FB Interstitial ad failed to load with error: No fill",
                                     "FB Interstitial ad failed to load. Check console for details.",
                                     "FB RewardedVideo ad failed to load with error: No fill",
                                     "FB RewardedVideo ad failed to load. Check console for details."));
    log->clear();
    FBInterstitialAd& i = *sdk().fbInterstitialAd;
    FBRewardedVideoAd& r = *sdk().fbRewardedVideoAd;
    i.interstitialAd->InterstitialAdWillLogImpression();
    i.interstitialAd->InterstitialAdDidClick();
    r.rewardedVideoAd->RewardedVideoAdWillLogImpression();
    r.rewardedVideoAd->RewardedVideoAdDidClick();
    EXPECT_THAT(lines(),
                ElementsAre("FB Interstitial ad logged impression.", "FB Interstitial ad clicked.",
                            "FB RewardedVideo ad logged impression.", "FB RewardedVideo ad clicked."));
    EXPECT_FALSE(i.isLoaded || i.didClose || r.isLoaded || r.didClose);
}

// A closed ad's activity going away is no news; after the next load it is again.
TEST_F(FbAdsTest, ActivityLinesOnlyForAnAdThatWasNotClosedSinceItsLoad) {
    for (const Twin& t : kTwins) {
        SCOPED_TRACE(t.kind());
        TearDown();
        SetUp();
        ls::services::serviceSettings().viewer = Viewer::Close;
        sequences = {sequence({t.source()})};
        start();
        settle();
        EXPECT_TRUE(t.mediatorShow(sdk()));
        wait(1);
        EXPECT_EQ(lines(), join({t.impression()}, t.closed()));
        EXPECT_TRUE(t.didClose(sdk()));
        wait(5);  // the reload's ad loads
        // The close set the flag and the new load clears it, which is what makes a missing close
        // news again. Counted from the show: reload at 5 s, loaded at 5.5 s, checked at 6 s.
        EXPECT_FALSE(t.didClose(sdk()));
        log->clear();
        hub().settings().viewer = Viewer::Leave;
        EXPECT_TRUE(t.mediatorShow(sdk()));
        wait(1);
        EXPECT_EQ(lines(), join({t.impression()}, t.activityGone()));
    }
}

TEST_F(FbAdsTest, ShowClearsTheLoadedFlagAtOnce) {
    for (const Twin& t : kTwins) {
        SCOPED_TRACE(t.kind());
        TearDown();
        SetUp();
        sequences = {sequence({t.source()})};
        start();
        settle();
        // The two calls run with no frame between them, so the first must clear the flag itself
        // rather than leave it to a later event.
        EXPECT_TRUE(t.adapterShow(sdk()));
        EXPECT_FALSE(t.isLoaded(sdk()));
        EXPECT_FALSE(t.adapterShow(sdk()));
        EXPECT_THAT(lines(), ElementsAre("FB Ad not loaded. Click load to request an ad."));
        EXPECT_EQ(count("network-b", t.kind() + ".show"), 1);
    }
}

// The reload 5 s after the show replaces the held object while the shown ad is still up; the close
// then disposes the newer object, and a later show must not use it.
TEST_F(FbAdsTest, AShowNeverUsesAnObjectTheCloseDisposed) {
    for (const Twin& t : kTwins) {
        SCOPED_TRACE(t.kind());
        TearDown();
        SetUp();
        // Without the simulated viewer the ad stays up until pressClose(), which lets the reload
        // happen underneath it.
        ls::services::serviceSettings().simulatedViewer = false;
        sequences = {sequence({t.source()})};
        start();
        settle();
        sdk().ShowSequence(0);
        // Reload at 5 s, loaded at 5.5 s: at 6 s the adapter holds a second, loaded object while
        // the first is on screen.
        wait(6);
        EXPECT_TRUE(log->contains("FB Ad loaded and is valid. Click show to present!"));
        ASSERT_TRUE(hub().presenter().pressClose());
        wait(0.1);
        EXPECT_TRUE(t.isLoaded(sdk()));  // the newer object's load set it
        // The close disposes what the adapter holds, here the newer object, but leaves isLoaded
        // true. The flag alone therefore does not prove that a show is possible.
        EXPECT_EQ(count("network-b", t.kind() + ".dispose"), 1);
        // The shown object, not disposed, reports its activity gone after the close: no news.
        EXPECT_FALSE(log->contains(t.activityGone()[0]));
        log->clear();
        hub().journal().clear();
        sdk().ShowSequence(0);
        EXPECT_THAT(lines(), ElementsAre(t.looking(), "FB Ad not loaded. Click load to request an ad.",
                                         "NO Network : trying next"));
        EXPECT_EQ(count("network-b", t.kind() + ".show"), 0);
        // The refused show clears the stale flag as well, so it stays false until another load
        // sets it.
        EXPECT_FALSE(t.isLoaded(sdk()));
        // The reload brings a fresh object that shows.
        wait(6);
        EXPECT_TRUE(t.mediatorShow(sdk()));
        EXPECT_TRUE(hub().presenter().showing());
    }
}

TEST_F(FbAdsTest, TwoRequestsInARowHoldTheSecondAndEitherLoadSetsTheFlag) {
    // Each of the two sequences causes its own request at start-up, and the second object replaces
    // the first.
    sequences = {sequence({A::FBInterstitial}), sequence({A::FBInterstitial})};
    start();
    EXPECT_EQ(count("network-b", "interstitial.create"), 2);
    // Taken before either load answers, so the later comparison shows that a load event does not
    // swap the held object.
    auto held = sdk().fbInterstitialAd->interstitialAd;
    wait(1);
    EXPECT_EQ(sdk().fbInterstitialAd->interstitialAd, held);
    // Both objects load and report though only one is held, so isLoaded may be set by an object
    // that can no longer be shown.
    EXPECT_EQ(count("network-b", "interstitial.didLoad"), 2);
    auto loaded = log->lines();
    EXPECT_EQ(std::count(loaded.begin(), loaded.end(), "FB Interstitial ad loaded."), 2);
    EXPECT_TRUE(sdk().fbInterstitialAd->isLoaded);
}

// A new request leaves the flag that the older, loaded object set; while the held object is still
// loading, or failed to load, nothing can be shown and the sequence must go on to its next source.
TEST_F(FbAdsTest, AFlagLeftByAnOlderObjectShowsNothingAndTheSequenceGoesOn) {
    struct Case {
        A source;
        bool heldFails;  // false: the held object is still loading
    };
    for (const Case c : {Case{A::FBInterstitial, false}, Case{A::FBInterstitial, true},
                         Case{A::FBRewardedVideo, false}, Case{A::FBRewardedVideo, true}}) {
        SCOPED_TRACE(testing::Message() << toString(c.source) << " fails " << c.heldFails);
        TearDown();
        SetUp();
        sequences = {sequence({c.source, A::TRUMININTERSTITIAL})};
        start();
        settle();
        const bool interstitial = c.source == A::FBInterstitial;
        // Changed after the first ad loaded, so only the object requested next can fail; the flag
        // remains from the first.
        hub().settings().fill["b"] = !c.heldFails;
        if (interstitial)
            sdk().initializeFbInterstitial();
        else
            sdk().initializeFbRewarded();
        // Waiting past the 0.5 s load delay lets the failure arrive; not waiting keeps the held
        // object loading.
        if (c.heldFails) wait(1);
        // Precondition of the case: without the leftover flag the show below would be refused for
        // the ordinary reason and prove nothing.
        ASSERT_TRUE(interstitial ? sdk().fbInterstitialAd->isLoaded : sdk().fbRewardedVideoAd->isLoaded);
        log->clear();
        sdk().ShowSequence(0);
        EXPECT_THAT(lines(),
                    ElementsAre(interstitial ? "Looking for FB interstitial" : "Looking for FB Rewarded",
                                "FB Ad not loaded. Click load to request an ad.", "NO Network : trying next",
                                "Looking for Trumin Interstitial", "Network Successful : Break"));
        // The house interstitial filled the slot, which the presenter does not count; an ad
        // showing here would have come from network B.
        EXPECT_FALSE(hub().presenter().showing());
        if (c.heldFails) continue;
        // The held object's own load makes the next show real.
        wait(1);
        EXPECT_TRUE(interstitial ? sdk().ShowFbInterstitial() : sdk().ShowFbRewardedVideo());
        EXPECT_TRUE(hub().presenter().showing());
    }
}

TEST_F(FbAdsTest, DestroyingAnAdapterDisposesItsAd) {
    sequences = {sequence({A::FBInterstitial, A::FBRewardedVideo})};
    start();
    settle();
    // The adapters are children of the mediator's object, so destroying it takes both with it; a
    // frame is run before the results are checked.
    engine->destroy(sdk().gameObject());
    engine->advanceFrame();
    EXPECT_THAT(lines(),
                ElementsAre("FB InterstitialAdTest was destroyed!", "FB RewardedVideoAdTest was destroyed!"));
    EXPECT_THAT(calls("network-b"), ElementsAre("interstitial.dispose", "rewarded.dispose"));
    // Nothing arrives for a disposed ad.
    log->clear();
    // Covers the 5 s reload delay plus a load, so neither a leftover callback nor a reload may
    // write a line.
    wait(6);
    EXPECT_THAT(lines(), IsEmpty());
}

}  // namespace
}  // namespace lodestone::test
