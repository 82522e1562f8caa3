// The window's input: SDL's events (and a page's typing) into Input, and the window's own events
// (quit, focus, minimising, resizing) into the engine.

#include "platform/app/window.h"

#include <algorithm>
#include <string_view>

#include "platform/app/app_info.h"
#include "platform/app/browser.h"
#include "platform/input/input.h"

namespace ls {

namespace {

// Translates SDL's events into the engine's own input and window state, once per frame.
// processEvents opens the input frame, drains SDL's queue through handle and, in the browser, adds
// the page's size changes and typing. handle sends keys, text, mouse and touches to Input, using
// keyFor and buttonIndex for the codes, and turns window events into quitting, pausing or a size
// refresh. Mouse and touch positions are passed on in drawable pixels, and fingers_ carries touch
// ids from one event to the next.
Key keyFor(SDL_Scancode s) {
    // The three ranges are mapped by offset, so Key must list its letters, Alpha1 to Alpha9 and F1
    // to F12 in SDL's order without gaps: SDL_SCANCODE_C is A + 2 and becomes Key::A + 2.
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
        // SDL places 0 after 9, outside the range handled above, so it needs its own case.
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

// SDL numbers the buttons left, middle, right; Input gets left 0, right 1, middle 2. Other buttons
// give -1, which handle passes on without filtering.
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

}  // namespace

void WindowSystem::processEvents() {
    if (!window_) return;
    // The game asks for the screen to stay awake during a match; SDL's switch is the desktop's.
    const bool awake = AppInfo::sleepTimeout() == kSleepNeverSleep;
    // Compared with SDL's present setting, so the switch is thrown just when the wish and the
    // setting differ.
    if (awake != (SDL_IsScreenSaverEnabled() == SDL_FALSE)) {
        if (awake)
            SDL_DisableScreenSaver();
        else
            SDL_EnableScreenSaver();
    }
    // Must come before polling, so that everything handle injects belongs to the frame just begun.
    Input::beginFrame();
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if constexpr (kInBrowser) {
        // Rotation, a resize or full screen changes the page's layout without an SDL event.
        int w = 0, h = 0;
        // The drawable size is compared first, so an unchanged layout costs no refresh.
        if (fitCanvasToPage(&w, &h) && (w != drawW_ || h != drawH_)) refreshSize();
        // Typing into the page's hidden input, in order.
        for (const char c : takeTextEntryEdits()) {
            // These two arrive as characters but are meant as keys, so each becomes a press and a
            // release within the same frame. Everything else is passed on as text, one char at a
            // time.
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
                    // Focus and minimising are kept as separate flags, so regaining focus doesn't
                    // erase the fact that the window is minimised.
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
            // Repeats from a held key are dropped, so holding it gives one press until its
            // release.
            if (!e.key.repeat) Input::injectKey(keyFor(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            Input::injectText(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            // SDL also makes mouse events out of touches. They are skipped here and for the
            // buttons, since the finger events below already report the same touch.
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
            // SDL's finger ids can be arbitrary large numbers, so Input gets small ones starting
            // at 1; 0 here means the finger isn't known yet.
            int id = 0;
            for (auto& [finger, mapped] : fingers_)
                if (finger == e.tfinger.fingerId) id = mapped;
            if (!id) {
                // A move or lift of a finger whose press was not seen is ignored, so Input gets no
                // touch without a beginning.
                if (e.type != SDL_FINGERDOWN) break;
                id = 1;
                // One above the highest id in use, so it can't clash with a finger still down:
                // with 1 and 3 held the next is 4. Once all are lifted, numbering starts again at
                // 1.
                for (auto& f : fingers_) id = std::max(id, f.second + 1);
                fingers_.push_back({e.tfinger.fingerId, id});
            }
            // SDL gives finger positions as fractions of the window, so they scale straight to
            // pixels: x 0.5 on a drawable 1280 wide is 640.
            const Vec2 at(e.tfinger.x * static_cast<float>(drawW_), e.tfinger.y * static_cast<float>(drawH_));
            const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                     : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                              : TouchPhase::Moved;
            Input::injectTouch(id, at, phase);
            // Forgotten after the touch is injected, so the Ended phase still carries the id its
            // Began had.
            if (e.type == SDL_FINGERUP)
                std::erase_if(fingers_, [&](const auto& f) { return f.first == e.tfinger.fingerId; });
            break;
        }
        default:
            break;
    }
}

}  // namespace ls
