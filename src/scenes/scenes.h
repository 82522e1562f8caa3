#pragma once
// The build's scenes, by build index.

namespace ls {
class Engine;
}

namespace lodestone {

inline constexpr int kMenuScene = 0;
inline constexpr int kArenaScene = 1;
inline constexpr int kSdkDemoScene = 2;

// Adds every scene of the build to the engine's global registry.
void registerScenes();

// Scene builders (one file each).
void buildMenuScene(ls::Engine& engine);
void buildArenaScene(ls::Engine& engine);
void buildSdkDemoScene(ls::Engine& engine);

// The arena's crowd and clutter; the build uses the defaults, benchmarks scale them up.
struct ArenaOptions {
    int opponents = 20;
    int metalScale = 1;  // copies of each kind of loose metal, times its usual count
};
void buildArenaScene(ls::Engine& engine, const ArenaOptions& options);

}  // namespace lodestone
