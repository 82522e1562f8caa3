#pragma once
// A glowing halo with rings pulsing outward, drawn around its object as a camera-facing
// billboard with additive blending. startSize is the field's diameter in world
// units (times the object's largest world scale), startColor its tint (alpha scales the glow).

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace ls {

class ParticleEffect : public Component {
public:
    float startSize = 1;
    Color startColor{0.4f, 0.7f, 1.0f, 0.8f};
    // Rings per second moving outward.
    float simulationSpeed = 1;
    // Starts drawing on enable unless switched off.
    bool playOnAwake = true;

    void play() { playing_ = true; }
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }

    void awake() override { playing_ = playOnAwake; }
    void onEnable() override;
    void onDisable() override;
    std::string_view typeName() const override { return "ParticleEffect"; }

private:
    friend class RenderSystem;
    int renderSlot_ = -1;  // place in the render system's list, -1 when not registered
    bool playing_ = true;
};

}  // namespace ls
