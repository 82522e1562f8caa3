#include "platform/app/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace ls {
namespace {

TEST(CommandLine, EveryOptionIsParsedAndKept) {
    auto r = parseCommandLine({"--headless", "--scene", "1", "--seed", "99", "--seconds", "2.5", "--profile",
                               "/tmp/p.db", "--log", "-", "--screenshot", "s.png", "--at", "4", "--feed-host",
                               "http://127.0.0.1:8080", "--bundle-id", "io.example"});
    ASSERT_TRUE(r.ok()) << r.error;
    const AppOptions& o = r.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, 1);
    EXPECT_EQ(o.seed, 99u);
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.profile, "/tmp/p.db");
    EXPECT_EQ(o.log, "-");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.screenshotAt, 4.0);
    EXPECT_EQ(o.feedHost, "http://127.0.0.1:8080");
    EXPECT_EQ(o.bundleId, "io.example");
}

TEST(CommandLine, BadArgumentsGiveOneLineReasons) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--no-such-option"}, "unknown option '--no-such-option' (try --help)"},
        {{"--scene"}, "--scene needs a value"},
        {{"--scene", "x"}, "--scene needs a build index (0 or more), got 'x'"},
        {{"--scene", "-1"}, "--scene needs a build index (0 or more), got '-1'"},
        {{"--seconds", "soon"}, "--seconds needs a number of seconds, got 'soon'"},
        {{"--seconds", "nan"}, "--seconds needs a number of seconds, got 'nan'"},
        {{"--seed", "-3"}, "--seed needs a non-negative whole number, got '-3'"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--feed-host", "file:///etc"},
         "--feed-host needs an http:// or https:// address, got 'file:///etc'"},
        {{"--at", "3"}, "--at needs --screenshot PATH"},
    };
    for (const auto& c : cases) {
        auto r = parseCommandLine(c.args);
        EXPECT_EQ(r.error, c.error) << c.args[0];
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

}  // namespace
}  // namespace ls
