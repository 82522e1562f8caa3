/*
 * Shows a rising, fading "+N" whenever the player's points go up, and swells the magnet's model
 * along with it. update() spots the gain and calls show(), which sets up one label from a fixed
 * pool; update() then moves and fades every live label until its time is over.
 */
#include "presentation/pickup_feedback.h"

#include <algorithm>
#include <string>

#include "match/player_controller.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace lodestone {

void PickupFeedback::update() {
    if (!engine().visuals()) {
        sleepUpdate();  // only draws: popups and the model's swell
        return;
    }
    auto* player = PlayerController::instance.get();
    if (player) {
        const int points = static_cast<int>(player->totalPoints);
        // A negative lastPoints_ means no total has been seen yet, so the first one only sets the
        // baseline.
        if (lastPoints_ >= 0 && points > lastPoints_) show(points - lastPoints_);
        lastPoints_ = points;
    }
    live_.resize(popups.size());
    placed_.resize(popups.size());
    // Unscaled time keeps a popup's life the same when the game's speed changes.
    const float dt = engine().unscaledDeltaTime();
    for (std::size_t i = 0; i < popups.size(); ++i) {
        ls::Text* t = popups[i].get();
        Live& l = live_[i];
        if (!t || l.age < 0) continue;
        l.age += dt;
        if (l.age >= seconds) {
            l.age = -1;
            t->gameObject()->setActive(false);
            continue;
        }
        const float k = l.age / seconds;
        if (auto* rt = placed_[i].on(t->gameObject())) rt->setAnchoredPosition(l.at + ls::Vec2(0, rise * k));
        ls::Color c = t->color();
        // Opaque for the first 60% of its life, then fading evenly: at k = 0.8 alpha is 1 - 0.2 /
        // 0.4 = 0.5.
        c.a = k < 0.6f ? 1 : 1 - (k - 0.6f) / 0.4f;
        t->setColor(c);
    }
}

void PickupFeedback::show(int points) {
    if (popups.empty()) return;
    auto* player = PlayerController::instance.get();
    const ls::Camera* cam = ls::Camera::main(engine());
    const ls::Canvas* canvas = getComponent<ls::Canvas>();
    if (!player || !cam || !canvas) return;
    live_.resize(popups.size());
    // Labels are used in rotation, so a burst longer than the pool restarts the oldest.
    const std::size_t i = next_++ % popups.size();
    ls::Text* t = popups[i].get();
    if (!t) return;
    // Where the pickup lands: just above the player's magnet.
    const ls::Vec3 s = cam->worldToScreenPoint(player->transform().position() + ls::Vec3(0, 2.5f, 0));
    const float scale = std::max(canvas->scaleFactor(), 1e-3f);
    const ls::Vec2 size = canvas->size();
    // A little sideways spread so quick pickups do not print over each other.
    const float side = static_cast<float>(static_cast<int>(i % 3) - 1) * 36;
    // Slots 0, 1, 2 and 3 are shifted by -36, 0, 36 and -36. Age 0 marks the popup live for
    // update().
    live_[i] = {ls::Vec2(s.x / scale + side, size.y - s.y / scale), 0};
    t->setText("+" + std::to_string(points));
    ls::Color c = t->color();
    c.a = 1;
    t->setColor(c);
    t->gameObject()->setActive(true);
    if (auto* rt = t->getComponent<ls::RectTransform>()) rt->setAnchoredPosition(live_[i].at);
    // The magnet answers with a quick swell of its model.
    if (ls::Transform* model = player->transform().find("Model")) {
        ls::GameObject& o = *model->gameObject();
        const ls::Vec3 rest(1.7f);
        // A swell still running is cancelled, or it would go on changing the scale against the new
        // one. The resting size is a constant, not read from the model, so quick pickups start
        // from 1.7 * 1.18, about 2, each time and do not grow it further.
        engine().tweens().cancel(o);
        o.transform().setLocalScale(rest * 1.18f);
        engine().tweens().scale(o, rest, 0.18f).setEase(ls::Ease::InOutSine);
    }
}

}  // namespace lodestone
