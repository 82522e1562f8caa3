/*
 * Hands argument lists to parseCommandLine and compares either the options it fills in or its
 * error text. An empty error, seen through ok(), means that the list was accepted. Exact messages
 * are compared, so a change of wording in the parser has to be matched here. The tests also cover
 * parseSeconds on its own, the file check for a profile and the options of the ad service.
 */
#include "platform/app/command_line.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace ls {
namespace {

TEST(CommandLine, EveryOptionIsParsedAndKept) {
    // The values are given as separate arguments, in mixed types, so a value stored in the wrong
    // field would show below.
    auto r = parseCommandLine({"--scene",     "1",          "--seed",       "99",
                               "--seconds",   "2.5",        "--profile",    "/tmp/p.db",
                               "--log",       "-",          "--screenshot", "s.png",
                               "--at",        "4",          "--feed-host",  "http://127.0.0.1:8080",
                               "--bundle-id", "io.example", "--window",     "720x1280"});
    ASSERT_TRUE(r.ok()) << r.error;
    const AppOptions& o = r.options;
    EXPECT_FALSE(o.headless);
    // Parsed on its own, because --headless together with the --screenshot above would be refused.
    EXPECT_TRUE(parseCommandLine({"--headless"}).options.headless);
    EXPECT_EQ(o.scene, 1);
    EXPECT_EQ(o.seed, 99u);
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.profile, "/tmp/p.db");
    EXPECT_EQ(o.log, "-");
    EXPECT_EQ(o.screenshot, "s.png");
    EXPECT_EQ(o.screenshotAt, 4.0);
    EXPECT_EQ(o.feedHost, "http://127.0.0.1:8080");
    EXPECT_EQ(o.bundleId, "io.example");
    EXPECT_EQ(o.windowWidth, 720);
    EXPECT_EQ(o.windowHeight, 1280);
    // The word none is accepted in place of an address and is kept as written.
    EXPECT_EQ(ls::parseCommandLine(std::vector<std::string>{"--feed-host", "none"}).options.feedHost, "none");
}

TEST(CommandLine, BadArgumentsGiveOneLineReasons) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Some of these fail for their form and others for their combination: --at without
    // --screenshot, or --screenshot with --headless. The size 10x10 is well formed and still
    // refused. The -1 after --scene is taken as its value and then rejected, which gives a more
    // exact reason than a missing value.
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
         "--feed-host needs an http:// or https:// address or 'none', got 'file:///etc'"},
        {{"--at", "3"}, "--at needs --screenshot PATH"},
        {{"--window", "big"}, "--window needs a size such as 1280x720, got 'big'"},
        {{"--window", "10x10"}, "--window needs a size such as 1280x720, got '10x10'"},
        {{"--headless", "--screenshot", "s.png"}, "--screenshot needs a window; drop --headless"},
    };
    for (const auto& c : cases) {
        auto r = parseCommandLine(c.args);
        // The first argument labels a failure, so a case must have at least one.
        EXPECT_EQ(r.error, c.error) << c.args[0];
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, AValueIsNeverTakenFromTheNextOptionNorAnOptionGivenTwice) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // A following argument that begins with two dashes, or is -h, counts as an option even if it
    // is unknown, so the one before it lacks a value. The joined form --log=--headless is refused
    // as well. Repeats are found across spellings: --seed=1 with --seed 1, and -h with --help.
    // Control characters in a value are written as escapes, so a newline shows as a backslash and
    // an n.
    const Case cases[] = {
        {{"--profile", "--headless"}, "--profile needs a value"},
        {{"--log", "--seed", "1"}, "--log needs a value"},
        {{"--log", "--typo"}, "--log needs a value"},
        {{"--events", "-h"}, "--events needs a value"},
        {{"--log=--headless"}, "--log needs a value"},
        {{"--seed", "1", "--seed", "2"}, "--seed is given twice"},
        {{"--seed=1", "--seed", "1"}, "--seed is given twice"},
        {{"--headless", "--headless"}, "--headless is given twice"},
        {{"-h", "--help"}, "--help is given twice"},
        // The first bad argument is the one reported.
        {{"--seconds", "x", "--seed", "1", "--seed", "2"}, "--seconds needs a number of seconds, got 'x'"},
        {{"--seed", "1", "--seed", "2", "--seconds", "x"}, "--seed is given twice"},
        {{"--typo", "--seed", "1", "--seed", "2"}, "unknown option '--typo' (try --help)"},
        {{"--ads="}, "--ads needs a fill setting such as a=fill,b=nofill"},
        {{"--ads", ""}, "--ads needs a fill setting such as a=fill,b=nofill"},
        {{"--scene", "1\n2"}, "--scene needs a build index (0 or more), got '1\\n2'"},
        {{"--feed-host", "ftp://x\nsecond line"},
         "--feed-host needs an http:// or https:// address or 'none', got 'ftp://x\\nsecond line'"},
        {{"--no-such\x01option"}, "unknown option '--no-such\\x01option' (try --help)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const auto r = parseCommandLine(c.args);
        EXPECT_EQ(r.error, c.error);
        // The input may hold a real newline, but the reason must still fit on one line.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
    // A value may start with a single dash, and a path may be given "--log=-".
    EXPECT_TRUE(parseCommandLine({"--bundle-id", "-x", "--log=-"}).ok());
}

TEST(CommandLine, SecondsAreReadAsPlainDecimalsOnly) {
    const std::pair<const char*, double> good[] = {
        {"2", 2.0}, {"0.25", 0.25}, {".5", 0.5}, {"3.", 3.0}, {"007", 7.0}};
    for (const auto& [text, seconds] : good) {
        // -1 is not a value the parser can produce, so it shows whether the output was written:
        // replaced on success here, left untouched on failure in the loop below.
        double v = -1;
        EXPECT_TRUE(parseSeconds(text, v)) << text;
        EXPECT_EQ(v, seconds) << text;
    }
    // General number readers accept several of these, such as hexadecimal, exponents, inf or a
    // leading space or plus. Here the text must be ASCII digits with at most one point and at
    // least one digit, so a digit from another script fails too.
    for (const char* text : {"0x10", "+5", " 5", "5 ", "-1", "1e3", "inf", "nan", "", ".", "1.2.3", "٣"}) {
        double v = -1;
        EXPECT_FALSE(parseSeconds(text, v)) << text;
        EXPECT_EQ(v, -1) << text;
    }
    // Both options that take a time follow the same rule, each naming itself in the message.
    EXPECT_EQ(parseCommandLine({"--seconds", "0x10"}).error,
              "--seconds needs a number of seconds, got '0x10'");
    EXPECT_EQ(parseCommandLine({"--at", "+5"}).error, "--at needs a number of seconds, got '+5'");
}

TEST(CommandLine, AProfileThatIsPlainlyNotADatabaseIsRefused) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const std::string dir = testing::TempDir() + "/cl_profile_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    const std::string notes = dir + "/notes.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // parser looks at the file.
    std::ofstream(notes) << "not a profile\n";
    EXPECT_EQ(parseCommandLine({"--profile", notes}).error,
              "--profile names a file that is not a SQLite database: '" + notes + "'");
    // Reading the file back shows that the refusal left its contents alone.
    std::ifstream in(notes);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a profile\n");
    // A path with no file yet is accepted, so a new profile can be named.
    EXPECT_TRUE(parseCommandLine({"--profile", dir + "/new.db"}).ok());
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, AdServiceOptions) {
    auto r = parseCommandLine({"--ads", "a=nofill,c.video=fill", "--ad-load-seconds", "0.25",
                               "--ad-viewer=leave", "--events", "e.jsonl"});
    ASSERT_TRUE(r.ok()) << r.error;
    // Entries are split at commas, and the key may be a network alone or a network with a format
    // after a dot. The map holds true for fill and false for nofill.
    EXPECT_EQ(r.options.adFill, (std::map<std::string, bool>{{"a", false}, {"c.video", true}}));
    EXPECT_EQ(r.options.adLoadSeconds, 0.25);
    EXPECT_EQ(r.options.adViewer, "leave");
    EXPECT_EQ(r.options.events, "e.jsonl");
    // With no arguments the fill map is empty, loading takes one second and the viewer watches.
    const AppOptions defaults = parseCommandLine(std::vector<std::string>{}).options;
    EXPECT_TRUE(defaults.adFill.empty());
    EXPECT_EQ(defaults.adLoadSeconds, 1.0);
    EXPECT_EQ(defaults.adViewer, "watch");

    // The keys and the words after them are checked separately: x is an unknown key, while b is
    // known but its setting is not. The load time also has a range, 0 to 600, which its message
    // states.
    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--ads", "x=fill"}, "--ads: unknown ad network or format 'x'"},
        {{"--ads", "b=some"}, "--ads: 'b' must be 'fill' or 'nofill'"},
        {{"--ad-load-seconds", "-1"}, "--ad-load-seconds needs a number of seconds from 0 to 600, got '-1'"},
        {{"--ad-viewer", "skip"}, "--ad-viewer must be 'watch', 'close' or 'leave', got 'skip'"},
        {{"--events="}, "--events needs a file path"},
    };
    for (const auto& [args, error] : bad) EXPECT_EQ(parseCommandLine(args).error, error) << args[0];
}

}  // namespace
}  // namespace ls
