// The window itself (opening it with a GL context, its size, presenting frames) and the windowed
// run; its input is in window_input.cpp and its screenshots in window_capture.cpp.

#include "platform/app/window.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/app/app.h"
#include "platform/app/browser.h"
#include "platform/app/command_line.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/render/gl_api.h"
#include "platform/render/renderer.h"

namespace ls {

namespace {

// One sort of GL context for open() to try; the label appears in the failure message.
struct ContextKind {
    int profile, major, minor;
    bool gles;
    const char* label;
};

}  // namespace

WindowSystem::WindowSystem(Engine& engine) : engine_(engine) {}

WindowSystem::~WindowSystem() {
    close();
}

bool WindowSystem::open(const WindowSettings& settings, std::string* error) {
    close();
    auto fail = [&](std::string why) {
        close();
        if (error) *error = std::move(why);
        return false;
    };
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return fail(std::string("cannot start SDL video: ") + SDL_GetError());
        // Held for the process, so destroying a window does not unload the GL driver.
        if (SDL_GL_LoadLibrary(nullptr) != 0)
            return fail(std::string("cannot load the GL library: ") + SDL_GetError());
    }

    const ContextKind kinds[] = {{SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true, "OpenGL ES 3.0"},
                                 {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false, "OpenGL 3.3 core"}};
    Uint32 flags = SDL_WINDOW_OPENGL | (settings.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    // A page sizes its canvas itself (fitCanvasToPage): SDL's own resizing would undo it.
    if (!kInBrowser) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.resizable && !kInBrowser) flags |= SDL_WINDOW_RESIZABLE;
    std::string why;
    for (const ContextKind& k : kinds) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, k.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, k.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, k.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        // Fitted to the display it opens on: a window larger than the usable area is scaled down
        // to fit, keeping its shape.
        int width = std::max(1, settings.width), height = std::max(1, settings.height);
        // The offscreen driver's made-up display says nothing about a real one.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool realDisplay = driver && std::string_view(driver) != "offscreen" && !settings.hidden;
        SDL_Rect usable;
        if (realDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            const double fit = std::min(
                {1.0, usable.w / static_cast<double>(width), usable.h / static_cast<double>(height)});
            width = std::max(1, static_cast<int>(width * fit));
            height = std::max(1, static_cast<int>(height * fit));
        }
        window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
        if (!window_) {
            why = std::string("cannot create the window: ") + SDL_GetError();
            continue;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_) {
            gles_ = k.gles;
            break;
        }
        why = std::string("cannot create an ") + k.label + " context: " + SDL_GetError();
        Log::platform().info(why);
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!context_) return fail(why.empty() ? "no GL context" : why);
    SDL_GL_MakeCurrent(window_, context_);

    std::string loadError;
    if (!gl::load(&loadError)) return fail(loadError);
    const auto str = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(gl::api().GetString(name));
        return std::string(s ? s : "?");
    };
    rendererName_ = str(GL_RENDERER);
    Log::platform().info("GL_RENDERER: " + rendererName_);
    Log::platform().info("GL_VERSION: " + str(GL_VERSION) +
                         (gles_ ? " (ES context)" : " (desktop core context)"));

    vsync_ = false;
    if (settings.vsync) vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync_) SDL_GL_SetSwapInterval(0);
    if (settings.vsync && !vsync_) Log::platform().info("No vsync; frames are paced by the loop");

    renderer_ = &engine_.system<RenderSystem>();
    rendererAlive_ = renderer_->lifetime();
    std::string gpuError;
    if (!renderer_->attachGpu(gles_, &gpuError)) return fail(gpuError);
    refreshSize();
    SDL_StartTextInput();
    return true;
}

// Can be called repeatedly or on a half-opened window, as each step checks what exists. The GPU
// side is detached first because releasing GL objects needs their context alive and current; the
// context then goes before its window.
void WindowSystem::close() {
    if (renderer_ && !rendererAlive_.expired() && context_) {
        SDL_GL_MakeCurrent(window_, context_);
        renderer_->detachGpu();
        renderer_->setScreenSize(1280, 720);
    }
    renderer_ = nullptr;
    rendererAlive_.reset();
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) {
        SDL_StopTextInput();
        SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
    // SDL video and the GL library stay loaded for the rest of the process: unloading the driver
    // leaves its allocations to the leak checker without names, and a later window (tests open
    // several) starts faster.
    if (focusLost_ || minimised_) engine_.setPaused(false);
    // Reset so that a later window does not begin with a stale pause reason or fingers whose
    // release was never seen.
    focusLost_ = minimised_ = false;
    fingers_.clear();
}

void WindowSystem::refreshSize() {
    if (!window_) return;
    SDL_GetWindowSize(window_, &winW_, &winH_);
    // In a page the canvas follows the page's layout; SDL keeps reporting the size it was made
    // with and scales pointer positions to it, which toPixels undoes.
    if (!fitCanvasToPage(&drawW_, &drawH_)) SDL_GL_GetDrawableSize(window_, &drawW_, &drawH_);
    if (drawW_ <= 0 || drawH_ <= 0) {
        drawW_ = winW_;
        drawH_ = winH_;
    }
    if (renderer_ && !rendererAlive_.expired()) renderer_->setScreenSize(drawW_, drawH_);
}

// Mouse events come in window units while the renderer works in pixels. With a 1280x720 window and
// a 2560x1440 drawable, (100, 50) becomes (200, 100). A window size of zero falls back to a scale
// of 1.
Vec2 WindowSystem::toPixels(float x, float y) const {
    const float sx = winW_ > 0 ? static_cast<float>(drawW_) / static_cast<float>(winW_) : 1.0f;
    const float sy = winH_ > 0 ? static_cast<float>(drawH_) / static_cast<float>(winH_) : 1.0f;
    return {x * sx, y * sy};
}

// Either reason is enough to pause, so regaining focus while still minimised does not resume the
// engine.
void WindowSystem::updatePause() {
    engine_.setPaused(focusLost_ || minimised_);
}

void WindowSystem::draw() {
    if (!window_ || !renderer_ || rendererAlive_.expired()) return;
    renderer_->render();
    if (captureRequested_) {
        capture_ = readFrame();
        captureRequested_ = false;
    }
    // Tries once: either a success or a stored error stops further attempts. The tiny tolerance
    // covers rounding, as sixty steps of 1/60 s may add up to just under 1.
    if (!screenshotPath_.empty() && !screenshotTaken_ && screenshotError_.empty() &&
        engine_.runningTime() + 1e-9 >= screenshotAt_) {
        auto frame = readFrame();
        std::string why = "no frame";
        if (frame && savePng(*frame, screenshotPath_, &why)) {
            screenshotTaken_ = true;
            Log::platform().info("Saved a screenshot to " + screenshotPath_);
        } else {
            screenshotError_ = "cannot save the screenshot '" + screenshotPath_ + "': " + why;
        }
    }
    // Times the swap alone; with vsync on, this includes any wait for the display.
    const std::uint64_t before = SDL_GetPerformanceCounter();
    SDL_GL_SwapWindow(window_);
    lastSwapSeconds_ = static_cast<double>(SDL_GetPerformanceCounter() - before) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
}

WindowedRun::WindowedRun(Engine& engine, const AppOptions& options) : engine_(engine), options_(options) {}

bool WindowedRun::begin() {
    if (engine_.headless()) {
        std::fprintf(stderr, "lodestone: a windowed run needs an engine made with headless off\n");
        status_ = 1;
        return false;
    }
    WindowSystem& window = engine_.system<WindowSystem>();
    std::string error;
    WindowSettings ws;
    if (options_.windowWidth > 0) {
        ws.width = options_.windowWidth;
        ws.height = options_.windowHeight;
    }
    if (!window.open(ws, &error)) {
        std::fprintf(stderr, "lodestone: %s\n", error.c_str());
        status_ = 1;
        return false;
    }
    window_ = &window;
    // Sound is for windowed runs only; without a device (or when the run is silent) it stays off.
    {
        std::string why;
        if (!Audio::open(&why)) Log::platform().info("No sound: " + why);
    }
    if (!options_.screenshot.empty())
        window_->scheduleScreenshot(options_.screenshot, options_.screenshotAt.value_or(0));
    last_ = first_ = SDL_GetPerformanceCounter();
    return true;
}

// Runs one frame and returns false when the run should stop: on a quit request, a failed
// screenshot or the time limit.
bool WindowedRun::frame() {
    if (engine_.quitRequested()) return false;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const Uint64 now = SDL_GetPerformanceCounter();
    const double dt = static_cast<double>(now - last_) / frequency;
    last_ = now;
    engine_.advanceFrame(dt);
    ++frames_;
    if (!window_->screenshotError().empty()) return false;
    if (options_.seconds && engine_.runningTime() >= *options_.seconds) return false;
    // In a browser the page's animation frames pace the loop; sleeping there would stall the page.
    if constexpr (!kInBrowser) {
        constexpr double kPacedFrame = 1.0 / 60.0;
        // Without focus, or with game time stopped (a pause, an end panel), nothing moves but the
        // UI: a few frames a second keep it answering without spending a core on it.
        constexpr double kIdleFrame = 1.0 / 15.0;
        const bool idle = engine_.paused() || engine_.timeScale() == 0;
        if (idle || !window_->vsyncOn()) {
            const double budget = idle ? kIdleFrame : kPacedFrame;
            const double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
            // Sleeps away what is left of the frame. With 5 ms spent of 16.7 the delay is 11 ms,
            // as the fraction is dropped. An idle frame gets a budget of about 67 ms, even with
            // vsync on.
            if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000));
        }
    }
    // Asked again because the frame just run may have requested the quit.
    return !engine_.quitRequested();
}

int WindowedRun::end() {
    if (!window_) return status_;
    const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - first_) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
    if (frames_ > 0 && seconds > 0) {
        char line[96];
        std::snprintf(line, sizeof line, "Drew %llu frames in %.1f s (%.1f a second)",
                      static_cast<unsigned long long>(frames_), seconds,
                      static_cast<double>(frames_) / seconds);
        Log::platform().info(line);
    }
    if (!window_->screenshotError().empty()) {
        std::fprintf(stderr, "lodestone: %s\n", oneLine(window_->screenshotError()).c_str());
        status_ = 1;
    } else if (!options_.screenshot.empty() && !window_->screenshotTaken()) {
        std::fprintf(stderr, "lodestone: no screenshot was taken: the run ended before %.2f s\n",
                     options_.screenshotAt.value_or(0));
        status_ = 1;
    }
    Audio::close();
    window_->close();
    window_ = nullptr;
    return status_;
}

// end() is called even when begin() fails, as it supplies the exit status. The loop body is empty
// because frame() does all the work.
int runWindowed(Engine& engine, const AppOptions& options) {
    WindowedRun run(engine, options);
    if (run.begin())
        while (run.frame()) {
        }
    return run.end();
}

}  // namespace ls
