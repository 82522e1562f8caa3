#include "platform/app/window.h"

#include "platform/audio/audio.h"

#include "platform/app/app_info.h"

#include <SDL_image.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/app/app.h"
#include "platform/app/browser.h"
#include "platform/app/command_line.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/gl_api.h"
#include "platform/render/renderer.h"

namespace ls {

namespace {

Key keyFor(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
        case SDL_SCANCODE_0:
            return Key::Alpha0;
        case SDL_SCANCODE_ESCAPE:
            return Key::Escape;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return Key::Return;
        case SDL_SCANCODE_BACKSPACE:
            return Key::Backspace;
        case SDL_SCANCODE_TAB:
            return Key::Tab;
        case SDL_SCANCODE_SPACE:
            return Key::Space;
        case SDL_SCANCODE_DELETE:
            return Key::Delete;
        case SDL_SCANCODE_HOME:
            return Key::Home;
        case SDL_SCANCODE_END:
            return Key::End;
        case SDL_SCANCODE_LEFT:
            return Key::LeftArrow;
        case SDL_SCANCODE_RIGHT:
            return Key::RightArrow;
        case SDL_SCANCODE_UP:
            return Key::UpArrow;
        case SDL_SCANCODE_DOWN:
            return Key::DownArrow;
        case SDL_SCANCODE_LSHIFT:
            return Key::LeftShift;
        case SDL_SCANCODE_RSHIFT:
            return Key::RightShift;
        case SDL_SCANCODE_LCTRL:
            return Key::LeftControl;
        case SDL_SCANCODE_RCTRL:
            return Key::RightControl;
        default:
            return Key::Unknown;
    }
}

int buttonIndex(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

struct ContextKind {
    int profile, major, minor;
    bool gles;
    const char* label;
};

}  // namespace

std::uint32_t FrameImage::rgba(int x, int y) const {
    const auto* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

namespace {

// A growing buffer SDL can write a PNG into. SDL_image writes through its stream without checking
// what each write did, so a file that refuses bytes (a full disk, /dev/full) went unnoticed: the
// bytes are made here and written to the file below, every step checked.
struct PngBuffer {
    std::vector<std::uint8_t> bytes;
    std::size_t at = 0;

    static PngBuffer& of(SDL_RWops* rw) { return *static_cast<PngBuffer*>(rw->hidden.unknown.data1); }
    static Sint64 size(SDL_RWops* rw) { return static_cast<Sint64>(of(rw).bytes.size()); }
    static Sint64 seek(SDL_RWops* rw, Sint64 offset, int whence) {
        PngBuffer& b = of(rw);
        const Sint64 base = whence == RW_SEEK_SET   ? 0
                            : whence == RW_SEEK_CUR ? static_cast<Sint64>(b.at)
                                                    : static_cast<Sint64>(b.bytes.size());
        if (base + offset < 0) return -1;
        b.at = static_cast<std::size_t>(base + offset);
        return static_cast<Sint64>(b.at);
    }
    static std::size_t read(SDL_RWops*, void*, std::size_t, std::size_t) { return 0; }
    static std::size_t write(SDL_RWops* rw, const void* data, std::size_t size, std::size_t count) {
        PngBuffer& b = of(rw);
        const std::size_t n = size * count;
        if (b.bytes.size() < b.at + n) b.bytes.resize(b.at + n);
        std::memcpy(b.bytes.data() + b.at, data, n);
        b.at += n;
        return count;
    }
    static int close(SDL_RWops* rw) {
        SDL_FreeRW(rw);
        return 0;
    }
};

bool writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
    if (!ok) error = std::strerror(errno ? errno : EIO);
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    return ok;
}

}  // namespace

bool savePng(const FrameImage& image, const std::string& path, std::string* error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        if (error) *error = "no frame to save";
        return false;
    }
    // The framebuffer's alpha is a by-product of blending; a screenshot is opaque.
    std::vector<std::uint8_t> opaque = image.pixels;
    for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(opaque.data(), image.width, image.height, 32,
                                                              image.width * 4, SDL_PIXELFORMAT_ABGR8888);
    if (!surface) {
        if (error) *error = SDL_GetError();
        return false;
    }
    PngBuffer png;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(surface);
        if (error) *error = SDL_GetError();
        return false;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = &PngBuffer::size;
    rw->seek = &PngBuffer::seek;
    rw->read = &PngBuffer::read;
    rw->write = &PngBuffer::write;
    rw->close = &PngBuffer::close;
    rw->hidden.unknown.data1 = &png;
    const int rc = IMG_SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (rc != 0 || png.bytes.empty()) {
        if (error) *error = IMG_GetError();
        return false;
    }
    std::string why;
    if (!writeWholeFile(path, png.bytes, why)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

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

Vec2 WindowSystem::toPixels(float x, float y) const {
    const float sx = winW_ > 0 ? static_cast<float>(drawW_) / static_cast<float>(winW_) : 1.0f;
    const float sy = winH_ > 0 ? static_cast<float>(drawH_) / static_cast<float>(winH_) : 1.0f;
    return {x * sx, y * sy};
}

void WindowSystem::updatePause() {
    engine_.setPaused(focusLost_ || minimised_);
}

void WindowSystem::processEvents() {
    if (!window_) return;
    // The game asks for the screen to stay awake during a match; SDL's switch is the desktop's.
    const bool awake = AppInfo::sleepTimeout() == kSleepNeverSleep;
    if (awake != (SDL_IsScreenSaverEnabled() == SDL_FALSE)) {
        if (awake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    Input::beginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if constexpr (kInBrowser) {
        // Rotation, a resize or full screen changes the page's layout without an SDL event.
        int w = 0, h = 0;
        if (fitCanvasToPage(&w, &h) && (w != drawW_ || h != drawH_)) refreshSize();
        // Typing into the page's hidden input, in order.
        for (const char c : takeTextEntryEdits()) {
            if (c == '\b' || c == '\r') {
                const Key key = c == '\b' ? Key::Backspace : Key::Return;
                Input::injectKey(key, true);
                Input::injectKey(key, false);
            } else {
                Input::injectText(std::string_view(&c, 1));
            }
        }
    }
}

void WindowSystem::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            engine_.quit();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    focusLost_ = true;
                    Input::reset();  // keys released elsewhere would stay held
                    updatePause();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    focusLost_ = false;
                    updatePause();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimised_ = true;
                    updatePause();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    minimised_ = false;
                    updatePause();
                    refreshSize();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    refreshSize();
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!e.key.repeat) Input::injectKey(keyFor(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            Input::injectText(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                Input::injectMouseMove(
                    toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID)
                Input::injectMouseButton(
                    buttonIndex(e.button.button), e.type == SDL_MOUSEBUTTONDOWN,
                    toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            int id = 0;
            for (auto& [finger, mapped] : fingers_)
                if (finger == e.tfinger.fingerId) id = mapped;
            if (!id) {
                if (e.type != SDL_FINGERDOWN) break;
                id = 1;
                for (auto& f : fingers_) id = std::max(id, f.second + 1);
                fingers_.push_back({e.tfinger.fingerId, id});
            }
            const Vec2 at(e.tfinger.x * static_cast<float>(drawW_), e.tfinger.y * static_cast<float>(drawH_));
            const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                     : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                              : TouchPhase::Moved;
            Input::injectTouch(id, at, phase);
            if (e.type == SDL_FINGERUP)
                std::erase_if(fingers_, [&](const auto& f) { return f.first == e.tfinger.fingerId; });
            break;
        }
        default:
            break;
    }
}

std::optional<FrameImage> WindowSystem::readFrame() {
    if (!window_ || drawW_ <= 0 || drawH_ <= 0) return std::nullopt;
    FrameImage img;
    img.width = drawW_;
    img.height = drawH_;
    img.pixels.resize(static_cast<std::size_t>(drawW_) * drawH_ * 4);
    const gl::Api& g = gl::api();
    g.PixelStorei(GL_PACK_ALIGNMENT, 1);
    g.ReadPixels(0, 0, drawW_, drawH_, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    // GL's rows start at the bottom.
    const std::size_t row = static_cast<std::size_t>(drawW_) * 4;
    std::vector<std::uint8_t> tmp(row);
    for (int y = 0; y < drawH_ / 2; ++y) {
        auto* a = img.pixels.data() + static_cast<std::size_t>(y) * row;
        auto* b = img.pixels.data() + static_cast<std::size_t>(drawH_ - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    return img;
}

std::optional<FrameImage> WindowSystem::takeCapture() {
    auto out = std::move(capture_);
    capture_.reset();
    return out;
}

void WindowSystem::scheduleScreenshot(std::string path, double at) {
    screenshotPath_ = std::move(path);
    screenshotAt_ = at;
    screenshotTaken_ = false;
    screenshotError_.clear();
}

void WindowSystem::draw() {
    if (!window_ || !renderer_ || rendererAlive_.expired()) return;
    renderer_->render();
    if (captureRequested_) {
        capture_ = readFrame();
        captureRequested_ = false;
    }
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
            if (spent < budget) SDL_Delay(static_cast<Uint32>((budget - spent) * 1000));
        }
    }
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

int runWindowed(Engine& engine, const AppOptions& options) {
    WindowedRun run(engine, options);
    if (run.begin())
        while (run.frame()) {
        }
    return run.end();
}

}  // namespace ls
