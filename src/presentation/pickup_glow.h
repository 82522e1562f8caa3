#pragma once
// The ring under each piece of loose metal the player can take now, decided for every ring in one
// pass a frame.

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"

namespace ls {
class MeshRenderer;
}  // namespace ls

namespace lodestone {

class AttractorObjectScript;
class PlayerController;
class PickupGlows;

// Shows `ring` (a child of the metal object) while the player's level is high enough to take the
// metal and it lies free; it pulses so it reads as a glow at phone scale. It has no frame hook of
// its own: the scene's one PickupGlows decides every live ring each frame.
class PickupGlow : public ls::Component {
public:
    ls::Ref<AttractorObjectScript> metal;
    ls::Ref<ls::MeshRenderer> ring;

    void start() override;
    void onEnable() override;
    void onDisable() override;
    std::string_view typeName() const override { return "PickupGlow"; }

private:
    friend class PickupGlows;
    // Whether the ring shows for `player` (null: no player, no ring).
    bool wanted(const PlayerController* player) const;
    // Shows or hides the ring for `player`.
    void refresh(const PlayerController* player);
    void join();
    void leave();
    bool started_ = false;
    ls::Ref<PickupGlows> pass_;  // the pass this glow joined, and its place in that pass's list
    std::size_t index_ = kNone;
    bool shown_ = false;
    ls::Ref<ls::MeshRenderer> shownRing_;  // the ring last written; empty: write it next pass
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
};

// One pass a frame over the live pickup rings, in place of a hook per piece of metal. A ring
// joins once its glow has started and leaves when the glow is disabled or its object goes; as a
// glow leaves in its onDisable, which runs before it dies, the list holds no dead glow.
class PickupGlows : public ls::Component {
public:
    static inline ls::Ref<PickupGlows> instance;

    void awake() override;
    void update() override;
    std::string_view typeName() const override { return "PickupGlows"; }

private:
    friend class PickupGlow;
    std::vector<PickupGlow*> live_;
};

}  // namespace lodestone
