/*
 * Registers the menu, arena and demo scenes with the engine's registry, pairing each build index
 * with its builder.
 */
#include "scenes/scenes.h"

#include "platform/core/engine.h"

namespace lodestone {

void registerScenes() {
    auto& r = ls::SceneRegistry::current();
    r.add({kMenuScene, "Menu", [](ls::Engine& e) { buildMenuScene(e); }});
    r.add({kArenaScene, "Arena", [](ls::Engine& e) { buildArenaScene(e); }});
    r.add({kSdkDemoScene, "SdkDemo", [](ls::Engine& e) { buildSdkDemoScene(e); }});
}

}  // namespace lodestone
