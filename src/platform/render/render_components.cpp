// The render components' own side: registering with the render system, the mesh renderer's
// materials and bounds, the camera's matrices. How a frame is built is renderer.cpp's.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/game_object.h"
#include "platform/render/renderer.h"
#include "platform/render/screen.h"

namespace ls {

// --- components' registration ---

void MeshRenderer::setSharedMaterial(MaterialPtr material) {
    shared_ = std::move(material);
    own_.reset();
}

void MeshRenderer::setMesh(MeshPtr mesh) {
    mesh_ = std::move(mesh);
    if (renderSlot_ >= 0) engine().system<RenderSystem>().meshSwapped(this);
}

const MaterialPtr& MeshRenderer::material() {
    if (!own_ && shared_) own_ = shared_->clone();
    return activeMaterial();
}

Vec4 MeshRenderer::worldBoundingSphere() const {
    if (!mesh_) return Vec4(0);
    const Mat4 m = gameObject()->transform().localToWorldMatrix();
    const Vec3 lo = mesh_->boundsMin(), hi = mesh_->boundsMax();
    const Vec3 centre = Vec3(m * Vec4((lo + hi) * 0.5f, 1));
    const float scale = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
    return Vec4(centre, glm::length(hi - lo) * 0.5f * scale);
}

void MeshRenderer::onEnable() {
    engine().system<RenderSystem>().add(this);
}
void MeshRenderer::onDisable() {
    engine().system<RenderSystem>().remove(this);
}
void Camera::onEnable() {
    engine().system<RenderSystem>().add(this);
}
void Camera::onDisable() {
    engine().system<RenderSystem>().remove(this);
}
void Light::onEnable() {
    engine().system<RenderSystem>().add(this);
}
void Light::onDisable() {
    engine().system<RenderSystem>().remove(this);
}
void ParticleEffect::onEnable() {
    engine().system<RenderSystem>().add(this);
}
void ParticleEffect::onDisable() {
    engine().system<RenderSystem>().remove(this);
}

// --- the camera ---

Camera* Camera::main(const Engine& engine) {
    auto* rs = engine.findSystem<RenderSystem>();
    if (!rs) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : rs->cameras())
        if (!best || c->depth > best->depth) best = c;
    return best;
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = gameObject()->transform();
    const Vec3 eye = t.position();
    // Transforms are left-handed (facing +z, +x is on the right); glm's look-at is right-handed
    // and would put world -x on screen-right. Flipping view x keeps the rest of the GL pipeline
    // (forward is view -z, the projection, depth) as it is.
    return glm::scale(Mat4(1), Vec3(-1, 1, 1)) * glm::lookAt(eye, eye + t.forward(), t.up());
}

Mat4 Camera::projectionMatrix(float aspect) const {
    const float nearZ = std::max(1e-4f, nearClip);
    return glm::perspective(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)), std::max(1e-4f, aspect),
                            nearZ, std::max(nearZ * 1.001f, farClip));
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    const Vec2 size = screenSize(engine());
    const Vec4 clip = projectionMatrix(size.x / size.y) * viewMatrix() * Vec4(world, 1);
    const float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
    const Vec2 ndc(clip.x / w, clip.y / w);
    return {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y, clip.w};
}

Ray Camera::screenPointToRay(Vec2 pixel) const {
    const Vec2 size = screenSize(engine());
    const Mat4 inv = glm::inverse(projectionMatrix(size.x / size.y) * viewMatrix());
    const Vec2 ndc(pixel.x / size.x * 2 - 1, 1 - pixel.y / size.y * 2);
    Vec4 a = inv * Vec4(ndc, -1, 1), b = inv * Vec4(ndc, 1, 1);
    a /= a.w;
    b /= b.w;
    return {Vec3(a), glm::normalize(Vec3(b - a))};
}

}  // namespace ls
