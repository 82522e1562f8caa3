/*
 * Connects the game to hooks that the page may install on the Emscripten Module object; a hook
 * that is not installed is skipped. Outside Emscripten the stubs in the first branch are compiled
 * instead, so callers need no platform check. Text goes out as C strings, and typed edits come
 * back as one heap string that is copied and released.
 */
#include "platform/core/page.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#endif

namespace ls {

#ifndef __EMSCRIPTEN__

std::string persistentFolder() {
    return {};
}
void syncPersistentFiles() {}
void beginTextEntry(const std::string&, bool) {}
void updateTextEntry(const std::string&) {}
void endTextEntry() {}
std::string takeTextEntryEdits() {
    return {};
}

#else

namespace {
// clang-format off
EM_JS(void, jsBeginTextEntry, (const char* text, int selectAll), {
    if (Module["lodestoneTextBegin"]) Module["lodestoneTextBegin"](UTF8ToString(text), selectAll != 0);
});
EM_JS(void, jsUpdateTextEntry, (const char* text), {
    if (Module["lodestoneTextUpdate"]) Module["lodestoneTextUpdate"](UTF8ToString(text));
});
EM_JS(void, jsEndTextEntry, (), {
    if (Module["lodestoneTextEnd"]) Module["lodestoneTextEnd"]();
});
EM_JS(char*, jsTakeTextEntryEdits, (), {
    return allocateUTF8(Module["lodestoneTextTake"] ? Module["lodestoneTextTake"]() : "");
});
// clang-format on
}  // namespace

std::string persistentFolder() {
    return "/lodestone";
}

void syncPersistentFiles() {
    // The page's own script serialises syncs (one at a time, a pending one re-run after).
    EM_ASM({
        if (Module["lodestoneSync"]) Module["lodestoneSync"]();
    });
}

void beginTextEntry(const std::string& text, bool selectAll) {
    jsBeginTextEntry(text.c_str(), selectAll ? 1 : 0);
}
void updateTextEntry(const std::string& text) {
    jsUpdateTextEntry(text.c_str());
}
void endTextEntry() {
    jsEndTextEntry();
}
std::string takeTextEntryEdits() {
    char* s = jsTakeTextEntryEdits();
    std::string out = s ? s : "";
    // allocateUTF8 takes the string from the C heap, so ownership ends here once out holds its
    // copy; without the free, each call would leak.
    std::free(s);
    return out;
}

#endif

}  // namespace ls
