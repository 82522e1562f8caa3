/*
 * Watches the player's running totals each frame and starts an effect when one rises. Each
 * component keeps the total it last saw, with -1 meaning none yet, so the first frame only sets
 * the baseline. The camera shake runs in lateUpdate and also starts when the player's object goes
 * inactive.
 */
#include "presentation/arena_juice.h"

#include <algorithm>
#include <string>

#include "match/game_play_gui.h"
#include "match/player_controller.h"
#include "platform/ui/text.h"

namespace lodestone {

void PickupSparks::update() {
    if (!engine().visuals()) return;  // only drawn
    auto* player = PlayerController::instance.get();
    if (!player) return;
    // New slots start with age -1, which marks a chip as idle.
    flying_.resize(sparks.size());
    const int points = static_cast<int>(player->totalPoints);
    if (points_ >= 0 && points > points_ && player->gameObject()->activeInHierarchy() && !sparks.empty()) {
        const ls::Vec3 from = player->transform().position() + ls::Vec3(0, 0.8f, 0);
        for (int i = 0; i < perPickup; ++i) {
            // Chips are taken in rotation across pickups, so when the pool runs short those thrown
            // longest ago are thrown again.
            const std::size_t k = next_++ % sparks.size();
            ls::GameObject* s = sparks[k].get();
            if (!s) continue;
            const float a = random_.range(0.0f, 6.2831853f);
            flying_[k] = {ls::Vec3(std::cos(a) * 4, random_.range(4.0f, 7.0f), std::sin(a) * 4), 0};
            s->transform().setPosition(from);
            s->setActive(true);
        }
    }
    points_ = points;
    const float dt = engine().deltaTime();
    for (std::size_t k = 0; k < sparks.size(); ++k) {
        Flying& f = flying_[k];
        ls::GameObject* s = sparks[k].get();
        if (f.age < 0 || !s) continue;
        f.age += dt;
        if (f.age >= seconds) {
            f.age = -1;
            s->setActive(false);
            continue;
        }
        f.velocity.y -= 18 * dt;
        s->transform().setPosition(s->transform().position() + f.velocity * dt);
        // Shrinks evenly to nothing: at 0.225 of 0.45 seconds a chip is half size.
        s->transform().setLocalScale(ls::Vec3(1 - f.age / seconds));
    }
}

void ComboCounter::update() {
    auto* player = PlayerController::instance.get();
    ls::Text* t = label.get();
    if (!player || !t) return;
    const int points = static_cast<int>(player->totalPoints);
    const double now = engine().time();
    if (points_ >= 0 && points > points_) {
        // With a window of 1.2, pickups at 10.0, 11.0 and 12.5 seconds count 1, 2 and then 1
        // again. A rise counts once however many points it brings.
        combo_ = now - lastAt_ <= window ? combo_ + 1 : 1;
        lastAt_ = now;
        if (combo_ >= 2) t->setText("COMBO x" + std::to_string(combo_));
    }
    points_ = points;
    if (now - lastAt_ > window) combo_ = 0;
    const bool show = combo_ >= 2 && !(GamePlayGUI::instance && GamePlayGUI::instance->matchEnded());
    if (t->gameObject()->activeSelf() != show) t->gameObject()->setActive(show);
}

void CaptureShake::lateUpdate() {
    if (!engine().visuals()) return;  // only moves what is drawn
    auto* player = PlayerController::instance.get();
    if (!player) return;
    const bool out = !player->gameObject()->activeSelf();
    const double now = engine().time();
    // Only the change to inactive starts a shake, so staying out does not restart it.
    if ((kills_ >= 0 && player->kills > kills_) || (out && !out_)) startedAt_ = now;
    kills_ = player->kills, out_ = out;
    const float age = static_cast<float>(now - startedAt_);
    if (age < 0 || age >= seconds) return;
    const float k = strength * (1 - age / seconds);
    // The offset is added and not taken back, so the camera must be placed anew each frame before
    // this runs, or the jolts would pile up. Halfway through 0.3 seconds at strength 0.4 it
    // reaches 0.2 sideways and 0.1 vertically.
    transform().setPosition(transform().position() + ls::Vec3(random_.range(-k, k),
                                                              random_.range(-k, k) * 0.5f,
                                                              random_.range(-k, k)));
}

}  // namespace lodestone
