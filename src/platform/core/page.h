#pragma once
// What the floors below the app need of the page when the game runs in a web browser: whether it
// does, the browser store its files persist in, and the hidden text input a phone types into.
// No-ops on the desktop. The rest of the page is platform/app/browser.h.

#include <string>

namespace ls {

#ifdef __EMSCRIPTEN__
inline constexpr bool kInBrowser = true;
#else
inline constexpr bool kInBrowser = false;
#endif

// The folder whose files survive a page reload ("/lodestone", kept in the browser's IndexedDB).
// Empty on the desktop, where the user's data folder is used.
std::string persistentFolder();

// Copies the persistent folder to the browser's store; a no-op on the desktop. Asynchronous in the
// browser: call it when a frame may lose a little time (scene loads, the page being hidden).
void syncPersistentFiles();

// The page's hidden text input, focused while a text field is edited so a phone raises its
// keyboard. begin hands it the field's text (selected when the first key replaces it), update
// keeps it equal to the field's, end lets go of it. No-ops on the desktop.
void beginTextEntry(const std::string& text, bool selectAll);
void updateTextEntry(const std::string& text);
void endTextEntry();
// What was typed into the page's input since the last call, in order: UTF-8 text, with '\b' for a
// Backspace and '\r' for Return. Empty on the desktop.
std::string takeTextEntryEdits();

}  // namespace ls
