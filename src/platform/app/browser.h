#pragma once
// What differs when the game runs as a page in a web browser (WebAssembly): the page drives the
// frames, files persist only in a browser store that must be synced, addresses open in a new tab.
// On the desktop these are plain or do nothing, so callers need no conditional code. What the
// floors below need of the page (its file store, its text input) is in platform/core/page.h.

#include <functional>
#include <string>

#include "platform/core/page.h"

namespace ls {

struct FrameLoop {
    std::function<bool()> frame;  // runs one frame (or a batch); false ends the loop
    std::function<int()> finish;  // after the last frame; gives the exit status
};

// Desktop: runs the frames here and returns finish()'s status. Browser: hands the frames to the
// page's animation frames and never returns (the page lives on; finish runs after the last frame),
// so everything the frames use must outlive the caller.
int runFrameLoop(FrameLoop loop);

// The page's address query ("?scene=1&autoplay=1", without the '?'); empty on the desktop.
std::string pageQuery();
// The address of the page's folder, without a trailing slash ("http://127.0.0.1:8080" for a page
// at the root, "https://example.org/games/lodestone" deeper down); empty on the desktop. The
// bundled feeds are deployed beside the page, so their addresses start here.
std::string pageFolder();

// Says on the page and its console that the run ended, with its exit status; a no-op on the desktop.
void endPage(int status);

// Opens an address in a new browser tab; false when the browser refused (a pop-up blocker).
bool openInNewTab(const std::string& url);

// The canvas's backing size in pixels for the page's current layout: its CSS size times the
// device pixel ratio, capped so a large high-density screen does not cost more fill than the game
// needs. Sets the canvas to it; false when there is no canvas (or on the desktop).
bool fitCanvasToPage(int* width, int* height);

// A short buzz of the device, where the browser has one; a no-op on the desktop.
void vibrateDevice(int milliseconds);

}  // namespace ls
