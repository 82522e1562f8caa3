#include "platform/app/page_query.h"

#include <gtest/gtest.h>

namespace ls {
namespace {

// A small game's options, as a game adds them through its hook.
struct Game {
    bool autoplay = false;
    std::string name, report;
    OptionsHook hook() {
        return [this](CommandLine& cl) {
            cl.flag("--autoplay", autoplay, "a bot plays");
            cl.option("--name", "NAME", "the name", [this](const std::string& v) {
                name = v;
                return std::string();
            });
            cl.option("--report", "PATH", "the report", [this](const std::string& v) {
                report = v;
                return std::string();
            });
        };
    }
};

TEST(PageQuery, KeysBecomeOptionsAndFlagsTakeOnOrOff) {
    Game game;
    const QueryArguments q =
        queryToArguments("scene=1&autoplay=1&seed=7&headless=0&&name=Ann+B%C3%A9&seconds=2.5", game.hook());
    ASSERT_EQ(q.error, "");
    EXPECT_EQ(q.args, (std::vector<std::string>{"--scene=1", "--autoplay", "--seed=7", "--name=Ann B\xC3\xA9",
                                                "--seconds=2.5"}));

    const ParseResult r = parsePageQuery("autoplay&headless&seed=7&name=%zz%4", game.hook());
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(game.autoplay);
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.seed, 7u);
    EXPECT_EQ(game.name, "%zz%4");  // a broken escape stays as it stands
    EXPECT_EQ(game.report, "-");    // the report and the log go to the console
    EXPECT_EQ(r.options.log, "-");

    // Without a game that reports, there is no report to send anywhere.
    EXPECT_TRUE(parsePageQuery("scene=0").ok());
}

TEST(PageQuery, RefusesWhatAnAddressMustNotSetAndBadValues) {
    Game game;
    const struct {
        const char* query;
        const char* error;
    } cases[] = {
        {"profile=/lodestone/x.db", "the page's address cannot set 'profile'"},
        {"scene=1&log=x", "the page's address cannot set 'log'"},
        {"report=r.jsonl", "the page's address cannot set 'report'"},
        {"screenshot=a.png&at=1", "the page's address cannot set 'screenshot'"},
        {"events=e.jsonl", "the page's address cannot set 'events'"},
        {"feed-host=http://example.com", "the page's address cannot set 'feed-host'"},
        {"autoplay=maybe", "autoplay is on or off (1 or 0), got 'maybe'"},
        {"--scene=1", "the page's address has a malformed option '--scene'"},
        {"=1", "the page's address has a malformed option ''"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(parsePageQuery(c.query, game.hook()).error, c.error);
    }
    // The command line's own checks still apply, and "none" switches the feeds off.
    EXPECT_FALSE(parsePageQuery("scene=x", game.hook()).ok());
    EXPECT_FALSE(parsePageQuery("bogus=1", game.hook()).ok());
    EXPECT_EQ(parsePageQuery("feed-host=none", game.hook()).options.feedHost, "none");
}

}  // namespace
}  // namespace ls
