#pragma once
// The one binary's command line, on CLI11. The platform reads its own options; the game adds its
// own through a hook, each listed under its group in --help.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace ls {

struct AppOptions {
    bool headless = false;
    int scene = 0;
    std::optional<std::uint64_t> seed;
    std::optional<double> seconds;
    std::string profile;  // empty: the user's data folder
    std::string log;      // empty: a file in the user's data folder; "-": standard error
    std::string screenshot;
    std::optional<double> screenshotAt;
    int windowWidth = 0, windowHeight = 0;  // --window WxH; 0: the default, fitted to the display
    std::string feedHost;                   // empty: serve the bundled feeds; "none": feeds off
    std::string bundleId;
    // The ad and event service stand-ins.
    std::map<std::string, bool> adFill;  // --ads, parsed; empty: everything fills
    double adLoadSeconds = 1.0;
    std::string adViewer = "watch";
    std::string events;
    bool help = false;
};

// The options of one run being declared and read. "--opt value" and "--opt=value" both work; the
// first bad argument ends the parse with a one-line reason. An option may be given once, and a
// value given as its own argument may not start with "--" or be an option's name.
class CommandLine {
public:
    // Reads one option's value into its target; returns "" or the one-line reason it is bad.
    using Setter = std::function<std::string(const std::string& value)>;
    // Checks options against each other once all are read; returns "" or the reason.
    using Check = std::function<std::string()>;

    CommandLine();
    ~CommandLine();
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Options declared from now on are listed under `title` in --help.
    void group(std::string title);
    // "--name", set to true when given; "--name=value" is refused.
    void flag(const std::string& name, bool& target, const std::string& help);
    // "--name VALUE"; `placeholder` names the value in --help.
    void option(const std::string& name, const std::string& placeholder, const std::string& help, Setter set);
    // Replaces the --help text of an option declared before (the game names its scenes for --scene).
    void describe(const std::string& name, const std::string& help);
    void check(Check check);

    // Reads `args` (argv[1..]) into the targets; "" when every argument is good.
    std::string parse(const std::vector<std::string>& args);
    // Runs the checks across options; "" when they all pass.
    std::string runChecks() const;
    // The --help text, by group.
    std::string usage() const;

private:
    void declare(const std::string& names, bool takesValue);
    // The index of the first argument CLI11 would misread, with `why`; args.size() when none.
    std::size_t firstMisuse(const std::vector<std::string>& args, std::string& why) const;

    std::unique_ptr<CLI::App> app_;
    std::map<std::string, std::string> names_;  // every spelling -> the option's long name
    std::set<std::string> valued_;              // long names of the options that take a value
    std::string group_;
    std::vector<Check> checks_;
};

// What the game adds to the command line: its options and the fields they fill.
using OptionsHook = std::function<void(CommandLine&)>;

struct ParseResult {
    AppOptions options;
    std::string error;  // one line; empty when the command line is good
    bool ok() const { return error.empty(); }
};

// Parses argv[1..] into the platform's options and, through `game`, the game's.
ParseResult parseCommandLine(const std::vector<std::string>& args, const OptionsHook& game = {});
ParseResult parseCommandLine(int argc, char** argv, const OptionsHook& game = {});

// The usage text printed by --help, the game's options included.
std::string usageText(const OptionsHook& game = {});

// Value readers for setters: true and `out` set when `text` is wholly such a value.
bool parseWholeNumber(const std::string& text, long long lo, long long hi, long long& out);
// Seconds as a plain decimal ("2", "0.25", ".5"): no sign, exponent, hex, spaces or words.
bool parseSeconds(const std::string& text, double& out);

// Call first in main: a standard stream closed at start gets /dev/null, so no file the run opens
// takes its number. Remembers which were closed.
void guardStandardStreams();
// Whether standard output was closed when the process started (guardStandardStreams called).
bool standardOutputClosed();
// Whether `text` is UTF-8 in its shortest forms, with no surrogates and nothing above U+10FFFF.
bool isValidUtf8(const std::string& text);

}  // namespace ls
