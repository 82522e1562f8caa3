#pragma once
// What the arena tells a player beyond the match rules: a ring under each piece of loose metal the
// player can take now, a "+N" where a pickup lands, and name tags over the opponents.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace ls {
class MeshRenderer;
class Text;
class Collider;
class Canvas;
class RectTransform;
}  // namespace ls

namespace lodestone {

class AttractorObjectScript;
class AI_Script;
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

// The first component of type T on an object, found once and kept while it lives: a component
// added later comes after it, so the search would find the same one.
template <class T>
class KeptComponent {
public:
    T* on(ls::GameObject* object);

private:
    ls::Ref<ls::GameObject> object_;
    ls::Ref<T> found_;
};

// A "+N" that rises from the player's screen position at each gain of points, and a short punch of
// the player's model.
class PickupFeedback : public ls::Component {
public:
    std::vector<ls::Ref<ls::Text>> popups;  // labels on this canvas, reused in turn
    float seconds = 0.9f;
    float rise = 70;  // canvas units

    void update() override;
    std::string_view typeName() const override { return "PickupFeedback"; }

private:
    struct Live {
        ls::Vec2 at{0};
        float age = -1;
    };
    void show(int points);
    std::vector<Live> live_;
    std::vector<KeptComponent<ls::RectTransform>> placed_;  // each popup's rect
    std::size_t next_ = 0;
    int lastPoints_ = -1;
};

// A name tag above each opponent in view, coloured as its field: smaller, equal or bigger.
class NameTags : public ls::Component {
public:
    struct Tag {
        ls::Ref<ls::GameObject> box;
        ls::Ref<ls::Text> text;
    };
    std::vector<Tag> tags;  // on this canvas, handed out to the opponents in view each frame
    float fontSize = 20;

    void lateUpdate() override;
    std::string_view typeName() const override { return "NameTags"; }

private:
    // A tag's text width, laid out once for each text and style it is measured from.
    struct Measured {
        std::string text;
        float fontSize = 0, lineSpacing = 0;
        bool bold = false, rich = false;
        float width = 0;
    };
    float widthOf(ls::Text& text);
    KeptComponent<ls::Canvas> canvas_;
    std::vector<KeptComponent<ls::RectTransform>> placed_;  // each tag box's rect
    static constexpr std::size_t kMeasuredKept = 64;
    std::vector<ls::Ref<AI_Script>> opponents_;
    std::vector<Measured> measured_;
    bool collected_ = false;
};

}  // namespace lodestone
