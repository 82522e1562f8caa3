#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/game_object.h"
#include "platform/render/screen.h"

namespace ls {

namespace {

// The frustum planes of `viewProj` (Gribb-Hartmann extraction), made once a frame.
struct Frustum {
    explicit Frustum(const Mat4& vp) {
        const Vec4 row0(vp[0][0], vp[1][0], vp[2][0], vp[3][0]);
        const Vec4 row1(vp[0][1], vp[1][1], vp[2][1], vp[3][1]);
        const Vec4 row2(vp[0][2], vp[1][2], vp[2][2], vp[3][2]);
        const Vec4 row3(vp[0][3], vp[1][3], vp[2][3], vp[3][3]);
        const Vec4 all[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
        for (const Vec4& p : all) {
            const float len = glm::length(Vec3(p));
            if (len > 0) planes[count++] = {p, len};
        }
    }
    // A sphere against the planes.
    bool sees(Vec3 c, float r) const {
        for (int i = 0; i < count; ++i)
            if ((glm::dot(Vec3(planes[i].p), c) + planes[i].p.w) / planes[i].len < -r) return false;
        return true;
    }
    struct Plane {
        Vec4 p;
        float len;
    };
    Plane planes[6];
    int count = 0;
};

Vec3 rgb(Color c, float k = 1) {
    return Vec3(c.r, c.g, c.b) * k;
}

}  // namespace

// --- components' registration ---

void MeshRenderer::setSharedMaterial(MaterialPtr material) {
    shared_ = std::move(material);
    own_.reset();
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

// --- the system ---

void RenderSystem::setScreenSize(int width, int height) {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void RenderSystem::addUiSource(std::function<void(UiDrawList&)> source) {
    if (source) uiSources_.push_back(std::move(source));
}

void RenderSystem::buildMeshes(const Mat4& viewProj) {
    const Frustum frustum(viewProj);
    opaqueItems_.clear();
    transparentItems_.clear();
    const Mat4& view = queue_.view;
    for (MeshRenderer* r : renderers_.list()) {
        const MaterialPtr& mat = r->activeMaterial();
        const Mesh* mesh = r->mesh().get();
        if (!r->visible || !mat || !mesh || mesh->indices().empty()) continue;
        const Transform& t = r->gameObject()->transform();
        if (const std::uint64_t v = t.worldVersion(); v != r->poseVersion_) {
            r->poseVersion_ = v;
            r->model_ = t.localToWorldMatrix();
            const Mat4& m = r->model_;
            r->scale_ = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
            r->normal_ = glm::inverseTranspose(glm::mat3(m));
            r->sphereMesh_ = nullptr;
        }
        if (r->sphereMesh_ != mesh || r->sphereVersion_ != mesh->version()) {
            r->sphereMesh_ = mesh;
            r->sphereVersion_ = mesh->version();
            const Vec3 lo = mesh->boundsMin(), hi = mesh->boundsMax();
            r->centre_ = Vec3(r->model_ * Vec4((lo + hi) * 0.5f, 1));
            r->radius_ = glm::length(hi - lo) * 0.5f * r->scale_;
        }
        const Mat4& model = r->model_;
        const Vec3 centre = r->centre_;
        const float radius = r->radius_;

        if (r->castsBlobShadow) {
            const float height = std::max(0.0f, centre.y - radius * 0.5f - shadowGroundHeight);
            const float spread = std::max(radius * 0.8f, 0.05f);
            const float alpha = std::clamp(1 - height / (spread * 6), 0.0f, 1.0f);
            if (alpha > 0 && frustum.sees(Vec3(centre.x, shadowGroundHeight, centre.z), spread))
                queue_.shadows.push_back(
                    {Vec3(centre.x, shadowGroundHeight, centre.z), spread, alpha * 0.55f});
        }
        if (!frustum.sees(centre, radius)) {
            ++queue_.culled;
            continue;
        }
        SortItem item;
        item.instance.model = model;
        const glm::mat3& nm = r->normal_;
        item.instance.normal0 = Vec4(nm[0], 0);
        item.instance.normal1 = Vec4(nm[1], 0);
        item.instance.normal2 = Vec4(nm[2], 0);
        item.instance.color = mat->color.vec4();
        item.instance.uvScaleOffset = Vec4(mat->textureScale, mat->textureOffset);
        item.mesh = mesh;
        item.texture = mat->mainTexture.get();
        item.unlit = mat->unlit;
        item.keyA = reinterpret_cast<std::uintptr_t>(mesh);
        item.keyB = (reinterpret_cast<std::uintptr_t>(item.texture) << 1) | (item.unlit ? 1u : 0u);
        item.depth = -(view * Vec4(centre, 1)).z;
        auto& items = mat->transparent ? transparentItems_ : opaqueItems_;
        item.order = static_cast<std::uint32_t>(items.size());
        items.push_back(item);
    }

    auto emit = [&](std::vector<SortItem>& items, std::vector<MeshBatch>& batches) {
        for (const SortItem& it : items) {
            MeshBatch* last = batches.empty() ? nullptr : &batches.back();
            if (!last || last->mesh != it.mesh || last->texture != it.texture || last->unlit != it.unlit)
                batches.push_back(
                    {it.mesh, it.texture, it.unlit, static_cast<std::uint32_t>(queue_.instances.size()), 0});
            queue_.instances.push_back(it.instance);
            ++batches.back().count;
        }
    };
    // Front to back within a group helps early depth rejection.
    std::sort(opaqueItems_.begin(), opaqueItems_.end(), [](const SortItem& a, const SortItem& b) {
        if (a.keyA != b.keyA) return a.keyA < b.keyA;
        if (a.keyB != b.keyB) return a.keyB < b.keyB;
        return a.depth < b.depth;
    });
    std::sort(transparentItems_.begin(), transparentItems_.end(), [](const SortItem& a, const SortItem& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });
    emit(opaqueItems_, queue_.opaque);
    emit(transparentItems_, queue_.transparent);
}

const FrameQueue& RenderSystem::prepareFrame() {
    queue_.instances.clear();
    queue_.opaque.clear();
    queue_.transparent.clear();
    queue_.shadows.clear();
    queue_.fields.clear();
    queue_.ui.clear();
    queue_.culled = 0;

    // Lights: the first directional light is the sun; ambient lights add up.
    queue_.lightColor = Vec3(0);
    queue_.lightDirection = glm::normalize(Vec3(-0.3f, -1, 0.4f));
    Vec3 ambient(0);
    bool anyAmbient = false, anySun = false;
    for (Light* l : lights_.list()) {
        if (l->type == LightType::Ambient) {
            ambient += rgb(l->color, l->intensity);
            anyAmbient = true;
        } else if (!anySun) {
            queue_.lightColor = rgb(l->color, l->intensity);
            queue_.lightDirection = glm::normalize(l->gameObject()->transform().forward());
            anySun = true;
        }
    }
    queue_.ambient = anyAmbient ? ambient : rgb(defaultAmbient);

    Camera* cam = nullptr;
    for (Camera* c : cameras_.list())
        if (!cam || c->depth > cam->depth) cam = c;
    queue_.hasCamera = cam != nullptr;
    if (cam) {
        queue_.clearColor = cam->clearColor;
        queue_.view = cam->viewMatrix();
        queue_.projection = cam->projectionMatrix(static_cast<float>(width_) / static_cast<float>(height_));
        queue_.cameraPosition = cam->gameObject()->transform().position();
        buildMeshes(queue_.projection * queue_.view);
        const float t = static_cast<float>(engine_.time());
        for (ParticleEffect* p : effects_.list()) {
            if (!p->isPlaying() || p->startSize <= 0 || p->startColor.a <= 0) continue;
            const Transform& tr = p->gameObject()->transform();
            const Vec3 s = tr.lossyScale();
            const float size = p->startSize * std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
            queue_.fields.push_back({tr.position(), size, p->startColor.vec4(), t * p->simulationSpeed});
        }
    }
    for (auto& source : uiSources_) source(queue_.ui);
    if (fixedUi_)
        queue_.ui.quads.insert(queue_.ui.quads.end(), fixedUi_->quads.begin(), fixedUi_->quads.end());
    return queue_;
}

}  // namespace ls
