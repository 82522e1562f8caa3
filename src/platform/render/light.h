#pragma once
// Lights for the forward renderer: one directional light (the sun, shining along its object's
// forward axis) and ambient light added everywhere.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace ls {

enum class LightType { Directional, Ambient };

class Light : public Component {
public:
    explicit Light(LightType type = LightType::Directional, Color color = Color::white(), float intensity = 1)
        : type(type), color(color), intensity(intensity) {}

    LightType type;
    Color color;
    float intensity;

    void onEnable() override;
    void onDisable() override;
    std::string_view typeName() const override { return "Light"; }

private:
    friend class RenderSystem;
    int renderSlot_ = -1;  // place in the render system's list, -1 when not registered
};

}  // namespace ls
