#pragma once
// Materials: how a mesh looks. Shared assets that outlive scenes (hold them by shared_ptr); a
// renderer's material() makes a private copy so one object can change colour alone.

#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace ls {

class Material {
public:
    explicit Material(std::string name = {}, Color color = Color::white(), TexturePtr mainTexture = nullptr);

    static std::shared_ptr<Material> create(std::string name, Color color = Color::white(),
                                            TexturePtr mainTexture = nullptr);
    // A new material with the same values, named "<name> (Instance)".
    std::shared_ptr<Material> clone() const;

    std::string name;
    Color color = Color::white();
    TexturePtr mainTexture;
    Vec2 textureScale{1, 1};
    Vec2 textureOffset{0, 0};
    // Drawn after the opaque pass, back to front, with alpha blending and no depth writes.
    bool transparent = false;
    // Ignores the lights (signs, glowing things).
    bool unlit = false;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace ls
