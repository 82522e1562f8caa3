#pragma once
// Draws a mesh with a material, posed by its object's transform.

#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace ls {

class MeshRenderer : public Component {
public:
    MeshRenderer() = default;
    MeshRenderer(MeshPtr mesh, MaterialPtr material) : mesh_(std::move(mesh)), shared_(std::move(material)) {}

    const MeshPtr& mesh() const { return mesh_; }
    void setMesh(MeshPtr mesh);

    // The shared material (possibly worn by many renderers); null draws nothing.
    const MaterialPtr& sharedMaterial() const { return shared_; }
    // Wears `material` from now on; drops any private copy made by material().
    void setSharedMaterial(MaterialPtr material);
    // This renderer's own copy of its material, made on first call (and after each
    // setSharedMaterial); edits to it change this renderer only. Null if there is no material.
    const MaterialPtr& material();
    // The material drawn: the private copy if one was made, else the shared one.
    const MaterialPtr& activeMaterial() const { return own_ ? own_ : shared_; }

    // Draws a soft round shadow on the ground below (for things that move about).
    bool castsBlobShadow = false;
    // Skipped by the renderer while false; the component's other state stays.
    bool visible = true;

    // World-space bounding sphere of the mesh (centre, radius); radius 0 without a mesh.
    Vec4 worldBoundingSphere() const;

    void onEnable() override;
    void onDisable() override;
    std::string_view typeName() const override { return "MeshRenderer"; }

private:
    friend class RenderSystem;
    int renderSlot_ = -1;  // place in the render system's list, -1 when not registered
    // The world matrix and its normal matrix as of the transform's world version: most renderers
    // never move, and the chain up to the root costs more than the rest of the renderer's work.
    std::uint64_t poseVersion_ = ~std::uint64_t{0};
    Mat4 model_{1};
    glm::mat3 normal_{1};
    float scale_ = 1;
    // The world bounding sphere, as of that pose and the mesh's version.
    const Mesh* sphereMesh_ = nullptr;
    std::uint64_t sphereVersion_ = 0;
    Vec3 centre_{0};
    float radius_ = 0;
    // Culling: a renderer is either in the system's moving list or, once its pose has held for a
    // while, in a cell of its static grid (found by the view, not tested one by one).
    int movingSlot_ = -1;
    int cell_ = -1, stillSlot_ = -1;
    MeshRenderer *cellPrev_ = nullptr, *cellNext_ = nullptr;  // its cell's other renderers
    int stillFrames_ = 0;
    MeshPtr mesh_;
    MaterialPtr shared_;
    MaterialPtr own_;
};

}  // namespace ls
