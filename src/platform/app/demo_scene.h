#pragma once
// A stand-in scene for windowed runs whose first scene has no camera (before the game's scenes
// exist): a few shapes on a ground plane and a magnet to steer with WASD, the arrows or the mouse.
// Escape quits. Clearly a fallback; the game's own scenes never use it.

namespace ls {

class Engine;

// Adds the fallback objects to the current scene of `engine`.
void buildDemoScene(Engine& engine);

}  // namespace ls
