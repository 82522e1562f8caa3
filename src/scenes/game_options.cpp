#include "scenes/game_options.h"

#include "profile/data_manager.h"

namespace lodestone {

void addGameOptions(ls::CommandLine& cl, GameOptions& o) {
    cl.option("--mode", "timed|survival", "store the mode choice before starting",
              [&o](const std::string& v) {
                  if (v != "timed" && v != "survival")
                      return "--mode must be 'timed' or 'survival', got '" + v + "'";
                  o.mode = v;
                  return std::string();
              });
    cl.option("--name", "NAME", "store the display name before starting", [&o](const std::string& v) {
        o.name = v;
        return std::string();
    });
    cl.flag("--autoplay", o.autoplay, "a bot plays from menu to match and back");
    cl.option("--matches", "N", "with --autoplay: quit after N matches (default 1)",
              [&o](const std::string& v) {
                  long long n;
                  if (!ls::parseWholeNumber(v, 1, 1000000, n))
                      return "--matches needs a whole number of 1 or more, got '" + v + "'";
                  o.matches = static_cast<int>(n);
                  return std::string();
              });
    cl.option("--report", "PATH", "append one JSON line per finished match", [&o](const std::string& v) {
        if (v.empty()) return std::string("--report needs a file path");
        o.report = v;
        return std::string();
    });
}

void applyProfileOptions(const GameOptions& options) {
    if (options.mode) DataManager::GameMode(*options.mode == "survival" ? kStoredSurvival : kStoredTimed);
    if (options.name) DataManager::PlayerName(*options.name);
}

}  // namespace lodestone
