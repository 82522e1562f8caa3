#pragma once
// The screen as the UI sees it: its size in pixels and a place to hand in the frame's UI quads.

#include <functional>

#include "platform/core/math.h"
#include "platform/render/ui_draw_list.h"

namespace ls {

class Engine;

// `engine`'s window's drawable size in pixels (high-DPI aware), or 1280x720 in a headless run or
// before a window exists. Callable at any time.
Vec2 screenSize(const Engine& engine);
// The same for the current engine (the last one made), for code that has no engine at hand.
Vec2 screenSize();

// Adds a UI source to `engine`'s renderer: called once per drawn frame, in registration order, to
// append quads after the 3D scene. Headless runs keep the source but never call it. The source
// must not outlive what it captures; it lives as long as the engine's renderer.
void registerUiSource(Engine& engine, std::function<void(UiDrawList&)> source);

}  // namespace ls
