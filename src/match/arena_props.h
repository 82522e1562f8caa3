#pragma once
// Arena scenery: out-of-bounds volumes that put things back on the grid, spinning wheels, turning
// signs and props that each take one texture from a list.

#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/texture.h"

namespace ls {
class Collider;
class Material;
}  // namespace ls

namespace lodestone {

class RespawnOnTrigger final : public ls::Component {
public:
    void onTriggerEnter(ls::Collider& other) override;
    std::string_view typeName() const override { return "RespawnOnTrigger"; }
};

class WheelMover final : public ls::Component {
public:
    float turnSpeed = 10;  // degrees per frame
    bool X = false, Y = false, Z = false;
    float direction = 1;

    void start() override;
    void update() override;
    std::string_view typeName() const override { return "WheelMover"; }

private:
    bool turns_ = true;
};

class Rotate final : public ls::Component {
public:
    ls::Vec3 angle{0};

    void start() override;
    void update() override;
    std::string_view typeName() const override { return "Rotate"; }

private:
    ls::Quat aboutX_{1, 0, 0, 0}, aboutZ_{1, 0, 0, 0};
    ls::Vec2 tilt_{0};  // the x and z angles they were made from
    bool tilted_ = false;
    bool turns_ = true;
};

class RandomTexture final : public ls::Component {
public:
    std::shared_ptr<ls::Material> material;
    std::vector<ls::TexturePtr> textures;

    void start() override;
    std::string_view typeName() const override { return "RandomTexture"; }
};

}  // namespace lodestone
