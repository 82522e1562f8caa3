#include "scenes/arena_feedback.h"

#include <algorithm>
#include <cmath>

#include "camera/camera_transparent_script.h"
#include "match/ai_script.h"
#include "match/attractor_object_script.h"
#include "match/match_rules.h"
#include "match/player_controller.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace lodestone {

// Inline: the pass asks this of every live ring each frame.
inline bool PickupGlow::wanted(const PlayerController* player) const {
    const auto* m = metal.get();
    if (!player || !m || !canTake(player->level, m->requiredLevel) || !m->enabled() || !m->isAvailable)
        return false;
    const ls::Collider* c = m->coll.get();
    return c && c->enabled();
}

inline void PickupGlow::refresh(const PlayerController* player) {
    const bool want = wanted(player);
    // The ring is this glow's alone to show, so it is written only when the answer or the ring
    // changes.
    if (want == shown_ && ring == shownRing_) return;
    shown_ = want;
    shownRing_ = ring;
    if (ls::MeshRenderer* r = ring.get()) r->visible = want;
}

void PickupGlow::start() {
    started_ = true;
    join();
}

void PickupGlow::onEnable() {
    // Before its start a glow is not decided yet, as a frame hook would not run before it.
    if (started_) join();
}

void PickupGlow::onDisable() {
    leave();
}

void PickupGlow::join() {
    PickupGlows* pass = PickupGlows::instance.get();
    if (!pass || pass_.get()) return;
    pass_ = pass;
    shownRing_.reset();  // decided afresh on joining
    index_ = pass->live_.size();
    pass->live_.push_back(this);
}

void PickupGlow::leave() {
    PickupGlows* pass = pass_.get();
    pass_.reset();
    if (!pass) return;
    // The order of the list does not matter: every ring is decided from the same state.
    auto& list = pass->live_;
    if (index_ + 1 != list.size()) {
        list[index_] = list.back();
        list[index_]->index_ = index_;
    }
    list.pop_back();
}

void PickupGlows::awake() {
    instance = this;
    // Glows that started before this pass existed.
    for (PickupGlow* g : engine().findObjectsOfType<PickupGlow>())
        if (g->started_ && g->isActiveAndEnabled()) g->join();
}

void PickupGlows::update() {
    if (!engine().visuals()) return;
    const PlayerController* player = PlayerController::instance.get();
    for (PickupGlow* g : live_)
        // A glow whose object is going gets no more frame work, as with any hook.
        if (!g->isDestroying()) g->refresh(player);
}

template <class T>
T* KeptComponent<T>::on(ls::GameObject* object) {
    if (!object) return nullptr;
    if (object_ == object)
        if (T* c = found_.get()) return c;
    object_ = object;
    found_ = object->getComponent<T>();
    return found_.get();
}
template class KeptComponent<ls::RectTransform>;
template class KeptComponent<ls::Canvas>;

void PickupFeedback::update() {
    auto* player = PlayerController::instance.get();
    if (player) {
        const int points = static_cast<int>(player->totalPoints);
        if (lastPoints_ >= 0 && points > lastPoints_) show(points - lastPoints_);
        lastPoints_ = points;
    }
    live_.resize(popups.size());
    placed_.resize(popups.size());
    const float dt = engine().unscaledDeltaTime();
    for (std::size_t i = 0; i < popups.size(); ++i) {
        ls::Text* t = popups[i].get();
        Live& l = live_[i];
        if (!t || l.age < 0) continue;
        l.age += dt;
        if (l.age >= seconds) {
            l.age = -1;
            t->gameObject()->setActive(false);
            continue;
        }
        const float k = l.age / seconds;
        if (auto* rt = placed_[i].on(t->gameObject())) rt->setAnchoredPosition(l.at + ls::Vec2(0, rise * k));
        ls::Color c = t->color();
        c.a = k < 0.6f ? 1 : 1 - (k - 0.6f) / 0.4f;
        t->setColor(c);
    }
}

void PickupFeedback::show(int points) {
    if (popups.empty()) return;
    auto* player = PlayerController::instance.get();
    const ls::Camera* cam = ls::Camera::main(engine());
    const ls::Canvas* canvas = getComponent<ls::Canvas>();
    if (!player || !cam || !canvas) return;
    live_.resize(popups.size());
    const std::size_t i = next_++ % popups.size();
    ls::Text* t = popups[i].get();
    if (!t) return;
    // Where the pickup lands: just above the player's magnet.
    const ls::Vec3 s = cam->worldToScreenPoint(player->transform().position() + ls::Vec3(0, 2.5f, 0));
    const float scale = std::max(canvas->scaleFactor(), 1e-3f);
    const ls::Vec2 size = canvas->size();
    // A little sideways spread so quick pickups do not print over each other.
    const float side = static_cast<float>(static_cast<int>(i % 3) - 1) * 36;
    live_[i] = {ls::Vec2(s.x / scale + side, size.y - s.y / scale), 0};
    t->setText("+" + std::to_string(points));
    ls::Color c = t->color();
    c.a = 1;
    t->setColor(c);
    t->gameObject()->setActive(true);
    if (auto* rt = t->getComponent<ls::RectTransform>()) rt->setAnchoredPosition(live_[i].at);
    // The magnet answers with a quick swell of its model.
    if (ls::Transform* model = player->transform().find("Model")) {
        ls::GameObject& o = *model->gameObject();
        const ls::Vec3 rest(1.7f);
        engine().tweens().cancel(o);
        o.transform().setLocalScale(rest * 1.18f);
        engine().tweens().scale(o, rest, 0.18f).setEase(ls::Ease::InOutSine);
    }
}

float NameTags::widthOf(ls::Text& text) {
    // Tags are handed to whichever opponents are in view, so a name's width is kept for every tag.
    for (const Measured& m : measured_)
        if (m.text == text.text() && m.fontSize == text.fontSize() && m.bold == text.bold() &&
            m.rich == text.supportRichText() && m.lineSpacing == text.lineSpacing())
            return m.width;
    if (measured_.size() >= kMeasuredKept) measured_.clear();
    measured_.push_back({text.text(), text.fontSize(), text.lineSpacing(), text.bold(),
                         text.supportRichText(), text.preferredSize().x});
    return measured_.back().width;
}

void NameTags::lateUpdate() {
    if (!engine().visuals()) return;
    const ls::Camera* cam = ls::Camera::main(engine());
    const ls::Canvas* canvas = canvas_.on(gameObject());
    const auto* player = PlayerController::instance.get();
    std::size_t used = 0;
    if (cam && canvas && player) {
        const float scale = std::max(canvas->scaleFactor(), 1e-3f);
        const ls::Vec2 size = canvas->size();
        // The camera's worldToScreenPoint, with its matrices made once for every tag.
        const ls::Vec2 screen = ls::screenSize(engine());
        const ls::Mat4 toClip = cam->projectionMatrix(screen.x / screen.y) * cam->viewMatrix();
        auto toScreen = [&](ls::Vec3 world) {
            const ls::Vec4 clip = toClip * ls::Vec4(world, 1);
            const float w = std::abs(clip.w) < 1e-6f ? 1e-6f : clip.w;
            const ls::Vec2 ndc(clip.x / w, clip.y / w);
            return ls::Vec3((ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y, clip.w);
        };
        if (!collected_) {
            // Captured opponents come back, so the inactive ones are listed too.
            collected_ = true;
            for (auto* ai : engine().findObjectsOfType<AI_Script>(true)) opponents_.emplace_back(ai);
        }
        for (auto& ref : opponents_) {
            AI_Script* ai = ref.get();
            if (!ai || !ai->gameObject()->activeInHierarchy()) continue;
            if (used >= tags.size()) break;
            const float height = 2.2f * ai->transform().localScale().y + 0.6f;
            const ls::Vec3 s = toScreen(ai->transform().position() + ls::Vec3(0, height, 0));
            const ls::Vec2 at(s.x / scale, size.y - s.y / scale);
            if (s.z <= 0 || at.x < -60 || at.x > size.x + 60 || at.y < -20 || at.y > size.y + 20) continue;
            const std::size_t index = used++;
            Tag& tag = tags[index];
            ls::GameObject* box = tag.box.get();
            ls::Text* text = tag.text.get();
            if (!box || !text) continue;
            box->setActive(true);
            const std::string& name = ai->name();
            text->setText(name);
            text->setColor(ai->level > player->level   ? ls::Color(1, 0.55f, 0.5f, 1)
                           : ai->level < player->level ? ls::Color(0.6f, 1, 0.65f, 1)
                                                       : ls::Color(1, 0.88f, 0.4f, 1));
            if (placed_.size() < tags.size()) placed_.resize(tags.size());
            if (auto* rt = placed_[index].on(box)) {
                rt->setAnchoredPosition(at);
                rt->setSizeDelta(ls::Vec2(widthOf(*text) + 20, fontSize + 10));
            }
        }
    }
    for (std::size_t i = used; i < tags.size(); ++i) ls::setActive(tags[i].box, false);
}

bool SightLine::segmentHitsBox(ls::Vec3 a, ls::Vec3 b, ls::Vec3 lo, ls::Vec3 hi) {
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

const ls::Bounds& SightLine::boundsOf(Blocker& b, ls::Collider& c) {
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

SightLine::~SightLine() {
    stopWatching();
}

void SightLine::onDisable() {
    // Moves are not taken in while disabled, so the log would only grow.
    stopWatching();
}

void SightLine::place(std::uint32_t index, ls::Vec3 at) {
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

void SightLine::startWatching() {
    watching_ = true;
    for (std::uint32_t i = 0; i < blockers_.size(); ++i) {
        Blocker& b = blockers_[i];
        ls::GameObject* o = b.object.get();
        if (b.building || !o) continue;
        o->transform().setWatch(&moved_, i);
        place(i, o->transform().position());  // read after the watch is set: any later move reports
    }
}

void SightLine::stopWatching() {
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

void SightLine::catchUpMoves() {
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

void SightLine::evaluate(Blocker& b, const ls::GameObject* rayHit, ls::Vec3 eye, ls::Vec3 p, bool visible,
                         ls::Vec3 lo, ls::Vec3 hi) {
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
        setRendererMaterial(o, b.building ? buildingSeeThrough : metalSeeThrough);
        b.changed = true;
    } else if (b.changed) {
        b.changed = false;
        // What the camera's ray or the building's own check made see-through stays so.
        if (o == rayHit) return;
        if (auto* check = o->getComponent<BuidlingCheck>(); check && check->change) return;
        if (!o->activeInHierarchy() && !b.building) return;
        setRendererMaterial(o, b.building ? buildingOriginal : metalOriginal);
    }
}

void SightLine::lateUpdate() {
    if (!engine().visuals()) return;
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
    auto* ray = getComponent<CameraTransparentScript>();
    const ls::GameObject* rayHit = ray && ray->hit ? ray->hit->gameObject() : nullptr;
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

}  // namespace lodestone
