#pragma once
// Feedback that makes a pickup and a capture feel good: sparks thrown off the magnet at each
// pickup, a combo count for quick pickups, and a short camera shake on a capture either way. All
// of it only draws; nothing the match decides reads it.

#include <vector>

#include "platform/core/engine.h"
#include "platform/core/random.h"

namespace ls {
class Text;
}

namespace lodestone {

// A handful of bright chips that burst from the player's magnet at each pickup and fall away.
class PickupSparks : public ls::Component {
public:
    std::vector<ls::Ref<ls::GameObject>> sparks;  // inactive until thrown
    int perPickup = 6;
    float seconds = 0.45f;

    void update() override;
    std::string_view typeName() const override { return "PickupSparks"; }

private:
    struct Flying {
        ls::Vec3 velocity{0};
        float age = -1;
    };
    std::vector<Flying> flying_;
    std::size_t next_ = 0;
    int points_ = -1;
    ls::Random random_{7};
};

// "COMBO xN" while pickups follow each other within `window` seconds.
class ComboCounter : public ls::Component {
public:
    ls::Ref<ls::Text> label;
    float window = 1.2f;

    void update() override;
    std::string_view typeName() const override { return "ComboCounter"; }
    int combo() const { return combo_; }

private:
    int points_ = -1;
    int combo_ = 0;
    double lastAt_ = -100;
};

// On the camera, after the follow: a quick jolt when the player captures a magnet or is caught.
class CaptureShake : public ls::Component {
public:
    float seconds = 0.3f;
    float strength = 0.4f;  // metres at the start, dying away

    void lateUpdate() override;
    std::string_view typeName() const override { return "CaptureShake"; }

private:
    int kills_ = -1;
    bool out_ = false;
    double startedAt_ = -100;
    ls::Random random_{11};
};

}  // namespace lodestone
