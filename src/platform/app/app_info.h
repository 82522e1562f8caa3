#pragma once
// What the game may ask about the device it runs on, and the few things it may ask the device to do.
// The settings and counts are the current engine's (engine.h: run state).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ls {

enum class RuntimePlatform { Android, IPhonePlayer, Other };

// Screen sleep settings: a number of seconds, or these.
inline constexpr int kSleepNeverSleep = -1;
inline constexpr int kSleepSystemSetting = -2;

class AppInfo {
public:
    static RuntimePlatform platform() { return RuntimePlatform::Other; }
    // The app's bundle identifier: a setting (--bundle-id), the build's LODESTONE_BUNDLE_ID by default.
    static const std::string& bundleIdentifier();
    static void setBundleIdentifier(std::string id);
    static bool isDebugBuild();
    // The promotion feed server, scheme and host ("http://127.0.0.1:40123"), to which the feed
    // paths are appended: a setting (--feed-host), by default the game's own bundled-feed server.
    // Empty while the feeds are off; a feed address is then a bare path and fails to download.
    static const std::string& feedHost();
    static void setFeedHost(std::string host);

    // Tests: answer as a debug (true) or release (false) build; nullopt goes back to the build's own.
    static void setDebugBuild(std::optional<bool> debug);

    // A short vibration, counted; in a page it buzzes the phone unless the sound is off.
    static void vibrate();
    static int vibrationCount();
    // The screen sleep time-out; the window keeps the screen saver off while it is kNeverSleep.
    static void setSleepTimeout(int value);
    static int sleepTimeout();

    // Opens an http or https address in the browser, started without a shell. Anything else is
    // refused with an error in the platform log; returns whether it was handed on. While opening is
    // off (tests, headless runs) addresses are only recorded.
    static bool openUrl(std::string_view url);
    static void setOpeningEnabled(bool enabled);
    static const std::vector<std::string>& openedUrls();
};

}  // namespace ls
