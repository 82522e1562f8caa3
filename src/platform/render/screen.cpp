#include "platform/render/screen.h"

#include "platform/core/engine.h"
#include "platform/render/renderer.h"

namespace ls {

Vec2 screenSize() {
    if (Engine* e = Engine::current())
        if (auto* rs = e->findSystem<RenderSystem>())
            return Vec2(static_cast<float>(rs->screenWidth()), static_cast<float>(rs->screenHeight()));
    return Vec2(1280, 720);
}

void registerUiSource(Engine& engine, std::function<void(UiDrawList&)> source) {
    engine.system<RenderSystem>().addUiSource(std::move(source));
}

}  // namespace ls
