/*
 * Shows full-screen test ads one at a time, queues those that arrive meanwhile, and draws banners
 * beneath them. update() drives the ad on screen: a simulated viewer or the player's touches may
 * end it, and its countdown may complete. Closing and leaving both end in finishCurrent(), which
 * reports the outcome and brings up the next ad in the queue. Input stays grabbed while an ad is
 * up. Drawing is hooked into the renderer at the first ad or banner, and not at all in a headless
 * run.
 */
#include "platform/services/ad_presenter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace ls::services {

namespace {

// A row of the card: a box as wide as `width` and two text heights tall, centred on `centre`.
Rect row(Vec2 centre, float width, int px) {
    const Vec2 half(width * 0.5f, static_cast<float>(px));
    return {centre - half, centre + half};
}

}  // namespace

AdPresenter::AdPresenter(Engine& engine, const ServiceSettings& settings)
    : engine_(engine), settings_(settings) {}

// The UI source registered by ensureDrawing stays with the renderer after this object is gone, so
// the shared flag is cleared to stop it from drawing through a dead pointer.
AdPresenter::~AdPresenter() {
    *alive_ = false;
    if (Input::grabbed()) Input::setGrabbed(false);
}

double AdPresenter::now() const {
    return engine_.realtimeSinceStartup();
}

void AdPresenter::update() {
    if (current_) {
        if (settings_.simulatedViewer)
            advanceViewer();
        else
            readPlayerInput();
    }
    // current_ is tested again because the step above may have ended the ad or put up the next
    // one. The 1e-9 absorbs rounding in the subtraction, so a 5 second countdown is not held back
    // a frame by 4.9999999999. countedDown keeps completed from being called twice.
    if (current_ && !current_->countedDown && current_->ad.countdown > 0 &&
        now() - current_->shownAt + 1e-9 >= current_->ad.countdown) {
        current_->countedDown = true;
        if (current_->ad.completed) current_->ad.completed();
    }
}

void AdPresenter::holdInput() const {
    Input::setGrabbed(current_.has_value());
}

void AdPresenter::present(FullScreenAd ad) {
    if (current_) {
        waiting_.push_back(std::move(ad));
        return;
    }
    // The clock starts when an ad reaches the screen, so time spent in the queue does not count
    // towards its countdown.
    current_ = Showing{std::move(ad), now(), false};
    Input::setGrabbed(true);
    ensureDrawing();
}

double AdPresenter::countdownLeft() const {
    if (!current_ || current_->ad.countdown <= 0) return 0;
    return std::max(0.0, current_->ad.countdown - (now() - current_->shownAt));
}

// Closes the ad however much of the countdown is left, and returns false when there was none to
// close.
bool AdPresenter::pressClose() {
    if (!current_) return false;
    finishCurrent(false);
    return true;
}

// Needs an ad in current_; callers check that first. The ad is moved out and current_ emptied
// before the callbacks run, so a callback that asks for countdownLeft() gets 0. Exactly one
// outcome is reported: left, or closed with whether the ad was watched.
void AdPresenter::finishCurrent(bool left) {
    Showing done = std::move(*current_);
    current_.reset();
    // An ad without a countdown counts as watched however soon it is closed; a 30 second one
    // closed after 5 does not.
    const bool watched = done.ad.countdown <= 0 || done.countedDown;
    if (left) {
        if (done.ad.left) done.ad.left();
    } else if (done.ad.closed) {
        done.ad.closed(watched);
    }
    if (!waiting_.empty()) {
        current_ = Showing{std::move(waiting_.front()), now(), false};
        waiting_.erase(waiting_.begin());
    }
    Input::setGrabbed(current_.has_value());
}

void AdPresenter::advanceViewer() {
    const double up = now() - current_->shownAt + 1e-9;
    switch (settings_.viewer) {
        case AdViewer::Watch: {
            // A real ad lets the viewer go once its countdown has run; an interstitial gets a look.
            const double wait =
                current_->ad.countdown > 0 ? current_->ad.countdown : kInterstitialViewSeconds;
            if (up < wait) break;
            // The countdown is completed here because finishCurrent removes the ad before update()
            // reaches its own check. This way completed comes before closed, and closed receives
            // true.
            if (current_->ad.countdown > 0 && !current_->countedDown) {
                current_->countedDown = true;
                if (current_->ad.completed) current_->ad.completed();
            }
            finishCurrent(false);
            break;
        }
        case AdViewer::Close:
            if (up >= kEarlyCloseSeconds) finishCurrent(false);
            break;
        // Same timing as Close, but the ad's left callback runs in place of closed.
        case AdViewer::Leave:
            if (up >= kEarlyCloseSeconds) finishCurrent(true);
            break;
    }
}

// Both draw() and readPlayerInput() take the button from here, so the touch area matches the
// picture. At 1280x720 the side is 64.8 and the margin 25.92, giving x from 1189.28 to 1254.08.
// The 36 pixel floor applies once the shorter side drops below 400.
void AdPresenter::closeButtonRect(Vec2 size, Vec2& min, Vec2& max) {
    const float side = std::max(36.0f, std::min(size.x, size.y) * 0.09f);
    const float margin = side * 0.4f;
    min = Vec2(size.x - margin - side, margin);
    max = min + Vec2(side);
}

void AdPresenter::readPlayerInput() {
    Vec2 min, max;
    closeButtonRect(screenSize(), min, max);
    for (const Touch& t : Input::rawTouches()) {
        if (t.phase != TouchPhase::Ended) continue;
        const Vec2 p = t.position;
        if (p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y) {
            finishCurrent(false);
            // Stop after one close: finishCurrent may have put up the next ad, which a second
            // touch ending in this frame must not dismiss, or left current_ empty.
            return;
        }
    }
}

std::shared_ptr<AdBanner> AdPresenter::addBanner() {
    auto b = std::make_shared<AdBanner>();
    // Only weak references are kept, so a banner leaves the screen when its last owner lets go;
    // dead entries are cleared out here.
    std::erase_if(banners_, [](const std::weak_ptr<AdBanner>& w) { return w.expired(); });
    banners_.push_back(b);
    ensureDrawing();
    return b;
}

void AdPresenter::bannerRect(const AdBanner& banner, Vec2 size, Vec2& min, Vec2& max) {
    // A phone is about 400 dp across its shorter side, whichever way it is held.
    const float dp = std::min(size.x, size.y) / 400.0f;
    // A width of zero or less means the full screen width. At 1280x720 one dp is 1.8 pixels, so a
    // 320x50 banner becomes 576x90 and sits at x = 352, y = 630 by default.
    const Vec2 s(banner.sizeDp.x > 0 ? banner.sizeDp.x * dp : size.x, banner.sizeDp.y * dp);
    float x = (size.x - s.x) * 0.5f, y = size.y - s.y;
    switch (banner.anchor) {
        case BannerAnchor::Top:
            y = 0;
            break;
        case BannerAnchor::TopLeft:
            x = 0;
            y = 0;
            break;
        case BannerAnchor::TopRight:
            x = size.x - s.x;
            y = 0;
            break;
        case BannerAnchor::BottomLeft:
            x = 0;
            break;
        case BannerAnchor::BottomRight:
            x = size.x - s.x;
            break;
        case BannerAnchor::Center:
            y = (size.y - s.y) * 0.5f;
            break;
        case BannerAnchor::Bottom:
        default:
            break;
    }
    min = Vec2(x, y);
    max = min + s;
}

void AdPresenter::ensureDrawing() {
    if (drawing_ || engine_.headless()) return;
    drawing_ = true;
    // The UI's own source first, so the ads draw over every canvas.
    engine_.system<UiSystem>();
    std::weak_ptr<bool> alive = alive_;
    // `this` is captured raw, so it may be used only after the flag proves the presenter still
    // exists.
    registerUiSource(engine_, [this, alive](UiDrawList& out) {
        if (auto a = alive.lock(); a && *a) draw(out);
    });
}

void AdPresenter::draw(UiDrawList& out) {
    const Vec2 size = screenSize();
    FontLibrary& fonts = engine_.system<UiSystem>().fonts();
    // Lengths are designed for a shorter side of 720 pixels and scale from there; text never goes
    // below 8 pixels.
    const float unit = std::min(size.x, size.y) / 720.0f;
    const auto px = [&](float p) { return std::max(8, static_cast<int>(std::lround(p * unit))); };
    const auto style = [](int pixels, bool bold, Color color) {
        return TextStyle{color, static_cast<float>(pixels), bold};
    };

    for (auto& w : banners_) {
        auto b = w.lock();
        if (!b || !b->visible) continue;
        Vec2 min, max;
        bannerRect(*b, size, min, max);
        out.quads.push_back(imageQuad({min, max}, Color(0.93f, 0.95f, 0.98f)));
        out.quads.push_back(imageQuad({min, Vec2(max.x, min.y + 2 * unit)}, Color(0.35f, 0.45f, 0.65f)));
        const int textPx = std::max(8, static_cast<int>((max.y - min.y) * 0.36f));
        drawLabel(out, fonts, b->label, {min, max}, style(textPx, true, Color(0.15f, 0.2f, 0.3f)));
    }

    // Quads are painted in list order, so the backdrop added next covers the banners above.
    if (!current_) return;
    const FullScreenAd& ad = current_->ad;
    out.quads.push_back(imageQuad({Vec2(0), size}, Color(0.05f, 0.06f, 0.10f)));
    const Vec2 c = size * 0.5f;
    const Vec2 card(std::min(size.x * 0.8f, 900 * unit), 420 * unit);
    const Rect band{c - card * 0.5f, Vec2(c.x + card.x * 0.5f, c.y - card.y * 0.5f + 70 * unit)};
    out.quads.push_back(imageQuad({c - card * 0.5f, c + card * 0.5f}, Color(0.92f, 0.93f, 0.96f)));
    out.quads.push_back(imageQuad(band, Color(0.98f, 0.76f, 0.18f)));
    const Color ink(0.10f, 0.12f, 0.20f);
    drawLabel(out, fonts, "Test ad", band, style(px(40), true, ink));
    drawLabel(out, fonts, ad.network, row(Vec2(c.x, c.y - 60 * unit), card.x, px(56)),
              style(px(56), true, ink));
    drawLabel(out, fonts, ad.format, row(Vec2(c.x, c.y + 25 * unit), card.x, px(44)),
              style(px(44), false, ink));
    std::string foot = "No advertiser: a stand-in for testing";
    if (ad.countdown > 0) {
        const double left = countdownLeft();
        // Rounding up shows 4.2 seconds left as 5, while the small subtraction keeps 5.0000001
        // from showing as 6.
        foot = left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left - 1e-6))) + " s"
                        : "Reward earned: close the ad";
    }
    drawLabel(out, fonts, foot, row(Vec2(c.x, c.y + 130 * unit), card.x, px(30)),
              style(px(30), false, Color(0.30f, 0.34f, 0.45f)));

    Vec2 bmin, bmax;
    closeButtonRect(size, bmin, bmax);
    out.quads.push_back(imageQuad({bmin, bmax}, Color(0.85f, 0.2f, 0.2f)));
    drawLabel(out, fonts, "X", {bmin, bmax},
              style(std::max(8, static_cast<int>((bmax.x - bmin.x) * 0.6f)), true, Color::white()));
}

}  // namespace ls::services
