#include "platform/services/service_hub.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/core/guarded.h"
#include "platform/core/log.h"
#include "platform/data/json_text.h"
#include "platform/input/input.h"
#include "platform/render/screen.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_system.h"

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

// Appends the quads of one line of text, left edge at x, baseline at y.
float drawText(UiDrawList& out, FontLibrary& fonts, std::string_view text, float x, float y, int px,
               bool bold, Color color, bool measureOnly = false) {
    float pen = x;
    for (char c : text) {
        const Glyph& g = fonts.glyph(static_cast<unsigned char>(c), px, bold);
        if (!measureOnly && g.page && g.size.x > 0) {
            UiQuad q;
            q.min = Vec2(pen + g.bearing.x, y - g.bearing.y);
            q.max = q.min + g.size;
            q.uvMin = g.uvMin;
            q.uvMax = g.uvMax;
            q.texture = g.page;
            q.color = color;
            out.quads.push_back(q);
        }
        pen += g.advance;
    }
    return pen - x;
}

void centredText(UiDrawList& out, FontLibrary& fonts, std::string_view text, float cx, float y, int px,
                 bool bold, Color color) {
    const float w = drawText(out, fonts, text, 0, 0, px, bold, color, true);
    drawText(out, fonts, text, cx - w * 0.5f, y, px, bold, color);
}

UiQuad rect(Vec2 min, Vec2 max, Color color) {
    UiQuad q;
    q.min = min;
    q.max = max;
    q.color = color;
    return q;
}

}  // namespace

ServiceSettings& serviceSettings() {
    static ServiceSettings s;
    return s;
}

bool parseFillSetting(const std::string& setting, std::map<std::string, bool>& fill, std::string* error) {
    std::map<std::string, bool> out;
    std::size_t at = 0;
    while (at <= setting.size()) {
        std::size_t comma = setting.find(',', at);
        if (comma == std::string::npos) comma = setting.size();
        const std::string item = trim(setting.substr(at, comma - at));
        at = comma + 1;
        if (item.empty()) continue;
        const auto eq = item.find('=');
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

ServiceHub::ServiceHub(Engine& engine) : engine_(engine), settings_(serviceSettings()) {
    if (!settings_.eventsPath.empty()) events_.open(settings_.eventsPath);
}

ServiceHub::~ServiceHub() {
    *alive_ = false;
    if (Input::grabbed()) Input::setGrabbed(false);
}

ServiceHub& ServiceHub::get() {
    return Engine::get().system<ServiceHub>();
}

bool ServiceHub::fills(const std::string& network, const std::string& format) const {
    if (auto it = settings_.fill.find(network + "." + format); it != settings_.fill.end()) return it->second;
    if (auto it = settings_.fill.find(network); it != settings_.fill.end()) return it->second;
    return true;
}

double ServiceHub::now() const {
    return engine_.realtimeSinceStartup();
}

void ServiceHub::record(std::string service, std::string name, std::string detail, bool event) {
    if (events_.isOpen()) {
        nlohmann::json line = {{"time", std::round(now() * 1000) / 1000},
                               {"service", service},
                               {event ? "event" : "call", name}};
        if (!detail.empty()) line["detail"] = detail;
        const std::string text = compactJson(line) + "\n";
        // A run that cannot keep its events ends, as one that cannot keep its reports does.
        if (!events_.writeLine(text)) engine_.quit();
    }
    calls_.push_back({now(), std::move(service), std::move(name), std::move(detail), event});
}

std::vector<std::string> ServiceHub::names(std::string_view service) const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.service == service) out.push_back(c.name);
    return out;
}

void ServiceHub::post(double delay, std::function<void()> fn) {
    // Never inside the call that posted: at the earliest in the next frame's events phase.
    queue_.push_back({now() + std::max(0.0, delay), ++seq_, std::move(fn)});
}

void ServiceHub::deliverDue() {
    const double t = now();
    // Only what was queued before this pass: a callback that posts more waits for the next frame.
    std::vector<Queued> due;
    std::erase_if(queue_, [&](Queued& q) {
        if (q.due > t + 1e-9) return false;
        due.push_back(std::move(q));
        return true;
    });
    std::sort(due.begin(), due.end(), [](const Queued& a, const Queued& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& q : due) guarded(nullptr, "an ad service callback", q.fn);
}

void ServiceHub::processEvents() {
    if (current_) {
        if (settings_.simulatedViewer)
            advanceViewer();
        else
            readPlayerInput();
    }
    if (current_ && !current_->countedDown && current_->ad.countdown > 0 &&
        now() - current_->shownAt + 1e-9 >= current_->ad.countdown) {
        current_->countedDown = true;
        if (current_->ad.completed) current_->ad.completed();
    }
    deliverDue();
    Input::setGrabbed(current_.has_value());
}

void ServiceHub::present(FullScreenAd ad) {
    if (current_) {
        waiting_.push_back(std::move(ad));
        return;
    }
    current_ = Showing{std::move(ad), now(), false};
    Input::setGrabbed(true);
    ensureDrawing();
}

double ServiceHub::countdownLeft() const {
    if (!current_ || current_->ad.countdown <= 0) return 0;
    return std::max(0.0, current_->ad.countdown - (now() - current_->shownAt));
}

bool ServiceHub::pressClose() {
    if (!current_) return false;
    finishCurrent(false);
    return true;
}

void ServiceHub::finishCurrent(bool left) {
    Showing done = std::move(*current_);
    current_.reset();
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

void ServiceHub::advanceViewer() {
    const double up = now() - current_->shownAt + 1e-9;
    switch (settings_.viewer) {
        case AdViewer::Watch: {
            // A real ad lets the viewer go once its countdown has run; an interstitial gets a look.
            const double wait =
                current_->ad.countdown > 0 ? current_->ad.countdown : kInterstitialViewSeconds;
            if (up < wait) break;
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
        case AdViewer::Leave:
            if (up >= kEarlyCloseSeconds) finishCurrent(true);
            break;
    }
}

void ServiceHub::closeButtonRect(Vec2 size, Vec2& min, Vec2& max) {
    const float side = std::max(36.0f, std::min(size.x, size.y) * 0.09f);
    const float margin = side * 0.4f;
    min = Vec2(size.x - margin - side, margin);
    max = min + Vec2(side);
}

void ServiceHub::readPlayerInput() {
    Vec2 min, max;
    closeButtonRect(screenSize(), min, max);
    for (const Touch& t : Input::rawTouches()) {
        if (t.phase != TouchPhase::Ended) continue;
        const Vec2 p = t.position;
        if (p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y) {
            finishCurrent(false);
            return;
        }
    }
}

std::shared_ptr<ServiceHub::Banner> ServiceHub::addBanner() {
    auto b = std::make_shared<Banner>();
    std::erase_if(banners_, [](const std::weak_ptr<Banner>& w) { return w.expired(); });
    banners_.push_back(b);
    ensureDrawing();
    return b;
}

void ServiceHub::bannerRect(const Banner& banner, Vec2 size, Vec2& min, Vec2& max) {
    // A phone held in landscape is about 400 dp tall.
    const float dp = size.y / 400.0f;
    const Vec2 s(banner.sizeDp.x > 0 ? banner.sizeDp.x * dp : size.x, banner.sizeDp.y * dp);
    float x = (size.x - s.x) * 0.5f, y = size.y - s.y;
    switch (banner.anchor) {
        case 0:
            y = 0;
            break;
        case 2:
            x = 0;
            y = 0;
            break;
        case 3:
            x = size.x - s.x;
            y = 0;
            break;
        case 4:
            x = 0;
            break;
        case 5:
            x = size.x - s.x;
            break;
        case 6:
            y = (size.y - s.y) * 0.5f;
            break;
        default:
            break;
    }
    min = Vec2(x, y);
    max = min + s;
}

void ServiceHub::ensureDrawing() {
    if (drawing_ || engine_.headless()) return;
    drawing_ = true;
    // The UI's own source first, so the ads draw over every canvas.
    engine_.system<UiSystem>();
    std::weak_ptr<bool> alive = alive_;
    registerUiSource(engine_, [this, alive](UiDrawList& out) {
        if (auto a = alive.lock(); a && *a) drawOverlay(out);
    });
}

void ServiceHub::drawOverlay(UiDrawList& out) {
    const Vec2 size = screenSize();
    FontLibrary& fonts = engine_.system<UiSystem>().fonts();
    const float unit = std::min(size.x, size.y) / 720.0f;
    const auto px = [&](float p) { return std::max(8, static_cast<int>(std::lround(p * unit))); };

    for (auto& w : banners_) {
        auto b = w.lock();
        if (!b || !b->visible) continue;
        Vec2 min, max;
        bannerRect(*b, size, min, max);
        out.quads.push_back(rect(min, max, Color(0.93f, 0.95f, 0.98f)));
        out.quads.push_back(rect(min, Vec2(max.x, min.y + 2 * unit), Color(0.35f, 0.45f, 0.65f)));
        const float h = max.y - min.y;
        const int textPx = std::max(8, static_cast<int>(h * 0.36f));
        centredText(out, fonts, b->label, (min.x + max.x) * 0.5f, min.y + h * 0.5f + textPx * 0.36f, textPx,
                    true, Color(0.15f, 0.2f, 0.3f));
    }

    if (!current_) return;
    const FullScreenAd& ad = current_->ad;
    out.quads.push_back(rect(Vec2(0), size, Color(0.05f, 0.06f, 0.10f)));
    const Vec2 c = size * 0.5f;
    const Vec2 card(std::min(size.x * 0.8f, 900 * unit), 420 * unit);
    out.quads.push_back(rect(c - card * 0.5f, c + card * 0.5f, Color(0.92f, 0.93f, 0.96f)));
    out.quads.push_back(rect(c - card * 0.5f, Vec2(c.x + card.x * 0.5f, c.y - card.y * 0.5f + 70 * unit),
                             Color(0.98f, 0.76f, 0.18f)));
    const Color ink(0.10f, 0.12f, 0.20f);
    centredText(out, fonts, "Test ad", c.x, c.y - card.y * 0.5f + 50 * unit, px(40), true, ink);
    centredText(out, fonts, ad.network, c.x, c.y - 40 * unit, px(56), true, ink);
    centredText(out, fonts, ad.format, c.x, c.y + 40 * unit, px(44), false, ink);
    std::string foot = "No advertiser: a stand-in for testing";
    if (ad.countdown > 0) {
        const double left = countdownLeft();
        foot = left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left - 1e-6))) + " s"
                        : "Reward earned: close the ad";
    }
    centredText(out, fonts, foot, c.x, c.y + 140 * unit, px(30), false, Color(0.30f, 0.34f, 0.45f));

    Vec2 bmin, bmax;
    closeButtonRect(size, bmin, bmax);
    out.quads.push_back(rect(bmin, bmax, Color(0.85f, 0.2f, 0.2f)));
    const float side = bmax.x - bmin.x;
    centredText(out, fonts, "X", (bmin.x + bmax.x) * 0.5f, bmin.y + side * 0.72f,
                std::max(8, static_cast<int>(side * 0.6f)), true, Color::white());
}

}  // namespace ls::services
