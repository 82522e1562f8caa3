#pragma once
// A hidden window of a chosen size on SDL's offscreen driver, for tests that draw real frames.

#include <cstdlib>
#include <string>

#include "platform/app/window.h"
#include "platform/core/engine.h"

namespace lodestone::test {

// The engine's window, opened hidden at w x h; null (with the reason) where GL cannot run.
inline ls::WindowSystem* openHiddenWindow(ls::Engine& engine, int w, int h, std::string* error) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto& window = engine.system<ls::WindowSystem>();
    ls::WindowSettings ws;
    ws.hidden = true;
    ws.width = w;
    ws.height = h;
    return window.open(ws, error) ? &window : nullptr;
}

}  // namespace lodestone::test
