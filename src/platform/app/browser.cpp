#include "platform/app/browser.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/core/engine.h"
#include "platform/store/preference_store.h"
#endif

namespace ls {

#ifndef __EMSCRIPTEN__

int runFrameLoop(FrameLoop loop) {
    while (loop.frame()) {
    }
    return loop.finish ? loop.finish() : 0;
}

std::string pageQuery() {
    return {};
}
std::string pageFolder() {
    return {};
}
bool openInNewTab(const std::string&) {
    return false;
}
void endPage(int) {}
bool fitCanvasToPage(int*, int*) {
    return false;
}
void vibrateDevice(int) {}

#else

void endPage(int status) {
    std::printf("lodestone: the run ended with status %d\n", status);
    std::fflush(stdout);
    EM_ASM(
        {
            Module["lodestoneStatus"] = $0;
            if (Module["setStatus"])
                Module["setStatus"]($0 == 0 ? "The game has ended. Reload the page to play again."
                                            : "The game stopped (status " + $0 + "); the console says why.");
        },
        status);
}

namespace {
// Owned here because main() has returned to the page by the time the frames run.
std::unique_ptr<FrameLoop>& current() {
    static std::unique_ptr<FrameLoop> loop;
    return loop;
}

void tick() {
    FrameLoop* loop = current().get();
    if (!loop) return;
    const double started = emscripten_get_now();
    const bool more = loop->frame();
    // Frame count, the time of the first one and the main thread's time spent in frames, for the
    // page's tests and figures.
    EM_ASM(
        {
            if (!Module["lodestoneFrames"]) Module["lodestoneFirstFrameMs"] = performance.now();
            Module["lodestoneFrames"] = (Module["lodestoneFrames"] || 0) + 1;
            Module["lodestoneBusyMs"] = (Module["lodestoneBusyMs"] || 0) + $0;
        },
        emscripten_get_now() - started);
    if (more) return;
    emscripten_cancel_main_loop();
    const int status = loop->finish ? loop->finish() : 0;
    current().reset();
    endPage(status);
}

std::string takeJsString(char* s) {
    std::string out = s ? s : "";
    std::free(s);
    return out;
}

// clang-format off
EM_JS(char*, jsPageQuery, (), {
    var q = (typeof location !== "undefined") ? location.search : "";
    if (q.charAt(0) === "?") q = q.substring(1);
    return allocateUTF8(q);
});
EM_JS(char*, jsPageFolder, (), {
    if (typeof location === "undefined") return allocateUTF8("");
    var path = location.pathname.substring(0, location.pathname.lastIndexOf("/"));
    return allocateUTF8(location.origin + path);
});
// The backing size: CSS size times the pixel ratio, the ratio at most 2 and the whole at most
// about 4 million pixels (a 4K monitor at ratio 2 would be 8).
EM_JS(int, jsFitCanvas, (int* out), {
    var c = Module["canvas"];
    if (!c || !c.getBoundingClientRect) return 0;
    var r = c.getBoundingClientRect();
    var cssW = Math.max(1, r.width), cssH = Math.max(1, r.height);
    var ratio = Math.min(window.devicePixelRatio || 1, 2);
    ratio = Math.min(ratio, Math.sqrt(4.2e6 / (cssW * cssH)));
    var w = Math.max(1, Math.round(cssW * ratio)), h = Math.max(1, Math.round(cssH * ratio));
    if (c.width !== w) c.width = w;
    if (c.height !== h) c.height = h;
    HEAP32[out >> 2] = w;
    HEAP32[(out >> 2) + 1] = h;
    return 1;
});
EM_JS(void, jsVibrate, (int ms), {
    try {
        if (navigator.vibrate) navigator.vibrate(ms);
    } catch (e) {
    }
});
EM_JS(int, jsOpenInNewTab, (const char* url), {
    // With noopener the browser returns null even when the tab opened; only an exception is a refusal.
    try {
        window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on
}  // namespace

// The page's tests read the profile through this (Module.lodestonePreference in pre.js): the
// value of `key` as an int ("" when missing) or a string. Takes ownership of `key`.
extern "C" EMSCRIPTEN_KEEPALIVE const char* lodestone_preference(char* key, int asInt) {
    static std::string out;
    const std::string k = key ? key : "";
    std::free(key);
    out.clear();
    if (!Engine::current()) return out.c_str();  // the run is over: no store to read
    PreferenceStore& store = PreferenceStore::current();
    if (asInt) {
        const int v = store.getInt(k, INT_MIN);
        out = v == INT_MIN ? "" : std::to_string(v);
    } else {
        out = store.getString(k, "");
    }
    return out.c_str();
}

int runFrameLoop(FrameLoop loop) {
    current() = std::make_unique<FrameLoop>(std::move(loop));
    // 0 frames a second: the browser's animation frames pace the loop. Never returns.
    emscripten_set_main_loop(tick, 0, 1);
    return 0;
}

std::string pageQuery() {
    return takeJsString(jsPageQuery());
}

std::string pageFolder() {
    return takeJsString(jsPageFolder());
}

bool openInNewTab(const std::string& url) {
    return jsOpenInNewTab(url.c_str()) != 0;
}

bool fitCanvasToPage(int* width, int* height) {
    int size[2] = {0, 0};
    if (!jsFitCanvas(size)) return false;
    *width = size[0];
    *height = size[1];
    return true;
}

void vibrateDevice(int milliseconds) {
    jsVibrate(milliseconds);
}

#endif

}  // namespace ls
