#pragma once
// The build's scenes, by build index.

namespace ls {
class Engine;
}

namespace lodestone {

inline constexpr int kMenuScene = 0;
inline constexpr int kArenaScene = 1;

// Adds every scene of the build to the engine's global registry.
void registerScenes();

// Scene builders (one file each).
void buildMenuScene(ls::Engine& engine);
void buildArenaScene(ls::Engine& engine);

}  // namespace lodestone
