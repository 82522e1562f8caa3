#pragma once
// Small builders for the scenes' screens: a canvas, panels, labels and buttons placed by anchor,
// position and size in canvas units (1280x720 reference, y up).

#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/ui.h"

namespace lodestone::ui {

// Common anchors (also the pivot).
inline const ls::Vec2 kCenter{0.5f, 0.5f}, kTop{0.5f, 1}, kBottom{0.5f, 0}, kTopLeft{0, 1}, kTopRight{1, 1},
    kBottomLeft{0, 0}, kBottomRight{1, 0}, kLeft{0, 0.5f}, kRight{1, 0.5f};

// Palette shared by the screens.
inline const ls::Color kPanel{0.08f, 0.10f, 0.16f, 0.82f};
inline const ls::Color kPanelLight{0.16f, 0.20f, 0.30f, 0.92f};
inline const ls::Color kAccent{1.0f, 0.62f, 0.12f, 1};
inline const ls::Color kGood{0.25f, 0.78f, 0.38f, 1};
inline const ls::Color kBad{0.90f, 0.27f, 0.25f, 1};
inline const ls::Color kText{0.97f, 0.97f, 1.0f, 1};
inline const ls::Color kMuted{0.72f, 0.76f, 0.86f, 1};

ls::Canvas* canvas(ls::Engine& e, const std::string& name, int sortingOrder = 0);
// An empty rect-transformed object.
ls::GameObject& node(ls::Engine& e, const std::string& name, ls::Transform* parent, ls::Vec2 anchor, ls::Vec2 pos,
                     ls::Vec2 size);
// An object stretched over its parent with insets.
ls::GameObject& fill(ls::Engine& e, const std::string& name, ls::Transform* parent, ls::Vec2 insetMin = ls::Vec2(0),
                     ls::Vec2 insetMax = ls::Vec2(0));
ls::Image* panel(ls::Engine& e, const std::string& name, ls::Transform* parent, ls::Vec2 anchor, ls::Vec2 pos,
                 ls::Vec2 size, ls::Color color = kPanel);
ls::Text* label(ls::Engine& e, const std::string& name, ls::Transform* parent, ls::Vec2 anchor, ls::Vec2 pos,
                ls::Vec2 size, const std::string& text, float fontSize = 28, ls::Color color = kText,
                ls::TextAnchor align = ls::TextAnchor::MiddleCenter);
// A coloured button with a centred caption; `onClick` may be empty.
ls::Button* button(ls::Engine& e, const std::string& name, ls::Transform* parent, ls::Vec2 anchor, ls::Vec2 pos,
                   ls::Vec2 size, const std::string& caption, ls::Color color, std::function<void()> onClick,
                   float fontSize = 30);

}  // namespace lodestone::ui
