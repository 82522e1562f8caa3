#pragma once
// The common machinery of the stand-ins for the outside ad networks and event services: their
// settings, the record of every call and event, the queue that delivers callbacks on the main
// thread in the frame's platform-events phase, and the presenter that puts a full-screen ad over
// the game (drawn in a window, watched by a simulated viewer headless or under autoplay).
//
// Ad time is real time (the engine's unscaled clock), so an ad loads and closes while the game's
// time scale is 0. Nothing here ever calls back from inside the call that caused it.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/ui_draw_list.h"
#include "platform/services/events_file.h"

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
};

// The run's settings, the current engine's, read by its hub when it is created (runApp sets them
// from the command line; tests change them before the hub's first use).
ServiceSettings& serviceSettings();

// Parses an --ads value such as "a=fill,b=nofill,c.video=fill" into `fill`; false with a reason.
bool parseFillSetting(const std::string& setting, std::map<std::string, bool>& fill, std::string* error);
// "watch", "close" or "leave".
std::optional<AdViewer> parseAdViewer(const std::string& text);

// One entry of the record: a call the game made, or an event a service raised to the game. Pure
// queries (is it loaded, is it ready) are not recorded: the game polls them every frame.
struct ServiceCall {
    double time = 0;      // real seconds since the engine started
    std::string service;  // "network-a", "network-b", "network-c", "analytics", "app-events",
                          // "event-report", "crash-report", "game"
    std::string name;     // "interstitial.load", "interstitial.closed", ...
    std::string detail;   // arguments, or the event's data
    bool event = false;   // raised by the service rather than called by the game
};

// A full-screen ad handed to the presenter.
struct FullScreenAd {
    std::string network;  // "Network A"
    std::string format;   // "Interstitial", "Rewarded video", "Video"
    // Seconds before the ad counts as watched; 0 for ads that can be closed at once.
    double countdown = 0;
    std::function<void()> completed;           // the countdown ran out while the ad was up
    std::function<void(bool watched)> closed;  // the viewer closed it (watched: after the countdown)
    std::function<void()> left;                // the viewer left the app from the ad
};

class ServiceHub : public EngineSystem {
public:
    static constexpr double kInterstitialViewSeconds = 2.0;  // the simulated viewer's look
    static constexpr double kRewardedCountdown = 5.0;
    static constexpr double kEarlyCloseSeconds = 0.5;  // the simulated viewer's "close" and "leave"

    explicit ServiceHub(Engine& engine);
    ~ServiceHub() override;

    // The hub of the current engine (created on first use).
    static ServiceHub& get();

    const ServiceSettings& settings() const { return settings_; }
    ServiceSettings& settings() { return settings_; }
    // Whether the network and format fills (see ServiceSettings::fill).
    bool fills(const std::string& network, const std::string& format) const;
    double now() const;

    // --- record ---
    void record(std::string service, std::string name, std::string detail = {}, bool event = false);
    const std::vector<ServiceCall>& calls() const { return calls_; }
    // Names of the entries of one service, in order ("interstitial.load", ...).
    std::vector<std::string> names(std::string_view service) const;
    void clearRecord() { calls_.clear(); }

    // --- delivery ---
    // Runs `fn` in the platform-events phase of the first frame at or after `delay` real seconds
    // from now (never before the next frame).
    void post(double delay, std::function<void()> fn);
    // Runs everything that is due now (tests that do not step frames).
    void deliverDue();
    std::size_t pending() const { return queue_.size(); }

    // --- full-screen ads ---
    // Puts the ad up (after the one showing, if any); its opening is immediate.
    void present(FullScreenAd ad);
    bool showing() const { return current_.has_value(); }
    const FullScreenAd* currentAd() const { return current_ ? &current_->ad : nullptr; }
    // Seconds left of the current ad's countdown (0 when none).
    double countdownLeft() const;
    // The player's close button on the current ad; false when none is up.
    bool pressClose();
    // The close button's rectangle in screen pixels for a screen of `size`.
    static void closeButtonRect(Vec2 size, Vec2& min, Vec2& max);

    // --- the banner strip (network A) ---
    struct Banner {
        std::string label;
        Vec2 sizeDp{320, 50};  // width 0: the screen's width
        int anchor = 1;        // top 0, bottom 1, top-left 2, top-right 3, bottom-left 4,
                               // bottom-right 5, centre 6
        bool visible = false;
    };
    // A banner to draw; the handle keeps it listed while it lives.
    std::shared_ptr<Banner> addBanner();
    // The banner's rectangle in screen pixels for a screen of `size`.
    static void bannerRect(const Banner& banner, Vec2 size, Vec2& min, Vec2& max);

    // A per-engine object of a service (network A's shared rewarded video, network C's state),
    // made by `make` on first use.
    template <class T>
    std::shared_ptr<T> single(const std::string& key, std::function<std::shared_ptr<T>()> make) {
        auto& slot = singles_[key];
        if (!slot) slot = make();
        return std::static_pointer_cast<T>(slot);
    }

    void processEvents() override;

private:
    struct Queued {
        double due;
        std::uint64_t seq;
        std::function<void()> fn;
    };
    struct Showing {
        FullScreenAd ad;
        double shownAt = 0;
        bool countedDown = false;
    };
    void finishCurrent(bool left);
    void advanceViewer();
    void readPlayerInput();
    void ensureDrawing();
    void drawOverlay(UiDrawList& out);

    Engine& engine_;
    ServiceSettings settings_;
    std::vector<ServiceCall> calls_;
    std::vector<Queued> queue_;
    std::uint64_t seq_ = 0;
    std::optional<Showing> current_;
    std::vector<FullScreenAd> waiting_;
    std::vector<std::weak_ptr<Banner>> banners_;
    std::map<std::string, std::shared_ptr<void>> singles_;
    EventsFile events_;
    bool drawing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ls::services
