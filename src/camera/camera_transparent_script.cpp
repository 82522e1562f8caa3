#include "camera/camera_transparent_script.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "match/game_manager.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"

namespace lodestone {

bool InsertionOrderedMap::contains(const std::string& key) const {
    return std::any_of(items_.begin(), items_.end(), [&](const auto& kv) { return kv.first == key; });
}

void InsertionOrderedMap::add(const std::string& key, ls::Ref<ls::GameObject> value) {
    // The first object stored under a name stays; a second with the same name is ignored.
    if (!contains(key)) items_.emplace_back(key, value);
}

void setRendererMaterial(ls::GameObject* object, const std::shared_ptr<ls::Material>& material) {
    if (!object || !material) return;
    if (auto* r = object->getComponent<ls::MeshRenderer>()) r->setSharedMaterial(material);
}

void CameraTransparentScript::lateUpdate() {
    if (!engine().visuals()) return;  // only changes what is drawn
    ObjectDetect();
    keepSightLineClear();
}

void CameraTransparentScript::ObjectDetect() {
    const ls::Vec3 origin = transform().position() + ls::Vec3(0, 2, 0);
    // As the last step left the world: a ray that brought physics up to date would make the match
    // depend on the camera.
    hit = ls::Physics::raycastAsStepped(origin, transform().forward(), rayCastDistance, hitLayer);
    ls::GameObject* o = hit ? hit->gameObject() : nullptr;
    if (!o) {
        RemoveFromList_A();
        RemoveFromList_B();
        return;
    }
    if (o->compareTag("Building")) {
        setRendererMaterial(o, transparentMaterial);
        if (!Dic.contains(o->name())) Dic.add(o->name(), o);
    } else {
        RemoveFromList_A();
    }
    if (o->compareTag("Metal")) {
        setRendererMaterial(o, SimplePorttransparentMaterial);
        list_B.emplace_back(o);
    } else {
        RemoveFromList_B();
    }
}

void CameraTransparentScript::RemoveFromList_A() {
    if (Dic.empty()) return;
    // One entry is restored per call, so three held buildings need three such ticks.
    setRendererMaterial(Dic.first().second.get(), origanlMaterial);
    Dic.removeFirst();
}

void CameraTransparentScript::RemoveFromList_B() {
    if (list_B.empty()) return;
    setRendererMaterial(list_B.front().get(), SimplePortoriganlMaterial);
    list_B.erase(list_B.begin());
}

bool CameraTransparentScript::segmentHitsBox(ls::Vec3 a, ls::Vec3 b, ls::Vec3 lo, ls::Vec3 hi) {
    float t0 = 0, t1 = 1;
    const ls::Vec3 d = b - a;
    for (int k = 0; k < 3; ++k) {
        if (std::abs(d[k]) < 1e-6f) {
            if (a[k] < lo[k] || a[k] > hi[k]) return false;
            continue;
        }
        float u = (lo[k] - a[k]) / d[k], v = (hi[k] - a[k]) / d[k];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

const ls::Bounds& CameraTransparentScript::boundsOf(Blocker& b, ls::Collider& c) {
    const std::uint64_t version = c.transform().worldVersion();
    const ls::Vec3 center = c.center();
    const auto* box = c.shape() == ls::ColliderShape::Box ? static_cast<const ls::BoxCollider*>(&c) : nullptr;
    const ls::Vec3 size = box ? box->size() : ls::Vec3(0);
    if (!box || !b.haveBox || version != b.worldVersion || center != b.center || size != b.size) {
        b.box = c.bounds();
        b.worldVersion = version;
        b.center = center;
        b.size = size;
        b.haveBox = box != nullptr;
    }
    return b.box;
}

namespace {
constexpr float kCell = 16;  // metres; the sight line's box spans a few cells
constexpr std::int64_t kMaxCellsWalked = 4096;

std::int32_t cellOf(float v) {
    if (!(std::abs(v) < 1e7f)) v = 0;  // far off or not a number: it cannot be near anyway
    return static_cast<std::int32_t>(std::floor(v / kCell));
}
std::int64_t cellKey(std::int32_t x, std::int32_t z) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
                                     static_cast<std::uint32_t>(z));
}
}  // namespace

CameraTransparentScript::~CameraTransparentScript() {
    stopWatching();
}

void CameraTransparentScript::onDisable() {
    // Moves are not taken in while disabled, so the log would only grow.
    stopWatching();
}

void CameraTransparentScript::place(std::uint32_t index, ls::Vec3 at) {
    Blocker& b = blockers_[index];
    const std::int64_t key = cellKey(cellOf(at.x), cellOf(at.z));
    if (b.inGrid && key == b.cell) return;
    if (b.inGrid) {
        auto& from = grid_[b.cell];
        const std::uint32_t last = from.back();
        from[b.cellSlot] = last;
        blockers_[last].cellSlot = b.cellSlot;
        from.pop_back();
    }
    auto& to = grid_[key];
    b.cell = key;
    b.cellSlot = static_cast<std::uint32_t>(to.size());
    b.inGrid = true;
    to.push_back(index);
}

void CameraTransparentScript::startWatching() {
    watching_ = true;
    // Room for every blocker on each working list, so none grows mid-match.
    for (auto* list : {&moved_, &pending_, &changed_, &candidates_}) list->reserve(blockers_.size());
    for (std::uint32_t i = 0; i < blockers_.size(); ++i) {
        Blocker& b = blockers_[i];
        ls::GameObject* o = b.object.get();
        if (b.building || !o) continue;
        o->transform().setWatch(&moved_, i);
        place(i, o->transform().position());  // read after the watch is set: any later move reports
    }
    // Every cell around the metal, with room to spare, made now: pieces carried about a match
    // would otherwise open cells and crowd them past their size at build.
    if (grid_.empty()) return;
    std::int32_t x0 = INT32_MAX, x1 = INT32_MIN, z0 = INT32_MAX, z1 = INT32_MIN;
    std::size_t crowd = 0;
    for (const auto& [key, cell] : grid_) {
        const auto x = static_cast<std::int32_t>(static_cast<std::uint64_t>(key) >> 32);
        const auto z = static_cast<std::int32_t>(static_cast<std::uint32_t>(key));
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        z0 = std::min(z0, z);
        z1 = std::max(z1, z);
        crowd = std::max(crowd, cell.size());
    }
    if (static_cast<std::int64_t>(x1 - x0 + 5) * (z1 - z0 + 5) > kMaxCellsWalked) return;
    const std::size_t room = std::max<std::size_t>(16, crowd * 2);
    for (std::int32_t x = x0 - 2; x <= x1 + 2; ++x)
        for (std::int32_t z = z0 - 2; z <= z1 + 2; ++z) grid_[cellKey(x, z)].reserve(room);
}

void CameraTransparentScript::stopWatching() {
    if (!watching_) return;
    watching_ = false;
    for (Blocker& b : blockers_) {
        ls::GameObject* o = b.object.get();
        if (o && o->transform().watch() == &moved_) o->transform().setWatch(nullptr, 0);
        b.inGrid = b.pending = false;
    }
    grid_.clear();
    moved_.clear();
    pending_.clear();
}

void CameraTransparentScript::catchUpMoves() {
    for (std::uint32_t i : moved_)
        if (!blockers_[i].pending) {
            blockers_[i].pending = true;
            pending_.push_back(i);
        }
    moved_.clear();
    std::erase_if(pending_, [&](std::uint32_t i) {
        Blocker& b = blockers_[i];
        // A live collider's object lives too: one handle to resolve, not two.
        ls::Collider* c = b.collider.get();
        ls::GameObject* o = c ? c->gameObject() : nullptr;
        // Metal riding a magnet moves every frame but cannot block: its position is read once it
        // is free again, which also makes its transform report the next move.
        if (o && c && !(o->activeInHierarchy() && c->enabled())) return false;
        b.pending = false;
        if (o && c) place(i, o->transform().position());
        return true;
    });
}

void CameraTransparentScript::evaluate(Blocker& b, const ls::GameObject* rayHit, ls::Vec3 eye, ls::Vec3 p,
                                       bool visible, ls::Vec3 lo, ls::Vec3 hi) {
    ls::Collider* c = b.collider.get();
    if (!c) return;
    ls::GameObject* o = c->gameObject();
    bool blocks = false;
    // Metal on a magnet (collider off) or out of play never blocks; these flags are cheaper than
    // the position, which changes every frame for metal riding a magnet.
    bool near = visible && o->activeInHierarchy() && (b.building || c->enabled());
    if (near && !b.building) {
        const ls::Vec3 at = o->transform().position();
        near = at.x > lo.x && at.x < hi.x && at.z > lo.z && at.z < hi.z;
    }
    if (near) {
        const ls::Bounds& box = boundsOf(b, *c);
        const ls::Vec3 grow(margin);
        // Both the magnet's top and its base must stay in view.
        blocks = segmentHitsBox(eye, p + ls::Vec3(0, 1.2f, 0), box.min() - grow, box.max() + grow) ||
                 segmentHitsBox(eye, p - ls::Vec3(0, 0.6f, 0), box.min() - grow, box.max() + grow);
    }
    if (blocks) {
        setRendererMaterial(o, b.building ? transparentMaterial : SimplePorttransparentMaterial);
        b.changed = true;
    } else if (b.changed) {
        b.changed = false;
        // What the camera's ray or the building's own check made see-through stays so.
        if (o == rayHit) return;
        if (auto* check = o->getComponent<BuidlingCheck>(); check && check->change) return;
        if (!o->activeInHierarchy() && !b.building) return;
        setRendererMaterial(o, b.building ? origanlMaterial : SimplePortoriganlMaterial);
    }
}

void CameraTransparentScript::keepSightLineClear() {
    ls::GameObject* player = target.get();
    if (!player) return;
    if (!collected_) {
        // Metal takes its tag before its first frame, so the list is made on the first late tick.
        collected_ = true;
        for (const char* tag : {"Building", "Metal"})
            for (ls::GameObject* o : engine().findGameObjectsWithTag(tag))
                if (auto* c = o->getComponent<ls::Collider>()) {
                    Blocker& b = blockers_.emplace_back();
                    b.object = o;
                    b.collider = c;
                    b.building = std::string_view(tag) == "Building";
                    if (b.building) buildings_.push_back(static_cast<std::uint32_t>(blockers_.size() - 1));
                }
    }
    if (!watching_) startWatching();
    catchUpMoves();
    // What the ray made see-through this frame stays so.
    const ls::GameObject* rayHit = hit ? hit->gameObject() : nullptr;
    const ls::Vec3 eye = transform().position();
    const ls::Vec3 p = player->transform().position();
    const bool visible = player->activeInHierarchy();
    // Only things near the sight line's own box can block it; most metal is far away.
    const ls::Vec3 lo = glm::min(eye, p) - ls::Vec3(margin + 12),
                   hi = glm::max(eye, p) + ls::Vec3(margin + 12);

    // This frame's list: every building, whatever this line changed last frame, and the metal in
    // the cells the box covers. Anything else cannot block and has nothing to put back.
    ++pass_;
    candidates_.clear();
    auto add = [&](std::uint32_t i) {
        if (blockers_[i].seen == pass_) return;
        blockers_[i].seen = pass_;
        candidates_.push_back(i);
    };
    for (std::uint32_t i : buildings_) add(i);
    for (std::uint32_t i : changed_) add(i);
    if (visible) {
        const std::int32_t x0 = cellOf(lo.x), x1 = cellOf(hi.x), z0 = cellOf(lo.z), z1 = cellOf(hi.z);
        // A box over more cells than there could be metal in them is walked as the whole list.
        if (static_cast<std::int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCellsWalked) {
            for (const auto& cell : grid_)
                for (std::uint32_t i : cell.second) add(i);
        } else {
            for (std::int32_t x = x0; x <= x1; ++x)
                for (std::int32_t z = z0; z <= z1; ++z)
                    if (auto it = grid_.find(cellKey(x, z)); it != grid_.end())
                        for (std::uint32_t i : it->second) add(i);
        }
    }
    changed_.clear();
    for (std::uint32_t i : candidates_) {
        Blocker& b = blockers_[i];
        evaluate(b, rayHit, eye, p, visible, lo, hi);
        if (b.changed) changed_.push_back(i);
    }
}

void BuidlingCheck::start() {
    coll = getComponent<ls::Collider>();
}

void BuidlingCheck::keepBox(ls::Collider& c, std::uint64_t pose) {
    const ls::Bounds box = c.bounds();
    center_ = box.center;
    reach_ = box.extents + (glm::abs(box.center) + box.extents) * 1e-6f;
    poseVersion_ = pose;
    haveBounds_ = true;
}

void BuidlingCheck::update() {
    auto* gm = GameManager::instance.get();
    ls::GameObject* point = gm ? gm->CameraPosition.get() : nullptr;
    if (!point) {
        ls::Debug::log("Need To Assign Camera Point With CameraPoint Tag", this);
        return;
    }
    bool inside = false;
    if (ls::Collider* c = coll.get()) {
        // Bounds::contains on the kept box.
        const std::uint64_t pose = c->transform().worldVersion();
        if (!haveBounds_ || pose != poseVersion_) keepBox(*c, pose);
        inside = holds(point->transform().position());
    }
    if (inside) {
        ls::Debug::log("Inside Building", this);
        setRendererMaterial(gameObject(), transparentMaterial);
        change = true;
    } else if (change) {
        setRendererMaterial(gameObject(), orignalMaterial);
        change = false;
    } else if (BuildingCheckWaker* w = waker.get(); w && w->covers(*this)) {
        w->sleeping(*this);
        sleepUpdate();
    }
}

inline bool BuidlingCheck::hasWork(ls::Vec3 point) const {
    const ls::Collider* c = coll.get();
    if (!c) return false;
    // A moved box is worked out at the check's own turn, as it always was.
    return !haveBounds_ || c->transform().worldVersion() != poseVersion_ || holds(point);
}

bool BuildingCheckWaker::covers(const BuidlingCheck& check) const {
    // Hooks run in the order objects were made: a waker made later would wake it a frame late.
    return isActiveAndEnabled() && !isDestroying() &&
           gameObject()->creationOrder() < check.gameObject()->creationOrder();
}

BuildingCheckWaker::~BuildingCheckWaker() {
    for (std::uint32_t i = 0; i < sleepers_.size(); ++i)
        if (sleepers_[i].used) forget(i);
}

void BuildingCheckWaker::sleeping(BuidlingCheck& check) {
    if (check.sleepSlot_ < sleepers_.size() && sleepers_[check.sleepSlot_].check.get() == &check)
        forget(check.sleepSlot_);
    std::uint32_t i;
    if (!free_.empty()) {
        i = free_.back();
        free_.pop_back();
    } else {
        i = static_cast<std::uint32_t>(sleepers_.size());
        sleepers_.emplace_back();
    }
    Sleeper& s = sleepers_[i];
    s.check = &check;
    s.used = true;
    check.sleepSlot_ = i;
    ++asleep_;
    ls::Collider* c = check.coll.get();
    ls::Transform* t = c ? &c->transform() : nullptr;
    if (!t || !check.haveBounds_ || t->watch() || !file(i, check)) {
        s.polled = true;
        polled_.push_back(i);
        return;
    }
    t->setWatch(&moved_, i);
    s.watched = c->gameObject();
    // Read after the watch is set, so any later move is told; a pose newer than the box is looked
    // at next frame, as it always was.
    if (t->worldVersion() != check.poseVersion_) moved_.push_back(i);
}

bool BuildingCheckWaker::file(std::uint32_t i, const BuidlingCheck& check) {
    // A metre of slack: the box test itself decides, the cells only say who is worth a test.
    const ls::Vec3 lo = check.center_ - check.reach_ - ls::Vec3(1),
                   hi = check.center_ + check.reach_ + ls::Vec3(1);
    constexpr float kFar = 1e6f;
    if (!(lo.x > -kFar && lo.z > -kFar && hi.x < kFar && hi.z < kFar)) return false;
    const std::int32_t x0 = cellOf(lo.x), x1 = cellOf(hi.x), z0 = cellOf(lo.z), z1 = cellOf(hi.z);
    if (static_cast<std::int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) > 64) return false;
    Sleeper& s = sleepers_[i];
    for (std::int32_t x = x0; x <= x1; ++x)
        for (std::int32_t z = z0; z <= z1; ++z) {
            const std::int64_t key = cellKey(x, z);
            auto& cell = grid_[key];
            s.cells.emplace_back(key, static_cast<std::uint32_t>(cell.size()));
            cell.push_back({i, static_cast<std::uint32_t>(s.cells.size() - 1)});
        }
    return true;
}

void BuildingCheckWaker::forget(std::uint32_t i) {
    Sleeper& s = sleepers_[i];
    if (ls::GameObject* o = s.watched.get(); o && o->transform().watch() == &moved_)
        o->transform().setWatch(nullptr, 0);
    for (const auto& [key, slot] : s.cells) {
        auto& cell = grid_[key];
        const Filed last = cell.back();
        cell[slot] = last;
        sleepers_[last.sleeper].cells[last.nth].second = slot;
        cell.pop_back();
    }
    s.cells.clear();
    if (s.polled) std::erase(polled_, i);
    if (BuidlingCheck* check = s.check.get()) check->sleepSlot_ = UINT32_MAX;
    s.check.reset();
    s.watched.reset();
    s.used = s.polled = false;
    free_.push_back(i);
    --asleep_;
}

void BuildingCheckWaker::update() {
    if (asleep_ == 0) return;
    // Nothing runs between this and the checks that moves a building or the camera.
    auto* gm = GameManager::instance.get();
    const ls::GameObject* point = gm ? gm->CameraPosition.get() : nullptr;
    due_.clear();
    ++pass_;
    auto look = [&](std::uint32_t i) {
        Sleeper& s = sleepers_[i];
        if (!s.used || s.seen == pass_) return;
        s.seen = pass_;
        due_.push_back(i);
    };
    ls::Vec3 at(0);
    if (!point) {
        // No camera point: each check says so.
        for (std::uint32_t i = 0; i < sleepers_.size(); ++i) look(i);
    } else {
        // The rest are sure to find the point outside an unmoved box: not in its cells.
        at = point->transform().position();
        for (std::uint32_t i : moved_) look(i);
        for (std::uint32_t i : polled_) look(i);
        if (auto it = grid_.find(cellKey(cellOf(at.x), cellOf(at.z))); it != grid_.end())
            for (const Filed& f : it->second) look(f.sleeper);
    }
    moved_.clear();
    for (std::uint32_t i : due_) {
        BuidlingCheck* check = sleepers_[i].check.get();
        if (check && point && !check->hasWork(at)) continue;
        forget(i);
        if (check) check->wakeUpdate();
    }
}

void BuildingCheckWaker::onDisable() {
    for (std::uint32_t i = 0; i < sleepers_.size(); ++i) {
        if (!sleepers_[i].used) continue;
        BuidlingCheck* check = sleepers_[i].check.get();
        forget(i);
        if (check) check->wakeUpdate();
    }
}

}  // namespace lodestone
