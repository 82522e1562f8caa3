#include "platform/app/page_query.h"

#include <gtest/gtest.h>

namespace ls {
namespace {

TEST(PageQuery, KeysBecomeOptionsAndFlagsTakeOnOrOff) {
    const QueryArguments q =
        queryToArguments("scene=1&autoplay=1&seed=7&headless=0&matches=2&&name=Ann+B%C3%A9&mode=timed");
    ASSERT_EQ(q.error, "");
    EXPECT_EQ(q.args, (std::vector<std::string>{"--scene=1", "--autoplay", "--seed=7", "--matches=2",
                                                "--name=Ann B\xC3\xA9", "--mode=timed"}));

    const ParseResult r = parsePageQuery("autoplay&seed=7&name=%zz%4");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.options.autoplay);
    EXPECT_FALSE(r.options.headless);
    EXPECT_EQ(r.options.seed, 7u);
    EXPECT_EQ(r.options.name, "%zz%4");  // a broken escape stays as it stands
    EXPECT_EQ(r.options.report, "-");    // the report and the log go to the console
    EXPECT_EQ(r.options.log, "-");
}

TEST(PageQuery, RefusesWhatAnAddressMustNotSetAndBadValues) {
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
        EXPECT_EQ(parsePageQuery(c.query).error, c.error);
    }
    // The command line's own checks still apply.
    EXPECT_EQ(parsePageQuery("scene=x").error.rfind("--scene needs", 0), 0u);
    EXPECT_EQ(parsePageQuery("bogus=1").error.rfind("unknown option", 0), 0u);
}

}  // namespace
}  // namespace ls
