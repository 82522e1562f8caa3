/*
 * Turns the game's command-line switches into a GameOptions and acts on them at the platform's
 * hooks. Parsing fills the struct, prepareRun checks it and sets the run's choices, and
 * applyProfileOptions stores the mode and name. appSetup ties these steps together through lambdas
 * that share one GameOptions by reference, so the parsing hook has to run before the others read
 * it.
 */
#include "scenes/game_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/data/utf8.h"
#include "profile/data_manager.h"
#include "promo/bundled_feeds.h"
#include "scenes/ad_setup.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"

namespace lodestone {

void addGameOptions(ls::CommandLine& cl, GameOptions& o) {
    cl.describe("--scene", "start at build index N (0 the menu, 1 the arena, 2 the ad layer's test bench)");
    // Each callback answers with an error text, or an empty string to accept the value. It writes
    // through a reference to `o`, and only after its check has passed.
    cl.option("--mode", "timed|survival", "store the mode choice before starting",
              [&o](const std::string& v) {
                  if (v != "timed" && v != "survival")
                      return "--mode must be 'timed' or 'survival', got '" + v + "'";
                  o.mode = v;
                  return std::string();
              });
    cl.option("--name", "NAME", "store the display name (16 characters at most)", [&o](const std::string& v) {
        // Checked before the length, which is counted in characters and not bytes: sixteen
        // accented letters of two bytes each still fit. An empty name passes both tests.
        if (!ls::isValidUtf8(v)) return std::string("--name must be valid UTF-8 text");
        // The name field holds 16 characters; a longer name would be cut without a word.
        if (ls::utf8::length(v) > 16) return "--name is longer than 16 characters: '" + v + "'";
        o.name = v;
        return std::string();
    });
    cl.flag("--autoplay", o.autoplay,
            "a bot plays, menu to match and back (on a fresh profile unless --profile)");
    cl.option("--matches", "N", "with --autoplay: quit after N matches (default 1)",
              [&o](const std::string& v) {
                  long long n;
                  // The upper bound also keeps the narrowing to int below from losing anything.
                  if (!ls::parseWholeNumber(v, 1, 1000000, n))
                      return "--matches needs a whole number of 1 or more, got '" + v + "'";
                  o.matches = static_cast<int>(n);
                  return std::string();
              });
    cl.option("--report", "PATH", "append one JSON line per finished match (- for standard output)",
              [&o](const std::string& v) {
                  if (v.empty()) return std::string("--report needs a file path or '-'");
                  o.report = v;
                  return std::string();
              });
    cl.flag("--export-ads", o.exportAds, "print the ad sequence export (JSON) of the test bench and exit");
    cl.flag("--mute", o.mute, "no sound (headless runs never play any)");
}

// Returns the reason to stop, or an empty string to go on. Both report checks come before the
// sound setting and the choices are touched, so a refused run changes neither.
std::string prepareRun(const GameOptions& options, const ls::AppOptions&, ls::RunChoices& choices) {
    // Whatever now holds its number would receive the reports (the debug log, once).
    if (options.report == "-" && ls::standardOutputClosed())
        return "cannot write the reports to standard output: it is closed";
    // Append mode creates a missing file and keeps the lines of an existing one. An empty file can
    // therefore remain after a run in which no match finished.
    if (!options.report.empty() && options.report != "-") {
        // Checked now, as the log is, rather than found out when the first match ends.
        std::FILE* report = std::fopen(options.report.c_str(), "a");
        if (!report)
            return ls::oneLine("cannot open the report file '" + options.report +
                               "': " + std::strerror(errno));
        std::fclose(report);
    }
    ls::Audio::setAllowed(!options.mute);
    // The bot's results never reach the player's profile.
    choices.profileInMemory = options.autoplay;
    choices.simulatedViewer = options.autoplay;
    return {};
}

// An option that was not given leaves the stored value alone. Because the name is optional, an
// empty one given on purpose is still stored.
void applyProfileOptions(const GameOptions& options) {
    if (options.mode) DataManager::GameMode(*options.mode == "survival" ? kStoredSurvival : kStoredTimed);
    if (options.name) DataManager::PlayerName(*options.name);
}

ls::AppSetup appSetup(GameOptions& game) {
    ls::AppSetup setup;
    // Captured by reference because the values arrive later: a copy taken here would hold the
    // defaults in the hooks below.
    setup.addOptions = [&game](ls::CommandLine& cl) { addGameOptions(cl, game); };
    setup.prepareRun = [&game](const ls::AppOptions& app, ls::RunChoices& choices) {
        return prepareRun(game, app, choices);
    };
    setup.startServers = startBundledFeeds;
    setup.registerScenes = registerScenes;
    setup.applyProfileOptions = [&game](const ls::AppOptions&) { applyProfileOptions(game); };
    setup.beforeFirstScene = [&game](ls::Engine& engine, const ls::AppOptions& app) {
        installMatchWatcher(engine, game, app.scene);
    };
    setup.runInstead = [&game](const ls::AppOptions&) { return exportAdsCommand(game); };
    return setup;
}

}  // namespace lodestone
