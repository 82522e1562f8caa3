/*
 * Keeps the run's ad settings with the engine, decides whether a format fills, and parses the
 * command-line forms. Parsing writes to the map it is given, and fills() later looks its keys up.
 */
#include "platform/services/service_settings.h"

#include <algorithm>
#include <iterator>

#include "platform/core/engine.h"

namespace ls::services {

namespace {

const char* const kFillKeys[] = {"a", "a.banner",       "a.interstitial", "a.rewarded",
                                 "b", "b.interstitial", "b.rewarded",     "b.native",
                                 "c", "c.video",        "c.rewardedVideo"};

std::string trim(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// With b=nofill and b.native=fill, b.native fills, b.rewarded does not, and a.banner fills because
// no key covers it.
bool ServiceSettings::fills(const std::string& network, const std::string& format) const {
    if (auto it = fill.find(network + "." + format); it != fill.end()) return it->second;
    if (auto it = fill.find(network); it != fill.end()) return it->second;
    return true;
}

namespace {
// An engine system of its own, so the settings can be changed before the hub exists and copies
// them.
struct SettingsSlot final : EngineSystem {
    explicit SettingsSlot(Engine&) {}
    ServiceSettings settings;
};
}  // namespace

ServiceSettings& serviceSettings() {
    return Engine::get().system<SettingsSlot>().settings;
}

bool parseFillSetting(const std::string& setting, std::map<std::string, bool>& fill, std::string* error) {
    // Collected apart, so an error leaves `fill` untouched; success replaces the whole map,
    // dropping its earlier keys.
    std::map<std::string, bool> out;
    std::size_t at = 0;
    // A trailing comma leaves `at` equal to the size; that pass finds an empty item, skips it and
    // moves `at` past the end.
    while (at <= setting.size()) {
        std::size_t comma = setting.find(',', at);
        if (comma == std::string::npos) comma = setting.size();
        const std::string item = trim(setting.substr(at, comma - at));
        at = comma + 1;
        if (item.empty()) continue;
        const auto eq = item.find('=');
        // An item without '=' gets an empty value and is refused below, provided its key is known.
        const std::string key = eq == std::string::npos ? item : trim(item.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : trim(item.substr(eq + 1));
        if (std::find(std::begin(kFillKeys), std::end(kFillKeys), key) == std::end(kFillKeys)) {
            if (error) *error = "unknown ad network or format '" + key + "'";
            return false;
        }
        if (value != "fill" && value != "nofill") {
            if (error) *error = "'" + key + "' must be 'fill' or 'nofill'";
            return false;
        }
        // When a key is repeated, the last value wins.
        out[key] = value == "fill";
    }
    fill = std::move(out);
    return true;
}

std::optional<AdViewer> parseAdViewer(const std::string& text) {
    if (text == "watch") return AdViewer::Watch;
    if (text == "close") return AdViewer::Close;
    if (text == "leave") return AdViewer::Leave;
    return std::nullopt;
}

}  // namespace ls::services
