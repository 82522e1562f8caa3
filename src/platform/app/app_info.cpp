/*
 * Keeps the app's identity, device settings and counters, and hands web addresses to a browser.
 * Every accessor goes through state(), which looks the values up in the current engine, so they
 * need an engine to exist and a new one starts from the defaults. openUrl checks an address,
 * records it, and only then decides whether to launch anything.
 */
#include "platform/app/app_info.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "platform/app/browser.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

// POSIX leaves this declaration to the program; openUrl passes it on so that xdg-open inherits the
// environment.
extern char** environ;

namespace ls {

namespace {
struct State {
    std::string bundleId = LODESTONE_BUNDLE_ID;
    std::string feedHost;
    int vibrations = 0;
    int sleepTimeout = kSleepSystemSetting;
    bool openingEnabled = false;
    std::vector<std::string> opened;
    // Empty means the build decides, through NDEBUG; a value overrides it either way.
    std::optional<bool> debugBuild;
};
// The run's: the current engine's.
struct AppInfoState final : EngineSystem {
    explicit AppInfoState(Engine&) {}
    State state;
};
State& state() {
    return Engine::get().system<AppInfoState>().state;
}

bool safeUrl(std::string_view url) {
    const bool scheme = url.starts_with("http://") || url.starts_with("https://");
    // Control characters and spaces never belong in an address handed to another program.
    const bool clean = std::none_of(
        url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
    return scheme && clean && url.size() < 4096;
}
}  // namespace

const std::string& AppInfo::bundleIdentifier() {
    return state().bundleId;
}
void AppInfo::setBundleIdentifier(std::string id) {
    state().bundleId = std::move(id);
}

const std::string& AppInfo::feedHost() {
    return state().feedHost;
}
void AppInfo::setFeedHost(std::string host) {
    while (!host.empty() && host.back() == '/') host.pop_back();
    state().feedHost = std::move(host);
}

bool AppInfo::isDebugBuild() {
    if (state().debugBuild) return *state().debugBuild;
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

void AppInfo::setDebugBuild(std::optional<bool> debug) {
    state().debugBuild = debug;
}

void AppInfo::vibrate() {
    ++state().vibrations;
    // A phone's buzz goes with its sound: the sound switch (and a silent run) turn both off.
    if (kInBrowser && Audio::isOpen() && !Audio::muted()) vibrateDevice(40);
}
int AppInfo::vibrationCount() {
    return state().vibrations;
}
void AppInfo::setSleepTimeout(int value) {
    state().sleepTimeout = value;
}
int AppInfo::sleepTimeout() {
    return state().sleepTimeout;
}

bool AppInfo::openUrl(std::string_view url) {
    if (!safeUrl(url)) {
        Log::platform().error("Refused to open an address that is not a plain http or https address");
        return false;
    }
    // Recorded before the opening switch is read, so runs with opening off still list the address
    // and get true. Refused addresses never reach the list.
    state().opened.emplace_back(url);
    Log::platform().info("Opening " + std::string(url));
    if (!state().openingEnabled) return true;
    if constexpr (kInBrowser) {
        if (openInNewTab(std::string(url))) return true;
        Log::platform().error("The browser refused to open a new tab");
        return false;
    }
    // argv needs writable strings, hence the local copies. The address travels as one argument, so
    // characters such as & in it keep no special meaning.
    std::string arg(url);
    char prog[] = "xdg-open";
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid = 0;
    // Zero says that the process started, not that a page opened; the exit status is collected by
    // the waiter below and dropped.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        Log::platform().error("Could not start xdg-open to open an address");
        return false;
    }
    // xdg-open may outlive this call; a waiter of its own reaps it so no zombie is left behind,
    // without touching the process-wide SIGCHLD handling.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

void AppInfo::setOpeningEnabled(bool enabled) {
    state().openingEnabled = enabled;
}
const std::vector<std::string>& AppInfo::openedUrls() {
    return state().opened;
}

}  // namespace ls
