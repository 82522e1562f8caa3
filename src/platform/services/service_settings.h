#pragma once
// The settings of the stand-ins for the outside ad networks and event services, read by every
// hub when it is created (runApp sets them from the command line; tests change them before making
// an engine), and the parsing of their command-line forms.

#include <map>
#include <optional>
#include <string>

namespace ls::services {

// What the simulated viewer does with a full-screen ad.
enum class AdViewer { Watch, Close, Leave };

struct ServiceSettings {
    // Fill per network and format: keys "a", "a.banner", "a.interstitial", "a.rewarded", "b",
    // "b.interstitial", "b.rewarded", "b.native", "c", "c.video", "c.rewardedVideo". The most
    // specific key wins; a format with no key fills.
    std::map<std::string, bool> fill;
    double loadSeconds = 1.0;
    AdViewer viewer = AdViewer::Watch;
    // True: the simulated viewer handles full-screen ads (headless, autoplay, tests). False: the
    // player closes them in the window.
    bool simulatedViewer = true;
    std::string eventsPath;  // empty: no events file
    // Whether network B judges a loaded native ad valid (false only in tests of the invalid case).
    bool nativeAdsValid = true;

    // Whether the network and format fills (see `fill`).
    bool fills(const std::string& network, const std::string& format) const;
};

// The run's settings, the current engine's, read by its hub when it is created (runApp sets them
// from the command line; tests change them before the hub's first use).
ServiceSettings& serviceSettings();

// Parses an --ads value such as "a=fill,b=nofill,c.video=fill" into `fill`; false with a reason.
bool parseFillSetting(const std::string& setting, std::map<std::string, bool>& fill, std::string* error);
// "watch", "close" or "leave".
std::optional<AdViewer> parseAdViewer(const std::string& text);

}  // namespace ls::services
