/*
 * Tests the command line at three depths. Options are first parsed in process, then applied to an
 * in-memory profile, and finally given to the real binary through the shell, where exit status,
 * standard error and leftover files are what counts. The binary tests share a helper that owns a
 * scratch data folder, so runs made through one helper object see each other's files. Across the
 * tests, exit status 2 stands for a run refused at the start and 1 for output lost while running.
 */
#include "scenes/game_options.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/engine.h"
#include "platform/store/preference_store.h"
#include "profile/data_manager.h"

namespace lodestone {
namespace {

// The platform's parser calls back to have the game's options added to its own. Platform values
// come back in the result, while the game's values are written into `game` through the reference,
// so a test looks in both places.
ls::ParseResult parseWithGame(const std::vector<std::string>& args, GameOptions& game) {
    return ls::parseCommandLine(args, [&game](ls::CommandLine& cl) { addGameOptions(cl, game); });
}

TEST(GameOptions, EveryOptionIsParsedAndKept) {
    GameOptions o;
    // Mixes the "--mode=survival" form with the form where the value is the next argument, as both
    // must work in one command.
    auto r = parseWithGame({"--headless", "--mode=survival", "--name", "Ana", "--autoplay", "--matches", "3",
                            "--report", "r.jsonl", "--export-ads"},
                           o);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_TRUE(r.options.headless);
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.mode, "survival");
    EXPECT_EQ(o.name, "Ana");
    EXPECT_EQ(o.matches, 3);
    EXPECT_EQ(o.report, "r.jsonl");
    EXPECT_TRUE(o.exportAds);

    GameOptions sixteen;
    // Five of the sixteen letters take two bytes in UTF-8, making 21 bytes, so a limit counted in
    // bytes would refuse this name.
    EXPECT_TRUE(parseWithGame({"--name", "Ünïcödé Sïxteen!"}, sixteen).ok()) << "16 characters, more bytes";
    // The empty name is accepted too, and the names with characters of two, three and four bytes
    // must come back unchanged.
    for (const char* name : {"", "Zoë", "名前", "\xf0\x9f\xa7\xb2 magnet"}) {
        GameOptions named;
        auto r2 = parseWithGame({"--name", name}, named);
        EXPECT_TRUE(r2.ok()) << r2.error;
        EXPECT_EQ(named.name, name);
    }
}

TEST(GameOptions, BadArgumentsGiveOneLineReasons) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--mode", "fast"}, "--mode must be 'timed' or 'survival', got 'fast'"},
        {{"--matches", "0"}, "--matches needs a whole number of 1 or more, got '0'"},
        {{"--name", "\xff"}, "--name must be valid UTF-8 text"},
        {{"--name", "Ana\xe2\x82"}, "--name must be valid UTF-8 text"},       // cut short
        {{"--name", "\xc0\xaf"}, "--name must be valid UTF-8 text"},          // overlong '/'
        {{"--name", "\xed\xa0\x80"}, "--name must be valid UTF-8 text"},      // a surrogate
        {{"--name", "\xf4\x90\x80\x80"}, "--name must be valid UTF-8 text"},  // above U+10FFFF
        {{"--name", "Seventeen letters"}, "--name is longer than 16 characters: 'Seventeen letters'"},
        // An option with its value left out never takes the next option as its value.
        {{"--report", "--autoplay"}, "--report needs a value"},
        {{"--name", "--autoplay"}, "--name needs a value"},
        {{"--matches", "--mute"}, "--matches needs a value"},
        {{"--autoplay", "--autoplay"}, "--autoplay is given twice"},
        {{"--mode", "timed", "--mode=survival"}, "--mode is given twice"},
        {{"--mode", "fast\nslow"}, "--mode must be 'timed' or 'survival', got 'fast\\nslow'"},
    };
    for (const auto& c : cases) {
        GameOptions o;
        auto r = parseWithGame(c.args, o);
        EXPECT_EQ(r.error, c.error) << c.args[0];
        // A line break inside a bad value must be shown as a backslash and an n, otherwise the
        // quoted value would split the message over two lines.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(GameOptions, HelpListsPlatformAndGameOptionsInTheirGroups) {
    GameOptions o;
    const std::string help = ls::usageText([&o](ls::CommandLine& cl) { addGameOptions(cl, o); });
    // Where an option's own line starts (its name also comes up in other options' help).
    auto line = [&](const std::string& option) { return help.find("\n  " + option + " "); };
    const auto platform = help.find("Platform options"), game = help.find("Game options");
    ASSERT_NE(platform, std::string::npos);
    ASSERT_NE(game, std::string::npos);
    // Asserted first because npos is the largest value of its type: a missing option would still
    // pass the check that it comes after the game heading.
    ASSERT_NE(line("--autoplay"), std::string::npos);
    EXPECT_LT(platform, line("--headless"));
    EXPECT_LT(line("--bundle-id"), game);
    EXPECT_LT(game, line("--autoplay"));
    // The game names its scenes in the platform's --scene line, which stays in its group.
    EXPECT_LT(line("--scene"), game);
    EXPECT_NE(help.find("0 the menu, 1 the arena"), std::string::npos);
}

struct CommandLineProfileTest : testing::Test {
    // A new fixture is made for each test, so names and modes stored by one test do not reach the
    // next.
    ls::Engine engine;  // a fresh profile in memory
};

TEST_F(CommandLineProfileTest, ModeAndNameAreStoredAsTheMenuStoresThem) {
    struct Case {
        const char* mode;
        int stored;
    };
    // Survival goes first because a fresh profile already plays timed; the second round then shows
    // that a stored mode is replaced.
    for (const Case c : {Case{"survival", kStoredSurvival}, Case{"timed", kStoredTimed}}) {
        GameOptions o;
        o.mode = c.mode;
        o.name = "Ana";
        applyProfileOptions(o);
        EXPECT_EQ(DataManager::GameMode(), c.stored) << c.mode;
        EXPECT_EQ(DataManager::PlayerName(), "Ana");
    }
    GameOptions none;
    applyProfileOptions(none);  // nothing given: nothing changes
    EXPECT_EQ(DataManager::PlayerName(), "Ana");
}

// Runs the binary in a data folder of its own; gives the exit status, and standard error in `err`.
struct BinaryRun {
    // The path depends on the process id alone. Two of these alive at once in one process would
    // share the folder, and the first one destroyed would delete it for both.
    std::string data = testing::TempDir() + "/cl_data_" + std::to_string(::getpid());
    BinaryRun() { std::filesystem::create_directories(data); }
    ~BinaryRun() { std::filesystem::remove_all(data); }
    // `out` is the shell's redirection of standard output.
    int run(const std::string& args, std::string& err, const std::string& out = ">/dev/null") const {
        // Lies inside the data folder, so it goes away with it. The shell empties the file at each
        // run, so `err` never holds text from an earlier one.
        const std::string errFile = data + "/stderr.txt";
        // The arguments are pasted in unquoted and read by the shell, which lets a case build a
        // raw byte with printf but means that spaces and quotes need care. The offscreen driver
        // serves the runs that are not headless, and the data folder setting keeps the player's
        // real files out of it.
        const std::string cmd = "XDG_DATA_HOME=" + data + " SDL_VIDEODRIVER=offscreen " +
                                std::string(LODESTONE_BINARY_DIR) + "/lodestone " + args + " " + out + " 2>" +
                                errFile;
        const int status = std::system(cmd.c_str());
        std::ifstream in(errFile);
        std::stringstream text;
        text << in.rdbuf();
        err = text.str();
        // If the shell did not exit normally the result is -1, which matches no status expected
        // here. A program killed by a signal usually shows up as the shell's 128 plus the signal
        // number.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// The real binary: a short headless run ends normally, a bad option exits 2 with one line.
TEST(CommandLine, BinaryExitStatus) {
    const std::string bin = std::string(LODESTONE_BINARY_DIR) + "/lodestone";
    const BinaryRun own;
    const std::string profile = own.data + "/profile.db";
    int ok = std::system(("XDG_DATA_HOME=" + own.data + " " + bin + " --headless --seconds 2 --profile " +
                          profile + " >/dev/null 2>&1")
                             .c_str());
    EXPECT_EQ(WEXITSTATUS(ok), 0);
    int bad = std::system((bin + " --no-such-option 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(bad), 2);
}

TEST(CommandLine, BadNamesAndUnwritableReportsStopAtTheStart) {
    BinaryRun b;
    // Ends in a space because the case's own arguments are appended directly. The short run keeps
    // a case that wrongly starts from lasting long.
    const std::string quick = "--headless --seconds 0.1 --profile " + b.data + "/p.db ";
    struct Case {
        std::string args;
        std::string says;
    };
    // The first case makes the invalid byte in the shell. The two report cases fail for different
    // reasons: one path lies in a folder that does not exist, the other is itself a folder.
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
        // One line break in total means that the reason stands alone, with no usage text or second
        // message after it.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

// Each of these once exited 0 with its output lost.
TEST(CommandLine, AnOutputThatCannotBeWrittenIsSaidInOneLineAndTheRunFails) {
    BinaryRun b;
    const std::string profile = " --profile " + b.data + "/p.db ";
    struct Case {
        const char* name;
        std::string args;
        std::string out;
        int status;
        std::string says;
    };
    // On Linux /dev/full accepts being opened and then fails writes with "No space left on
    // device", so these errors appear only once output is written or flushed. The ">&-"
    // redirection starts the program with standard output closed. The screenshot case leaves out
    // --headless, since it needs a drawn frame.
    const Case cases[] = {
        {"events to a full disk", "--headless --seconds 2 --events /dev/full" + profile, ">/dev/null", 1,
         "cannot write the events file '/dev/full': No space left on device"},
        {"a screenshot to a full disk", "--seconds 1 --screenshot /dev/full --at 0.1" + profile, ">/dev/null",
         1, "cannot save the screenshot '/dev/full': No space left on device"},
        {"the ad export to a full standard output", "--export-ads", ">/dev/full", 1,
         "cannot write the ad sequence export: No space left on device"},
        {"the ad export to a closed standard output", "--export-ads", ">&-", 1,
         "cannot write the ad sequence export: standard output is closed"},
        {"reports to a closed standard output",
         "--headless --autoplay --seconds 1 --report - --log " + b.data + "/debug.log" + profile, ">&-", 2,
         "cannot write the reports to standard output: it is closed"},
        {"a profile that is plainly not one", "--headless --seconds 1 --profile " + b.data + "/notes.txt",
         ">/dev/null", 2, "--profile names a file that is not a SQLite database: '" + b.data + "/notes.txt'"},
    };
    // Must exist before the loop, as the last case names it as a profile. It is read again at the
    // end to show that the refused run left it untouched.
    std::ofstream(b.data + "/notes.txt") << "shopping list\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_EQ(b.run(c.args, err, c.out), c.status) << err;
        EXPECT_NE(err.find("lodestone: " + c.says + "\n"), std::string::npos) << err;
        // A message of success must not appear beside the failure.
        EXPECT_EQ(err.find("Saved"), std::string::npos) << err;
        // Guards against match reports ending up in the log when standard output is closed. In
        // cases that wrote no such file the stream reads as empty and the check passes.
        std::ifstream log(b.data + "/debug.log");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}).find("\"outcome\""),
                  std::string::npos);
    }
    std::ifstream notes(b.data + "/notes.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(notes), {}), "shopping list\n");
}

TEST(CommandLine, TheDebugLogGoesToTheDataFolderKeepingTheLastRuns) {
    BinaryRun b;
    const std::string args = "--headless --seconds 0.1 --profile " + b.data + "/p.db";
    std::string err;
    // Six runs are one more than the five logs kept: the newest has the plain name, the four
    // before it end in .1 to .4, and the first run's log must be gone instead of becoming .5.
    for (int i = 0; i < 6; ++i) ASSERT_EQ(b.run(args, err), 0) << err;
    EXPECT_EQ(err, "");
    const std::string log = b.data + "/lodestone/debug.log";
    for (const std::string& kept : {log, log + ".1", log + ".4"})
        EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    EXPECT_FALSE(std::filesystem::exists(log + ".5"));

    // A profile that is not being saved is said on the terminal once, the details in the log.
    {
        // Builds a genuine SQLite database with somebody else's table. Unlike the text file above,
        // which is refused with status 2, this one lets the run go ahead with status 0 and a
        // single line of warning. It is closed before the binary opens it.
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
    // With "-" the log goes to standard error, so `err` must hold something. Comparing the old
    // file's bytes shows that it was neither appended to nor moved aside for a new one.
    ASSERT_EQ(b.run(args + " --scene 1 --log -", err), 0);
    EXPECT_NE(err, "");
    EXPECT_EQ(bytes(log), last);  // no file was started for this run
}

}  // namespace
}  // namespace lodestone
