#include "platform/app/command_line.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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

    for (const char* name : {"", "Zoë", "名前", "\xf0\x9f\xa7\xb2 magnet"}) {
        auto named = parseCommandLine({"--name", name});
        EXPECT_TRUE(named.ok()) << named.error;
        EXPECT_EQ(named.options.name, name);
    }
    EXPECT_EQ(ls::parseCommandLine(std::vector<std::string>{"--feed-host", "none"}).options.feedHost, "none");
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
         "--feed-host needs an http:// or https:// address or 'none', got 'file:///etc'"},
        {{"--at", "3"}, "--at needs --screenshot PATH"},
        {{"--name", "\xff"}, "--name must be valid UTF-8 text"},
        {{"--name", "Ana\xe2\x82"}, "--name must be valid UTF-8 text"},       // cut short
        {{"--name", "\xc0\xaf"}, "--name must be valid UTF-8 text"},          // overlong '/'
        {{"--name", "\xed\xa0\x80"}, "--name must be valid UTF-8 text"},      // a surrogate
        {{"--name", "\xf4\x90\x80\x80"}, "--name must be valid UTF-8 text"},  // above U+10FFFF
        {{"--name", "Seventeen letters"}, "--name is longer than 16 characters: 'Seventeen letters'"},
        {{"--headless", "--screenshot", "s.png"}, "--screenshot needs a window; drop --headless"},
    };
    for (const auto& c : cases) {
        auto r = parseCommandLine(c.args);
        EXPECT_EQ(r.error, c.error) << c.args[0];
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(CommandLine, AdServiceOptions) {
    auto r = parseCommandLine({"--ads", "a=nofill,c.video=fill", "--ad-load-seconds", "0.25",
                               "--ad-viewer=leave", "--events", "e.jsonl"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.adFill, (std::map<std::string, bool>{{"a", false}, {"c.video", true}}));
    EXPECT_EQ(r.options.adLoadSeconds, 0.25);
    EXPECT_EQ(r.options.adViewer, "leave");
    EXPECT_EQ(r.options.events, "e.jsonl");
    const AppOptions defaults = parseCommandLine(std::vector<std::string>{}).options;
    EXPECT_TRUE(defaults.adFill.empty());
    EXPECT_EQ(defaults.adLoadSeconds, 1.0);
    EXPECT_EQ(defaults.adViewer, "watch");

    const std::pair<std::vector<std::string>, std::string> bad[] = {
        {{"--ads", "x=fill"}, "--ads: unknown ad network or format 'x'"},
        {{"--ads", "b=some"}, "--ads: 'b' must be 'fill' or 'nofill'"},
        {{"--ad-load-seconds", "-1"}, "--ad-load-seconds needs a number of seconds from 0 to 600, got '-1'"},
        {{"--ad-viewer", "skip"}, "--ad-viewer must be 'watch', 'close' or 'leave', got 'skip'"},
        {{"--events="}, "--events needs a file path"},
    };
    for (const auto& [args, error] : bad) EXPECT_EQ(parseCommandLine(args).error, error) << args[0];
}

// The real binary: a short headless run ends normally, a bad option exits 2 with one line.
TEST(CommandLine, BinaryExitStatus) {
    const std::string bin = std::string(LODESTONE_BINARY_DIR) + "/lodestone";
    const std::string profile = testing::TempDir() + "/cl_profile.db";
    int ok = std::system(("XDG_DATA_HOME=" + testing::TempDir() + " " + bin +
                          " --headless --seconds 2 --profile " + profile + " >/dev/null 2>&1")
                             .c_str());
    EXPECT_EQ(WEXITSTATUS(ok), 0);
    int bad = std::system((bin + " --no-such-option 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(bad), 2);
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((profile + suffix).c_str());
}

// Runs the binary in a data folder of its own; gives the exit status, and standard error in `err`.
struct BinaryRun {
    std::string data = testing::TempDir() + "/cl_data_" + std::to_string(::getpid());
    BinaryRun() { std::filesystem::create_directories(data); }
    ~BinaryRun() { std::filesystem::remove_all(data); }
    int run(const std::string& args, std::string& err) const {
        const std::string errFile = data + "/stderr.txt";
        const std::string cmd = "XDG_DATA_HOME=" + data + " " + std::string(LODESTONE_BINARY_DIR) +
                                "/lodestone " + args + " >/dev/null 2>" + errFile;
        const int status = std::system(cmd.c_str());
        std::ifstream in(errFile);
        std::stringstream text;
        text << in.rdbuf();
        err = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST(CommandLine, BadNamesAndUnwritableReportsStopAtTheStart) {
    BinaryRun b;
    const std::string quick = "--headless --seconds 0.1 --profile " + b.data + "/p.db ";
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"--name \"$(printf '\\377')\"", "--name must be valid UTF-8 text"},
        {"--report " + b.data + "/missing/r.jsonl", "cannot open the report file"},
        {"--report " + b.data, "cannot open the report file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string err;
        EXPECT_EQ(b.run(quick + c.args, err), 2) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(CommandLine, TheDebugLogGoesToTheDataFolderKeepingTheLastRuns) {
    BinaryRun b;
    const std::string args = "--headless --seconds 0.1 --profile " + b.data + "/p.db";
    std::string err;
    for (int i = 0; i < 6; ++i) ASSERT_EQ(b.run(args, err), 0) << err;
    EXPECT_EQ(err, "");
    const std::string log = b.data + "/lodestone/debug.log";
    for (const std::string& kept : {log, log + ".1", log + ".4"})
        EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    EXPECT_FALSE(std::filesystem::exists(log + ".5"));

    // A profile that is not being saved is said on the terminal once, the details in the log.
    {
        sqlite3* other = nullptr;
        sqlite3_open((b.data + "/foreign.db").c_str(), &other);
        sqlite3_exec(other, "CREATE TABLE notes(body TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    ASSERT_EQ(b.run("--headless --seconds 0.1 --profile " + b.data + "/foreign.db", err), 0);
    EXPECT_NE(err.find("foreign.db"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string last = bytes(log);
    ASSERT_EQ(b.run(args + " --scene 1 --log -", err), 0);
    EXPECT_NE(err, "");
    EXPECT_EQ(bytes(log), last);  // no file was started for this run
}

}  // namespace
}  // namespace ls
