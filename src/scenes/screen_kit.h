#pragma once
// Building blocks for the scenes' screens: rounded panels, labels and buttons placed by anchor in
// canvas units (1280x720 reference, y up); the shared palette; and the menu's two small
// display-only components.

#include <string>

#include "platform/core/engine.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"
#include "platform/ui/ui.h"

namespace lodestone {
class CharacterSelection;
class CharacterBuyScript;
}  // namespace lodestone

namespace lodestone::screen {

// The rank label's scene text, left in place for ranks above the named ladder.
inline constexpr const char* kRankAboveLadder = "Legend";

// Common anchors (also the pivot).
inline const ls::Vec2 kCenter{0.5f, 0.5f}, kTop{0.5f, 1}, kBottom{0.5f, 0}, kTopLeft{0, 1}, kTopRight{1, 1},
    kBottomLeft{0, 0}, kBottomRight{1, 0}, kLeft{0, 0.5f}, kRight{1, 0.5f};

// The match HUD's palette.
inline const ls::Color kPanel{0.08f, 0.10f, 0.16f, 0.82f};
inline const ls::Color kPanelLight{0.16f, 0.20f, 0.30f, 0.92f};
inline const ls::Color kAccent{1.0f, 0.62f, 0.12f, 1};
inline const ls::Color kGood{0.25f, 0.78f, 0.38f, 1};
inline const ls::Color kBad{0.90f, 0.27f, 0.25f, 1};
inline const ls::Color kText{0.97f, 0.97f, 1.0f, 1};
inline const ls::Color kMuted{0.72f, 0.76f, 0.86f, 1};

// A canvas at the top of the hierarchy, drawn in `sortingOrder` (higher on top).
ls::Canvas* canvas(ls::Engine& e, std::string name, int sortingOrder = 0);

// Where an element sits: anchor and pivot at one point of the parent, an offset from it, a size.
struct Place {
    ls::Vec2 anchor{0.5f, 0.5f};
    ls::Vec2 position{0, 0};
    ls::Vec2 size{100, 100};
};

// A white rounded rectangle (alpha-edged) for a panel of `size` canvas units, cached per size and
// radius for the whole run; tinted by the Image colour.
ls::TexturePtr roundedRectTexture(ls::Vec2 size, float radius);

// An object with a RectTransform under `parent`, placed as asked.
ls::GameObject& element(ls::Engine& e, std::string name, ls::Transform& parent, const Place& at);
// The same, stretched over its parent with `inset` canvas units on every side.
ls::GameObject& stretched(ls::Engine& e, std::string name, ls::Transform& parent, float inset = 0);

// A coloured panel with rounded corners (radius 0: square).
ls::Image* panel(ls::Engine& e, std::string name, ls::Transform& parent, const Place& at, ls::Color color,
                 float radius = 18);

struct LabelStyle {
    float fontSize = 30;
    ls::Color color = ls::Color::white();
    ls::TextAnchor alignment = ls::TextAnchor::MiddleCenter;
    bool bold = false;
};
ls::Text* label(ls::Engine& e, std::string name, ls::Transform& parent, const Place& at, std::string text,
                const LabelStyle& style = {});
// A label with a soft dark copy behind it, for titles over the 3D view; returns the front label.
ls::Text* shadowedLabel(ls::Engine& e, std::string name, ls::Transform& parent, const Place& at,
                        std::string text, const LabelStyle& style);

// A rounded button with a centred caption (child "Label"); `name` is what bots look for.
ls::Button* button(ls::Engine& e, std::string name, ls::Transform& parent, const Place& at,
                   std::string caption, ls::Color color, float fontSize = 34);

// Turns its object slowly about its own up axis: the menu's player model on show.
class Turntable : public ls::Component {
public:
    float degreesPerSecond = 30;
    void update() override { transform().rotate(ls::Vec3(0, degreesPerSecond * engine().deltaTime(), 0)); }
    std::string_view typeName() const override { return "Turntable"; }
};

// Shows the name of the character in view of a carousel.
class CharacterCaption : public ls::Component {
public:
    ls::Ref<CharacterSelection> selection;
    void update() override;
    std::string_view typeName() const override { return "CharacterCaption"; }
};

// Hides the carousel's arrow at either end of the row.
class CarouselArrows : public ls::Component {
public:
    ls::Ref<CharacterSelection> selection;
    ls::Ref<ls::GameObject> previous, next;
    void update() override;
    std::string_view typeName() const override { return "CarouselArrows"; }
};

// The mode button's caption: the mode stored in the profile, so the button says what Play starts.
class ModeCaption : public ls::Component {
public:
    void update() override;
    std::string_view typeName() const override { return "ModeCaption"; }
};

// Moves elements between a landscape and a portrait place as the canvas changes shape.
class ScreenShapeLayout : public ls::Component {
public:
    struct Entry {
        ls::Ref<ls::GameObject> element;
        Place landscape, portrait;
    };
    std::vector<Entry> entries;
    ls::Ref<ls::Canvas> canvas;

    // Gives `element` (placed for landscape already) a portrait place too.
    void add(ls::GameObject& element, const Place& portrait);
    void update() override;
    std::string_view typeName() const override { return "ScreenShapeLayout"; }
    bool portrait() const { return portrait_; }

private:
    bool portrait_ = false;
    bool applied_ = false;
};

// Sets a rect to a place (anchor, pivot, position, size).
void place(ls::GameObject& element, const Place& at);

// A carousel model of a locked character: dimmed, with a padlock over it, until it unlocks.
class LockedLook : public ls::Component {
public:
    ls::Ref<CharacterBuyScript> character;
    ls::Ref<ls::GameObject> padlock;
    std::shared_ptr<ls::Material> skin;

    void update() override;
    std::string_view typeName() const override { return "LockedLook"; }
};
// A small padlock model (body and shackle) for LockedLook.
ls::MeshPtr padlockMesh();

// The sound switch's caption, from the profile; Toggle() flips the switch and applies it.
class SoundCaption : public ls::Component {
public:
    void update() override;
    std::string_view typeName() const override { return "SoundCaption"; }
    static void Toggle();
};

}  // namespace lodestone::screen
