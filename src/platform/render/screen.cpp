/*
 * Both size queries fall back to a fixed 1280x720, so layout code has a usable size when no
 * renderer or current engine is found, while UI sources are passed straight to the renderer.
 */
#include "platform/render/screen.h"

#include "platform/core/engine.h"
#include "platform/render/renderer.h"

namespace ls {

Vec2 screenSize(const Engine& engine) {
    if (auto* rs = engine.findSystem<RenderSystem>())
        return Vec2(static_cast<float>(rs->screenWidth()), static_cast<float>(rs->screenHeight()));
    return Vec2(1280, 720);
}

Vec2 screenSize() {
    if (Engine* e = Engine::current()) return screenSize(*e);
    return Vec2(1280, 720);
}

void registerUiSource(Engine& engine, std::function<void(UiDrawList&)> source) {
    engine.system<RenderSystem>().addUiSource(std::move(source));
}

}  // namespace ls
