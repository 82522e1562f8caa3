#include "platform/app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ls {
namespace {

TEST(CommandLine, EveryOptionIsParsedAndKept) {
    auto r = parseCommandLine({"--scene",
                               "1",
                               "--mode=survival",
                               "--name",
                               "Ana",
                               "--autoplay",
                               "--matches",
                               "3",
                               "--seed",
                               "99",
                               "--seconds",
                               "2.5",
                               "--profile",
                               "/tmp/p.db",
                               "--log",
                               "-",
                               "--report",
                               "r.jsonl",
                               "--screenshot",
                               "s.png",
                               "--at",
                               "4",
                               "--feed-host",
                               "http://127.0.0.1:8080",
                               "--bundle-id",
                               "io.example"});
    ASSERT_TRUE(r.ok()) << r.error;
    const AppOptions& o = r.options;
    EXPECT_FALSE(o.headless);
    EXPECT_TRUE(parseCommandLine({"--headless"}).options.headless);
    EXPECT_TRUE(parseCommandLine({"--name", "Ünïcödé Sïxteen!"}).ok()) << "16 characters, more bytes";
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.scene, 1);
    EXPECT_EQ(o.mode, "survival");
    EXPECT_EQ(o.name, "Ana");
    EXPECT_EQ(o.matches, 3);
    EXPECT_EQ(o.seed, 99u);
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.profile, "/tmp/p.db");
    EXPECT_EQ(o.log, "-");
    EXPECT_EQ(o.report, "r.jsonl");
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
        {{"--mode", "fast"}, "--mode must be 'timed' or 'survival', got 'fast'"},
        {{"--matches", "0"}, "--matches needs a whole number of 1 or more, got '0'"},
        {{"--seconds", "soon"}, "--seconds needs a number of seconds, got 'soon'"},
        {{"--seconds", "nan"}, "--seconds needs a number of seconds, got 'nan'"},
        {{"--seed", "-3"}, "--seed needs a non-negative whole number, got '-3'"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--feed-host", "file:///etc"},
         "--feed-host needs an http:// or https:// address, got 'file:///etc'"},
        {{"--at", "3"}, "--at needs --screenshot PATH"},
        {{"--name", "Seventeen letters"}, "--name is longer than 16 characters: 'Seventeen letters'"},
        {{"--headless", "--screenshot", "s.png"}, "--screenshot needs a window; drop --headless"},
    };
    for (const auto& c : cases) {
        auto r = parseCommandLine(c.args);
        EXPECT_EQ(r.error, c.error) << c.args[0];
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

// The real binary: a short headless run ends normally, a bad option exits 2 with one line.
TEST(CommandLine, BinaryExitStatus) {
    const std::string bin = std::string(LODESTONE_BINARY_DIR) + "/lodestone";
    const std::string profile = testing::TempDir() + "/cl_profile.db";
    int ok = std::system((bin + " --headless --seconds 2 --profile " + profile + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(ok), 0);
    int bad = std::system((bin + " --no-such-option 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(bad), 2);
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((profile + suffix).c_str());
}

}  // namespace
}  // namespace ls
