#pragma once
// Assets shared by the scenes, made in code on first use and kept for the whole run: materials and
// textures outlive scenes (the menu's character choice changes the player's shared material, which
// the arena's player then wears).

#include <memory>
#include <string>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace lodestone::assets {

// The characters' skins, in carousel order.
int characterCount();
ls::TexturePtr characterTexture(int index);
std::string characterName(int index);

// The material the player's magnet wears in the arena; the character selection sets its texture.
std::shared_ptr<ls::Material> playerMaterial();

// The magnet mesh every magnet uses.
ls::MeshPtr magnetMesh();

}  // namespace lodestone::assets
