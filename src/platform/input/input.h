#pragma once
// Pointer, touch and keyboard state for the current frame. The window feeds it from SDL events at
// the start of each frame (platform events phase); headless runs leave it empty unless a test
// injects events. The mouse is touch 0 while its left button is held; real fingers get ids from 1.
//
// Per-frame state ("went down this frame", typed text, ended touches) is cleared by beginFrame(),
// which the window calls before reading the frame's events. Headless tests call it themselves
// between frames. The state is the current engine's (engine.h: run state).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace ls {

// clang-format off
enum class Key : std::uint8_t {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Escape, Return, Backspace, Tab, Space, Delete, Home, End,
    LeftArrow, RightArrow, UpArrow, DownArrow,
    LeftShift, RightShift, LeftControl, RightControl,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
// clang-format on

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

// One step of typing, in the order it was typed: a run of text, a Backspace or a Return.
struct TextEdit {
    enum class Kind : std::uint8_t { Text, Backspace, Return };
    Kind kind = Kind::Text;
    std::string text;  // UTF-8, for Text only
};

struct Touch {
    int fingerId = 0;          // 0: the mouse; 1 and up: fingers
    Vec2 position{0, 0};       // screen pixels, origin top left, y down
    Vec2 deltaPosition{0, 0};  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // --- reading (game and UI) ---
    // Touches in this frame, in the order they began; ended ones stay for the frame they ended in.
    static const std::vector<Touch>& touches();
    static int touchCount() { return static_cast<int>(touches().size()); }
    // The i-th touch of touches(); i must be below touchCount().
    static const Touch& getTouch(int i);
    // The touch with this finger id, or null.
    static const Touch* findTouch(int fingerId);

    // The last known mouse position in screen pixels (also while no button is held).
    static Vec2 mousePosition();
    // Left (0), right (1) or middle (2) button held / pressed this frame / released this frame.
    static bool getMouseButton(int button);
    static bool getMouseButtonDown(int button);
    static bool getMouseButtonUp(int button);

    // Held now / went down this frame / went up this frame.
    static bool getKey(Key key);
    static bool getKeyDown(Key key);
    static bool getKeyUp(Key key);
    // True when any key went down this frame.
    static bool anyKeyDown();
    // Text typed this frame, UTF-8 (empty if none). Control keys are not in it: read Backspace and
    // Return with getKeyDown.
    static const std::string& inputString();
    // This frame's typing in the order typed: text runs, Backspace and Return presses. A text
    // field must apply these in order, or a letter typed after a Backspace in the same frame is
    // the one it erases.
    static const std::vector<TextEdit>& textEdits();

    // --- feeding (the window, and tests) ---
    // Starts a frame: drops touches that ended, marks the rest stationary, clears keys-down/up,
    // mouse-down/up and text. A touch that began and ended in one frame ends now, so a quick tap
    // is seen as Began in one frame and Ended in the next.
    static void beginFrame();
    // A touch event at `position` (screen pixels). Began adds the touch (or restarts it), Moved
    // updates it, Ended/Canceled mark it; events for an unknown finger other than Began are ignored.
    static void injectTouch(int fingerId, Vec2 position, TouchPhase phase);
    // A mouse event: moves the pointer and, for button 0, drives touch 0.
    static void injectMouseMove(Vec2 position);
    static void injectMouseButton(int button, bool down, Vec2 position);
    // A key going down (repeats of a held key are ignored) or up. Backspace and Return going down
    // are also typing steps (textEdits()).
    static void injectKey(Key key, bool down);
    // Appends typed UTF-8 text to this frame's inputString() and textEdits().
    static void injectText(std::string_view utf8);
    // Forgets everything (held keys and buttons too): focus loss.
    static void reset();

    // --- grabbing (a full-screen ad) ---
    // While grabbed, every reader above sees no touches, keys, buttons or text; the owner of the
    // grab reads what comes in through the raw readers. Releasing drops the touches and the
    // frame's presses, so the click that ended the grab reaches nobody else.
    static void setGrabbed(bool grabbed);
    static bool grabbed();
    static const std::vector<Touch>& rawTouches();
    static bool rawKeyDown(Key key);
};

}  // namespace ls
