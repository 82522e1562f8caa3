#include "scenes/arena_feedback.h"

#include <algorithm>
#include <cmath>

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

}  // namespace lodestone
