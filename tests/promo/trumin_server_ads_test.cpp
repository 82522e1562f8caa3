#include "promo/trumin_server_ads.h"

#include <gtest/gtest.h>

#include "platform/net/http_fixture.h"

namespace lodestone::test {
namespace {

using ls::test::Answer;
using ls::test::kAdsPath;

// The strings go in unescaped and unchecked, so a case can pass "FALSE" or "False" and have
// exactly that spelling reach the parser.
std::string entry(const std::string& id, const std::string& bundle, const std::string& ads = "true") {
    return "<game id=\"" + id + "\"><bundleId>" + bundle + "</bundleId><adsEnabled>" + ads +
           "</adsEnabled></game>";
}
// The count says 3 however many games follow, so a test can list more or fewer entries than the
// feed claims. A caller may also pass several count elements, as the case with an unreadable count
// before a good one does.
std::string settings(const std::string& games, const std::string& count = "<count id=\"3\"/>") {
    return "<games>" + count + games + "</games>";
}
constexpr const char* kSelf = "io.lodestone.arena";

struct ServerAdsTest : ls::test::FeedFixture {
    // Starts from an empty scene so that one fixture can serve a whole table of cases. pickGame()
    // refers to static state that outlives the component, so it is set back to 0 or one case's
    // value would carry into the next. The result is null if no switch is left, hence the
    // ASSERT_TRUE in the callers.
    TruminServerAds* run(bool initial) {
        for (auto& o : engine.objects())
            if (!o->transform().parent()) engine.destroy(o.get());
        engine.advanceFrame();
        TruminServerAds::pickGame() = 0;
        engine.buildScene([initial](ls::Engine& e) {
            e.createObject("Switch").addComponent<TruminServerAds>()->adsEnabling = initial;
        });
        settle();
        return engine.findObjectOfType<TruminServerAds>();
    }
};

// An entry is examined only when its id equals a counter that moves on with each element. With ids
// 1, 3, 2 the counter reads 1, 2, 3, so only the first matches; ids 5 and 6 never do, and the flag
// keeps its initial value. An examined entry for another app turns the flag on.
TEST_F(ServerAdsTest, OutcomesOfOneFetch) {
    struct Case {
        const char* name;
        Answer answer;
        bool initial;
        bool expected;
        std::vector<std::string> lines;  // must appear
        // Checked in both directions: a case that leaves this false also demands that the run logs
        // no error lines, which includes the failed download.
        bool unhandled = false;
    } cases[] = {
        {"download failed", Answer(404), false, true, {"Trumin icon ERROR: HTTP status 404"}},
        {"unreadable count",
         Answer(200, settings(entry("1", "other"), "<count id=\"x\"/>")),
         false,
         true,
         {"The id 'x' is not a whole number", "There is some error in ID so enabling by default"}},
        {"unreadable count, then this app says false",
         Answer(200, settings(entry("1", kSelf, "false"), "<count id=\"\"/><count id=\"3\"/>")),
         true,
         false,
         {"There is some error in ID so enabling by default", "Bundle Identifier matched"}},
        {"no id equals its running counter",
         Answer(200, settings(entry("5", kSelf, "false") + entry("6", "x"))),
         false,
         false,
         {}},
        {"no entry is this app's", Answer(200, settings(entry("1", "a") + entry("2", "b"))), false, true, {}},
        {"this app is entry 2 of 3 and says false",
         Answer(200, settings(entry("1", "a") + entry("2", kSelf, "false") + entry("3", "c", "false"))),
         false,
         false,
         {"Bundle Identifier matched"}},  // and entry 3, also "false", is not read
        {"\"FALSE\" is not false", Answer(200, settings(entry("1", kSelf, "FALSE"))), false, true, {}},
        {"\"False\" is not false", Answer(200, settings(entry("1", kSelf, "False"))), false, true, {}},
        {"no adsEnabled",
         Answer(200, settings("<game id=\"1\"><bundleId>io.lodestone.arena</bundleId></game>")),
         false,
         true,
         {"There is some error in ADSEnabled tag so enabling by default"}},
        {"no bundleId",
         Answer(200, settings("<game id=\"1\"><adsEnabled>false</adsEnabled></game>")),
         false,
         true,
         {"There is some error in BundleID so enabling by default"}},
        {"an unreadable game id ends the routine",
         Answer(200, settings("<game id=\"one\"/>" + entry("2", "a"))),
         false,
         false,
         {},
         true},
        {"only the first of ids 1, 3, 2 is examined",
         Answer(200,
                settings(entry("1", "a", "false") + entry("3", kSelf, "false") + entry("2", kSelf, "false"))),
         false,
         true,
         {}},
        {"a body that is not XML", Answer(200, "<games>"), false, false, {}, true},
    };
    // The fixture's log and server are shared by all cases, so the log is emptied and the answer
    // replaced before each run. Otherwise a line from an earlier case could satisfy a later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        server.set(kAdsPath, c.answer);
        TruminServerAds* ads = run(c.initial);
        ASSERT_TRUE(ads);
        EXPECT_EQ(ads->adsEnabling, c.expected);
        for (const auto& l : c.lines) EXPECT_TRUE(log.contains(l)) << l;
        EXPECT_EQ(!log.errorLines().empty(), c.unhandled);
    }
}

// The flag starts true, which is also what the enabling default would give, so the flag alone
// proves little. The untouched pickGame(), the absent match line and the single error show that
// the search never began.
TEST_F(ServerAdsTest, AFeedThatIsNotWellFormedLeavesTheFlag) {
    for (const auto& c : ls::test::notWellFormedFeeds()) {
        SCOPED_TRACE(c.kind);
        log.clear();
        server.set(kAdsPath, Answer(200, c.body));
        TruminServerAds* ads = run(true);
        ASSERT_TRUE(ads);
        EXPECT_TRUE(ads->adsEnabling);
        EXPECT_EQ(TruminServerAds::pickGame(), 0);
        EXPECT_EQ(count("Bundle Identifier matched"), 0);
        EXPECT_EQ(log.errorLines().size(), 1u) << "the parser's error, unhandled";
    }
}

// The feed counts 3 games but lists four. The counter goes 1, 2, 3 and then stays at 3, so the
// fourth element, whose id is again 3, still matches and its "false" is applied after the search
// has been reported complete.
TEST_F(ServerAdsTest, TheSearchCompletesAfterTheCount) {
    server.setXml(kAdsPath,
                  settings(entry("1", "a") + entry("2", "b") + entry("3", "c") + entry("3", kSelf, "false")));
    TruminServerAds* ads = run(true);
    EXPECT_EQ(count("Trumin Server ads search completed"), 1);
    EXPECT_FALSE(ads->adsEnabling) << "the fourth element is examined against the counter's 3";
}

// Both flags start true and the feed says false, so First turning false shows that the surviving
// switch applied its own fetch. The single hit shows that Second asked the server for nothing.
TEST_F(ServerAdsTest, ASecondSwitchDestroysItselfAndChangesNothing) {
    server.setXml(kAdsPath, settings(entry("1", kSelf, "false")));
    engine.buildScene([](ls::Engine& e) {
        e.createObject("First").addComponent<TruminServerAds>()->adsEnabling = true;
        e.createObject("Second").addComponent<TruminServerAds>()->adsEnabling = true;
    });
    settle();
    EXPECT_EQ(engine.find("Second"), nullptr);
    EXPECT_FALSE(TruminServerAds::Instance()->adsEnabling);
    EXPECT_EQ(TruminServerAds::Instance()->gameObject()->name(), "First");
    EXPECT_EQ(server.hits(kAdsPath), 1);
}

TEST_F(ServerAdsTest, TheAccessorSkipsASwitchOnAnInactiveObject) {
    engine.buildScene([](ls::Engine& e) {
        e.createObject("Asleep").addComponent<TruminServerAds>();
        for (const auto& o : e.objects()) o->setActive(false);
    });
    // A lookup that finds nothing must not be remembered: the next call has to find the switch
    // created afterwards.
    EXPECT_EQ(TruminServerAds::Instance(), nullptr);
    engine.createObject("Awake").addComponent<TruminServerAds>();
    ASSERT_NE(TruminServerAds::Instance(), nullptr);
    EXPECT_EQ(TruminServerAds::Instance()->gameObject()->name(), "Awake");
}

TEST_F(ServerAdsTest, OnlyTheAccessorKeepsTheSwitchAcrossSceneLoads) {
    server.setXml(kAdsPath, settings(entry("1", kSelf)));
    ls::SceneRegistry registry;
    registry.add({0, "Empty", [](ls::Engine&) {}});
    engine.setSceneRegistry(&registry);
    // The pass without a lookup has to come first. A switch kept by the other pass is still there
    // at its end and would be found by name here.
    for (bool lookedUp : {false, true}) {
        SCOPED_TRACE(lookedUp);
        engine.buildScene([](ls::Engine& e) { e.createObject("Switch").addComponent<TruminServerAds>(); });
        if (lookedUp) {
            EXPECT_TRUE(TruminServerAds::Instance());
        }
        settle();
        engine.loadScene(0);
        engine.advanceFrame();
        engine.advanceFrame();
        EXPECT_EQ(engine.find("Switch") != nullptr, lookedUp);
    }
}

}  // namespace
}  // namespace lodestone::test
