#pragma once
// The arena's meshes and materials, made in code once per run and shared by every arena load.
// Metal objects share one material and buildings another (the see-through swap restores every one
// of them to that material), so their colours live in the meshes' vertex colours.

#include <vector>

#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"

namespace lodestone::arena_art {

struct Materials {
    ls::MaterialPtr metal, metalSeeThrough;
    ls::MaterialPtr building, buildingSeeThrough;
    ls::MaterialPtr road, pavement, grass, water, wall;
    ls::MaterialPtr opponent, field;
    ls::MaterialPtr plain;       // untextured, vertex colours only
    ls::MaterialPtr pickupRing;  // under metal the player can take now
    std::vector<ls::TexturePtr> awnings;
};
const Materials& materials();

// Metal kinds, each in a few colour variants.
enum class Kind { Can, Hydrant, Bench, Bike, Car, Van, Bus, Container, Crate };
ls::MeshPtr metalMesh(Kind kind, int variant);
int variants(Kind kind);
// A tower block of this footprint and height, tinted.
ls::MeshPtr buildingMesh(ls::Vec3 size, int tint);
ls::MeshPtr treeMesh();
ls::MeshPtr lampMesh();
// The city's edge along x over `length` metres: kerb, barrier wall and fence.
ls::MeshPtr cityEdgeMesh(float length);
ls::MeshPtr stallMesh();
ls::MeshPtr ferrisFrameMesh();
ls::MeshPtr ferrisWheelMesh();
ls::MeshPtr signMesh();
ls::MeshPtr ballMesh();

}  // namespace lodestone::arena_art
