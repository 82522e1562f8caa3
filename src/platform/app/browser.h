#pragma once
// What differs when the game runs as a page in a web browser (WebAssembly): the page drives the
// frames, files persist only in a browser store that must be synced, addresses open in a new tab.
// On the desktop these are plain or do nothing, so callers need no conditional code.

#include <functional>
#include <string>

namespace ls {

#ifdef __EMSCRIPTEN__
inline constexpr bool kInBrowser = true;
#else
inline constexpr bool kInBrowser = false;
#endif

struct FrameLoop {
    std::function<bool()> frame;  // runs one frame (or a batch); false ends the loop
    std::function<int()> finish;  // after the last frame; gives the exit status
};

// Desktop: runs the frames here and returns finish()'s status. Browser: hands the frames to the
// page's animation frames and never returns (the page lives on; finish runs after the last frame),
// so everything the frames use must outlive the caller.
int runFrameLoop(FrameLoop loop);

// The folder whose files survive a page reload ("/lodestone", kept in the browser's IndexedDB).
// Empty on the desktop, where the user's data folder is used.
std::string persistentFolder();

// Copies the persistent folder to the browser's store; a no-op on the desktop. Asynchronous in the
// browser: call it when a frame may lose a little time (scene loads, the page being hidden).
void syncPersistentFiles();

// The page's address query ("?scene=1&autoplay=1", without the '?'); empty on the desktop.
std::string pageQuery();
// The page's origin ("http://127.0.0.1:8080"); empty on the desktop.
std::string pageOrigin();

// Says on the page and its console that the run ended, with its exit status; a no-op on the desktop.
void endPage(int status);

// Opens an address in a new browser tab; false when the browser refused (a pop-up blocker).
bool openInNewTab(const std::string& url);

}  // namespace ls
