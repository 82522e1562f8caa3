#pragma once
// The presenter that puts the stand-ins' ads over the game: full-screen ads one at a time (drawn
// in a window, watched by a simulated viewer headless or under autoplay) and banner strips. It
// draws with the UI toolkit's labels and images, over every canvas.
//
// Ad time is real time (the engine's unscaled clock), so an ad closes while the game's time scale
// is 0.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/ui_draw_list.h"
#include "platform/services/service_settings.h"

namespace ls {
class Engine;
}

namespace ls::services {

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

// Where a banner sits, numbered as network A numbers its anchors; a number outside them sits at the
// bottom.
enum class BannerAnchor { Top = 0, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// A banner strip to draw.
struct AdBanner {
    std::string label;
    Vec2 sizeDp{320, 50};  // width 0: the screen's width
    BannerAnchor anchor = BannerAnchor::Bottom;
    bool visible = false;
};

class AdPresenter {
public:
    static constexpr double kInterstitialViewSeconds = 2.0;  // the simulated viewer's look
    static constexpr double kRewardedCountdown = 5.0;
    static constexpr double kEarlyCloseSeconds = 0.5;  // the simulated viewer's "close" and "leave"

    AdPresenter(Engine& engine, const ServiceSettings& settings);
    ~AdPresenter();
    AdPresenter(const AdPresenter&) = delete;
    AdPresenter& operator=(const AdPresenter&) = delete;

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

    // A banner to draw; the handle keeps it listed while it lives.
    std::shared_ptr<AdBanner> addBanner();
    // The banner's rectangle in screen pixels for a screen of `size` (dp from its shorter side).
    static void bannerRect(const AdBanner& banner, Vec2 size, Vec2& min, Vec2& max);

    // The viewer's (or the player's) part and the countdown, once a frame in the events phase.
    void update();
    // Holds the input while an ad is up and lets it go after.
    void holdInput() const;

private:
    struct Showing {
        FullScreenAd ad;
        double shownAt = 0;
        bool countedDown = false;
    };
    double now() const;
    void finishCurrent(bool left);
    void advanceViewer();
    void readPlayerInput();
    void ensureDrawing();
    void draw(UiDrawList& out);

    Engine& engine_;
    const ServiceSettings& settings_;
    std::optional<Showing> current_;
    std::vector<FullScreenAd> waiting_;
    std::vector<std::weak_ptr<AdBanner>> banners_;
    bool drawing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ls::services
