#include "presentation/pickup_glow.h"

#include "match/attractor_object_script.h"
#include "match/match_rules.h"
#include "match/player_controller.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"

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

}  // namespace lodestone
