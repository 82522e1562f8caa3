#pragma once
// The SDL2 window and its GL context, an engine system: it feeds SDL events to Input and the
// engine (quit, pause on focus loss or minimising) in the events phase and draws the frame through
// the RenderSystem in the drawing phase, then presents it. Never created in headless runs.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace ls {

class RenderSystem;

struct WindowSettings {
    std::string title = "Lodestone";
    int width = 1280, height = 720;  // window size in screen points
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;  // tests: draw without showing
};

// An RGBA8 frame read back from the GPU, row 0 at the top.
struct FrameImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    // Pixel (x, y) from the top left as {r, g, b, a}; x and y must be inside the image.
    std::uint32_t rgba(int x, int y) const;
    std::uint8_t channel(int x, int y, int c) const {
        return pixels[(static_cast<std::size_t>(y) * width + x) * 4 + c];
    }
};

class WindowSystem : public EngineSystem {
public:
    explicit WindowSystem(Engine& engine);
    ~WindowSystem() override;

    // Creates the window and a GL ES 3.0 context (else desktop GL 3.3 core), loads GL and
    // attaches the renderer. False with a one-line reason in `error`; nothing is left open then.
    bool open(const WindowSettings& settings, std::string* error);
    // Detaches the renderer and destroys the context and window; safe to call twice.
    void close();
    bool isOpen() const { return window_ != nullptr; }

    // GL_RENDERER and whether the context is GL ES.
    const std::string& rendererName() const { return rendererName_; }
    bool isGles() const { return gles_; }
    bool vsyncOn() const { return vsync_; }
    // Drawable size in pixels (may exceed the window size on high-DPI screens).
    int drawableWidth() const { return drawW_; }
    int drawableHeight() const { return drawH_; }

    // Reads back the next drawn frame (before it is presented); take it with takeCapture().
    void requestCapture() { captureRequested_ = true; }
    std::optional<FrameImage> takeCapture();
    // Saves the first frame drawn at or after running time `at` as a PNG at `path`.
    void scheduleScreenshot(std::string path, double at);
    // True once the scheduled screenshot was written; its error (empty if none) otherwise.
    bool screenshotTaken() const { return screenshotTaken_; }
    const std::string& screenshotError() const { return screenshotError_; }

    // Wall time the last frame spent handing itself to the driver (the buffer swap, where a
    // software driver also draws): benchmarks take it out of the time our own code costs.
    double lastSwapSeconds() const { return lastSwapSeconds_; }

    void processEvents() override;
    void draw() override;

private:
    void handle(const SDL_Event& e);
    void updatePause();
    void refreshSize();
    Vec2 toPixels(float x, float y) const;
    std::optional<FrameImage> readFrame();

    Engine& engine_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    RenderSystem* renderer_ = nullptr;
    std::weak_ptr<void> rendererAlive_;
    std::string rendererName_;
    bool gles_ = false;
    bool vsync_ = false;
    int winW_ = 0, winH_ = 0, drawW_ = 0, drawH_ = 0;
    bool focusLost_ = false, minimised_ = false;
    bool captureRequested_ = false;
    std::optional<FrameImage> capture_;
    std::string screenshotPath_;
    double screenshotAt_ = 0;
    double lastSwapSeconds_ = 0;
    bool screenshotTaken_ = false;
    std::string screenshotError_;
    std::vector<std::pair<SDL_FingerID, int>> fingers_;
};

// Saves RGBA8 pixels (row 0 at the top) as a PNG. False with the reason in `error`.
bool savePng(const FrameImage& image, const std::string& path, std::string* error);

}  // namespace ls
