#include "platform/app/browser.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#endif

namespace ls {

#ifndef __EMSCRIPTEN__

int runFrameLoop(FrameLoop loop) {
    while (loop.frame()) {
    }
    return loop.finish ? loop.finish() : 0;
}

std::string persistentFolder() {
    return {};
}
void syncPersistentFiles() {}
std::string pageQuery() {
    return {};
}
std::string pageOrigin() {
    return {};
}
bool openInNewTab(const std::string&) {
    return false;
}
void endPage(int) {}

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
    const bool more = loop->frame();
    // Frame count and the time of the first one, for the page's tests and figures.
    EM_ASM({
        if (!Module["lodestoneFrames"]) Module["lodestoneFirstFrameMs"] = performance.now();
        Module["lodestoneFrames"] = (Module["lodestoneFrames"] || 0) + 1;
    });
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
EM_JS(char*, jsPageOrigin, (), {
    return allocateUTF8((typeof location !== "undefined") ? location.origin : "");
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

int runFrameLoop(FrameLoop loop) {
    current() = std::make_unique<FrameLoop>(std::move(loop));
    // 0 frames a second: the browser's animation frames pace the loop. Never returns.
    emscripten_set_main_loop(tick, 0, 1);
    return 0;
}

std::string persistentFolder() {
    return "/lodestone";
}

void syncPersistentFiles() {
    // The page's own script serialises syncs (one at a time, a pending one re-run after).
    EM_ASM({
        if (Module["lodestoneSync"]) Module["lodestoneSync"]();
    });
}

std::string pageQuery() {
    return takeJsString(jsPageQuery());
}

std::string pageOrigin() {
    return takeJsString(jsPageOrigin());
}

bool openInNewTab(const std::string& url) {
    return jsOpenInNewTab(url.c_str()) != 0;
}

#endif

}  // namespace ls
