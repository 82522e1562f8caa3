#pragma once
// A perspective camera posed by its object: it looks along the object's forward (+z) axis.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace ls {

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};  // unit length
};

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    Color clearColor{0.19f, 0.3f, 0.47f, 1};
    // Among several live cameras the one with the highest depth draws.
    float depth = 0;

    // The camera that draws in `engine`: its live camera with the highest depth (the first of
    // equals), or null.
    static Camera* main(const Engine& engine);

    Mat4 viewMatrix() const;
    // Right-handed projection for `aspect` (width / height), OpenGL depth range.
    Mat4 projectionMatrix(float aspect) const;
    // World point to screen pixels (origin top left) for the current screen size; z is the
    // distance in front of the camera (negative behind it).
    Vec3 worldToScreenPoint(Vec3 world) const;
    // The ray from the camera through a screen pixel (origin top left).
    Ray screenPointToRay(Vec2 pixel) const;

    void onEnable() override;
    void onDisable() override;
    std::string_view typeName() const override { return "Camera"; }

private:
    friend class RenderSystem;
    int renderSlot_ = -1;  // place in the render system's list, -1 when not registered
};

}  // namespace ls
