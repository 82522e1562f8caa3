#pragma once
// The one binary's command line.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ls {

struct AppOptions {
    bool headless = false;
    int scene = 0;
    std::optional<std::string> mode;  // "timed" or "survival"
    std::optional<std::string> name;
    bool autoplay = false;
    int matches = 1;
    std::optional<std::uint64_t> seed;
    std::optional<double> seconds;
    std::string profile;  // empty: the user's data folder
    std::string log;      // empty: a file in the user's data folder; "-": standard error
    std::string report;
    std::string screenshot;
    std::optional<double> screenshotAt;
    std::string feedHost;  // empty: serve the bundled feeds; "none": feeds off
    std::string bundleId;
    // The ad and event service stand-ins.
    std::map<std::string, bool> adFill;  // --ads, parsed; empty: everything fills
    double adLoadSeconds = 1.0;
    std::string adViewer = "watch";
    std::string events;
    bool help = false;
};

struct ParseResult {
    AppOptions options;
    std::string error;  // one line; empty when the command line is good
    bool ok() const { return error.empty(); }
};

// Parses argv[1..]; "--opt value" and "--opt=value" both work.
ParseResult parseCommandLine(const std::vector<std::string>& args);
ParseResult parseCommandLine(int argc, char** argv);

// The usage text printed by --help.
std::string usageText();

}  // namespace ls
