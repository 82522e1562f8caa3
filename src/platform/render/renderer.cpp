#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/game_object.h"
#include "platform/render/screen.h"

namespace ls {

namespace {

// A renderer is still once its pose has held for this many frames.
constexpr int kStillFrames = 16;
// Side of a static cell on the ground plane, in metres.
constexpr float kCellSize = 16;
// Slack for whole-cell answers, far above float error, so a cell taken or skipped whole never
// disagrees with the test of one of its spheres.
constexpr float kCellMargin = 0.01f;

// Renderers larger than a cell get cells of their own so they do not widen a cell of small ones.
std::int64_t cellKey(Vec3 centre, float radius) {
    const auto axis = [](float v) {
        return static_cast<std::int64_t>(std::floor(std::clamp(v / kCellSize, -1e6f, 1e6f))) + (1 << 21);
    };
    return ((axis(centre.x) << 23 | axis(centre.z)) << 1) | (radius > kCellSize ? 1 : 0);
}

// The block of four by four cells holding the cell of `key` (large renderers' cells apart).
std::int64_t blockKey(std::int64_t key) {
    const std::int64_t cell = key >> 1, x = cell >> 23, z = cell & ((std::int64_t{1} << 23) - 1);
    return (((x >> 2) << 23 | (z >> 2)) << 1) | (key & 1);
}

Vec3 rgb(Color c, float k = 1) {
    return Vec3(c.r, c.g, c.b) * k;
}

}  // namespace

// The frustum planes of `viewProj` (Gribb-Hartmann extraction), made once a frame.
struct RenderSystem::Frustum {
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
    // A box against the planes: -1 wholly outside one, 1 wholly inside all, else 0.
    int classify(Vec3 lo, Vec3 hi) const {
        bool inside = true;
        for (int i = 0; i < count; ++i) {
            const Vec3 n(planes[i].p);
            const Vec3 far(n.x >= 0 ? hi.x : lo.x, n.y >= 0 ? hi.y : lo.y, n.z >= 0 ? hi.z : lo.z);
            const Vec3 near(n.x >= 0 ? lo.x : hi.x, n.y >= 0 ? lo.y : hi.y, n.z >= 0 ? lo.z : hi.z);
            if ((glm::dot(n, far) + planes[i].p.w) / planes[i].len < -kCellMargin) return -1;
            if ((glm::dot(n, near) + planes[i].p.w) / planes[i].len < kCellMargin) inside = false;
        }
        return inside ? 1 : 0;
    }
    struct Plane {
        Vec4 p;
        float len;
    };
    Plane planes[6];
    int count = 0;
};

// --- the system ---

void RenderSystem::setScreenSize(int width, int height) {
    // At least one pixel each way, so the aspect ratio in prepareFrame() does not divide by zero
    // when a window is minimised.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

void RenderSystem::addUiSource(std::function<void(UiDrawList&)> source) {
    // Calling an empty std::function throws, so empty ones are dropped here rather than tested
    // each frame.
    if (source) uiSources_.push_back(std::move(source));
}

void RenderSystem::add(MeshRenderer* r) {
    if (r->renderSlot_ >= 0) return;
    renderers_.add(r);
    // Every renderer may be moving, or still, at once: room for them all is made as the roster
    // grows, so settling and waking take none.
    if (const std::size_t n = renderers_.capacity(); moving_.capacity() < n) {
        moving_.reserve(n);
        still_.reserve(n);
        watched_.reserve(n);
        freeTags_.reserve(n);
    }
    addMoving(r);
}

void RenderSystem::remove(MeshRenderer* r) {
    dropMoving(r);
    dropStill(r);
    renderers_.remove(r);
}

void RenderSystem::setStaticCells(bool on) {
    staticCells_ = on;
    if (!on) unstillAll();
}

void RenderSystem::meshSwapped(MeshRenderer* r) {
    if (r->stillSlot_ < 0) return;
    dropStill(r);
    addMoving(r);
}

void RenderSystem::addMoving(MeshRenderer* r) {
    if (r->movingSlot_ >= 0 || r->stillSlot_ >= 0) return;
    r->movingSlot_ = static_cast<int>(moving_.size());
    r->stillFrames_ = 0;
    moving_.push_back(r);
}

void RenderSystem::dropMoving(MeshRenderer* r) {
    const int slot = r->movingSlot_;
    if (slot < 0 || static_cast<std::size_t>(slot) >= moving_.size() || moving_[slot] != r) return;
    moving_[slot] = moving_.back();
    moving_[slot]->movingSlot_ = slot;
    moving_.pop_back();
    r->movingSlot_ = -1;
}

void RenderSystem::makeStill(MeshRenderer* r) {
    const Vec3 c = r->centre_;
    const float radius = r->radius_;
    const std::int64_t key = cellKey(c, radius);
    auto at = std::lower_bound(cellIndex_.begin(), cellIndex_.end(), std::pair<std::int64_t, int>(key, -1));
    if (at == cellIndex_.end() || at->first != key) {
        at = cellIndex_.insert(at, {key, static_cast<int>(cells_.size())});
        const std::int64_t bk = blockKey(key);
        auto b =
            std::lower_bound(blockIndex_.begin(), blockIndex_.end(), std::pair<std::int64_t, int>(bk, -1));
        if (b == blockIndex_.end() || b->first != bk) {
            b = blockIndex_.insert(b, {bk, static_cast<int>(blocks_.size())});
            blocks_.emplace_back();
        }
        Block& block = blocks_[b->second];
        cells_.emplace_back();
        cells_.back().block = b->second;
        cells_.back().nextInBlock = block.firstCell;
        block.firstCell = static_cast<int>(cells_.size()) - 1;
    }
    Cell& cell = cells_[at->second];
    // Bound the sphere and the blob shadow it would cast, so a cell skipped whole hides both.
    const float spread = std::max(radius * 0.8f, 0.05f);
    const Vec3 ground(c.x, cellGround_, c.z);
    const Vec3 lo = glm::min(c - Vec3(radius), ground - Vec3(spread));
    const Vec3 hi = glm::max(c + Vec3(radius), ground + Vec3(spread));
    cell.lo = cell.count == 0 ? lo : glm::min(cell.lo, lo);
    cell.hi = cell.count == 0 ? hi : glm::max(cell.hi, hi);
    Block& block = blocks_[cell.block];
    block.lo = block.bounded ? glm::min(block.lo, lo) : lo;
    block.hi = block.bounded ? glm::max(block.hi, hi) : hi;
    block.bounded = true;
    r->cell_ = at->second;
    r->cellPrev_ = nullptr;
    r->cellNext_ = cell.first;
    if (cell.first) cell.first->cellPrev_ = r;
    cell.first = r;
    ++cell.count;
    r->stillSlot_ = static_cast<int>(still_.size());
    Transform& t = r->gameObject()->transform();
    std::uint32_t tag = kPolled;
    if (!t.watch(Transform::kRenderWatch)) {
        if (freeTags_.empty()) {
            freeTags_.push_back(static_cast<std::uint32_t>(watched_.size()));
            watched_.push_back(nullptr);
        }
        tag = freeTags_.back();
        freeTags_.pop_back();
        watched_[tag] = r;
        // The pose was read this frame, so its next change is reported.
        t.setWatch(&moved_, tag, Transform::kRenderWatch);
    } else {
        ++polled_;
    }
    still_.push_back({&t, r->poseVersion_, r, tag});
}

void RenderSystem::unwatch(const Still& s) {
    if (s.watch == kPolled) {
        --polled_;
        return;
    }
    if (s.transform->watch(Transform::kRenderWatch) == &moved_)
        s.transform->setWatch(nullptr, 0, Transform::kRenderWatch);
    watched_[s.watch] = nullptr;
    freeTags_.push_back(s.watch);
}

void RenderSystem::dropStill(MeshRenderer* r) {
    const int slot = r->stillSlot_;
    if (slot < 0 || static_cast<std::size_t>(slot) >= still_.size() || still_[slot].renderer != r) return;
    unwatch(still_[slot]);
    still_[slot] = still_.back();
    still_[slot].renderer->stillSlot_ = slot;
    still_.pop_back();
    Cell& cell = cells_[r->cell_];
    (r->cellPrev_ ? r->cellPrev_->cellNext_ : cell.first) = r->cellNext_;
    if (r->cellNext_) r->cellNext_->cellPrev_ = r->cellPrev_;
    --cell.count;
    r->cellPrev_ = r->cellNext_ = nullptr;
    r->stillSlot_ = r->cell_ = -1;
}

void RenderSystem::unstillAll() {
    for (const Still& s : still_) {
        unwatch(s);
        s.renderer->stillSlot_ = s.renderer->cell_ = -1;
        s.renderer->cellPrev_ = s.renderer->cellNext_ = nullptr;
        addMoving(s.renderer);
    }
    still_.clear();
    moved_.clear();
    cells_.clear();
    cellIndex_.clear();
    blocks_.clear();
    blockIndex_.clear();
}

bool RenderSystem::drawable(const MeshRenderer* r) {
    const Mesh* mesh = r->mesh().get();
    return r->visible && r->activeMaterial() && mesh && !mesh->indices().empty();
}

void RenderSystem::collect(MeshRenderer* r, const Frustum& frustum, bool tested) {
    const MaterialPtr& mat = r->activeMaterial();
    const Mesh* mesh = r->mesh().get();
    const Vec3 centre = r->centre_;
    const float radius = r->radius_;
    if (r->castsBlobShadow) {
        const float height = std::max(0.0f, centre.y - radius * 0.5f - shadowGroundHeight);
        const float spread = std::max(radius * 0.8f, 0.05f);
        const float alpha = std::clamp(1 - height / (spread * 6), 0.0f, 1.0f);
        if (alpha > 0 && frustum.sees(Vec3(centre.x, shadowGroundHeight, centre.z), spread))
            shadowItems_.push_back({static_cast<std::uint32_t>(r->renderSlot_),
                                    {Vec3(centre.x, shadowGroundHeight, centre.z), spread, alpha * 0.55f}});
    }
    if (tested && !frustum.sees(centre, radius)) {
        ++queue_.culled;
        if (const Texture* t = mat->mainTexture.get(); gpu_ && t && t->gpuVersion != t->version())
            uploadAhead_.push_back(t);
        return;
    }
    SortItem item;
    item.instance.model = r->model_;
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
    item.depth = -(queue_.view * Vec4(centre, 1)).z;
    item.order = static_cast<std::uint32_t>(r->renderSlot_);
    (mat->transparent ? transparentItems_ : opaqueItems_).push_back(item);
}

void RenderSystem::buildMeshes(const Mat4& viewProj) {
    const Frustum frustum(viewProj);
    opaqueItems_.clear();
    transparentItems_.clear();
    shadowItems_.clear();
    // Holes left by removed renderers stay until they pile up: the places of the others keep
    // their order with or without them, and the order is all the sorts below take from them.

    // What a still renderer's cell was worked out from may have changed: the ground its shadow
    // falls on, its mesh's bounds or its pose. Those go back to the moving list.
    if (shadowGroundHeight != cellGround_) {
        unstillAll();
        cellGround_ = shadowGroundHeight;
    }
    if (Mesh::changes() != meshChanges_) {
        meshChanges_ = Mesh::changes();
        for (std::size_t i = still_.size(); i-- > 0;)
            if (MeshRenderer* r = still_[i].renderer; r->sphereVersion_ != r->mesh()->version()) {
                dropStill(r);
                addMoving(r);
            }
    }
    // Only the poses reported stale are looked at (a report may be for a tag since reused, or for
    // a pose that went stale and was read again: the version says whether it moved).
    for (const std::uint32_t tag : moved_)
        if (MeshRenderer* r = tag < watched_.size() ? watched_[tag] : nullptr) {
            const Still& s = still_[r->stillSlot_];
            if (s.transform->worldVersion() != s.pose) {
                dropStill(r);
                addMoving(r);
            }
        }
    moved_.clear();
    if (polled_ > 0)
        for (std::size_t i = still_.size(); i-- > 0;)
            if (still_[i].watch == kPolled && still_[i].transform->worldVersion() != still_[i].pose) {
                MeshRenderer* r = still_[i].renderer;
                dropStill(r);
                addMoving(r);
            }

    for (std::size_t i = moving_.size(); i-- > 0;) {
        MeshRenderer* r = moving_[i];
        // Nothing to draw: no pose worked out, as nothing would be done with it.
        if (!drawable(r)) continue;
        const Mesh* mesh = r->mesh().get();
        const Transform& t = r->gameObject()->transform();
        if (const std::uint64_t v = t.worldVersion(); v != r->poseVersion_) {
            r->poseVersion_ = v;
            r->model_ = t.localToWorldMatrix();
            const Mat4& m = r->model_;
            r->scale_ = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
            r->normal_ = glm::inverseTranspose(glm::mat3(m));
            r->sphereMesh_ = nullptr;
            r->stillFrames_ = 0;
        }
        if (r->sphereMesh_ != mesh || r->sphereVersion_ != mesh->version()) {
            r->sphereMesh_ = mesh;
            r->sphereVersion_ = mesh->version();
            const Vec3 lo = mesh->boundsMin(), hi = mesh->boundsMax();
            r->centre_ = Vec3(r->model_ * Vec4((lo + hi) * 0.5f, 1));
            r->radius_ = glm::length(hi - lo) * 0.5f * r->scale_;
        }
        if (r->stillFrames_ < kStillFrames) ++r->stillFrames_;
        if (staticCells_ && r->stillFrames_ >= kStillFrames && std::isfinite(r->radius_) &&
            std::isfinite(r->centre_.x) && std::isfinite(r->centre_.y) && std::isfinite(r->centre_.z)) {
            dropMoving(r);
            makeStill(r);  // drawn by the cells below from this frame on
            continue;
        }
        collect(r, frustum, true);
    }

    // A block wholly out of view (or in it) holds cells that are too; the sorts below make the
    // order the cells are visited in of no matter.
    for (const Block& block : blocks_) {
        const int blockSide = frustum.classify(block.lo, block.hi);
        for (int c = block.firstCell; c >= 0; c = cells_[c].nextInBlock) {
            const Cell& cell = cells_[c];
            if (cell.count == 0) continue;
            const int side = blockSide != 0 ? blockSide : frustum.classify(cell.lo, cell.hi);
            if (side < 0) {
                queue_.culled += cell.count;
                continue;
            }
            for (MeshRenderer* r = cell.first; r; r = r->cellNext_)
                if (drawable(r)) collect(r, frustum, side == 0);
        }
    }

    // Shadows and ties in the sorts go by place in the list, however the renderers were found.
    std::sort(shadowItems_.begin(), shadowItems_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& s : shadowItems_) queue_.shadows.push_back(s.second);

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
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
    });
    std::sort(transparentItems_.begin(), transparentItems_.end(), [](const SortItem& a, const SortItem& b) {
        return a.depth != b.depth ? a.depth > b.depth : a.order < b.order;
    });
    emit(opaqueItems_, queue_.opaque);
    emit(transparentItems_, queue_.transparent);
}

const FrameQueue& RenderSystem::prepareFrame() {
    uploadAhead_.clear();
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
