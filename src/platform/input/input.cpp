/*
 * Collects input events into the state that game and UI read during one frame. A frame starts with
 * beginFrame(), which clears the previous frame's presses, text and ended touches; the inject
 * functions then add events, and the readers answer from the result. The state sits in a system of
 * the current engine. Injecting works the same during a grab: the flag is checked in the readers,
 * which then answer empty, while the raw readers and mousePosition() ignore it.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "platform/core/engine.h"

namespace ls {

namespace {

constexpr int kKeys = static_cast<int>(Key::Count);
constexpr int kButtons = 3;

// A touch plus an end held back until the next frame, so that its Began is still seen.
struct TouchSlot {
    Touch touch;
    bool endPending = false;  // ended in the frame it began
    TouchPhase pendingPhase = TouchPhase::Ended;
};

// slots is the truth and view a copy of it. The held arrays last across frames; the down and up
// arrays, text and edits belong to one frame.
struct State {
    std::vector<TouchSlot> slots;
    std::vector<Touch> view;  // touches() as handed out; rebuilt when slots change
    bool viewDirty = true;
    std::array<bool, kKeys> held{}, down{}, up{};
    std::array<bool, kButtons> buttonHeld{}, buttonDown{}, buttonUp{};
    Vec2 mouse{0, 0};
    std::string text;
    std::vector<TextEdit> edits;
};

// The run's input: the current engine's.
struct InputState final : EngineSystem {
    explicit InputState(Engine&) {}
    State state;
    bool grabbed = false;
};

State& state() {
    return Engine::get().system<InputState>().state;
}
bool& grabbedFlag() {
    return Engine::get().system<InputState>().grabbed;
}

const std::vector<Touch> kNoTouches;

int index(Key k) {
    // Key::Count or beyond lands on the last key instead of past the arrays. Entry 0, Unknown, is
    // never set by injectKey, so it reads false.
    return std::clamp(static_cast<int>(k), 0, kKeys - 1);
}

TouchSlot* findSlot(int fingerId) {
    for (auto& s : state().slots)
        if (s.touch.fingerId == fingerId) return &s;
    return nullptr;
}

}  // namespace

const std::vector<Touch>& Input::touches() {
    return grabbedFlag() ? kNoTouches : rawTouches();
}

const std::vector<Touch>& Input::rawTouches() {
    State& s = state();
    // References and pointers from touches(), getTouch() and findTouch() lead into view, so they
    // last only until the first read after a change.
    if (s.viewDirty) {
        s.view.clear();
        for (const auto& slot : s.slots) s.view.push_back(slot.touch);
        s.viewDirty = false;
    }
    return s.view;
}

const Touch& Input::getTouch(int i) {
    const auto& t = touches();
    assert(i >= 0 && i < static_cast<int>(t.size()) && "touch index past touchCount()");
    return t.at(static_cast<std::size_t>(i));
}

const Touch* Input::findTouch(int fingerId) {
    for (const auto& t : touches())
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

Vec2 Input::mousePosition() {
    return state().mouse;
}

bool Input::getMouseButton(int b) {
    return !grabbedFlag() && b >= 0 && b < kButtons && state().buttonHeld[b];
}
bool Input::getMouseButtonDown(int b) {
    return !grabbedFlag() && b >= 0 && b < kButtons && state().buttonDown[b];
}
bool Input::getMouseButtonUp(int b) {
    return !grabbedFlag() && b >= 0 && b < kButtons && state().buttonUp[b];
}

bool Input::getKey(Key k) {
    return !grabbedFlag() && state().held[index(k)];
}
bool Input::getKeyDown(Key k) {
    return !grabbedFlag() && state().down[index(k)];
}
bool Input::getKeyUp(Key k) {
    return !grabbedFlag() && state().up[index(k)];
}
bool Input::anyKeyDown() {
    if (grabbedFlag()) return false;
    const auto& d = state().down;
    return std::any_of(d.begin() + 1, d.end(), [](bool b) { return b; });
}
const std::string& Input::inputString() {
    static const std::string kNone;
    return grabbedFlag() ? kNone : state().text;
}
const std::vector<TextEdit>& Input::textEdits() {
    static const std::vector<TextEdit> kNone;
    return grabbedFlag() ? kNone : state().edits;
}

void Input::beginFrame() {
    State& s = state();
    // Ended touches must go before pending ends are applied, or a quick tap's end would never be
    // seen. A tap down and up in frame 1 reads Began there, turns Ended at the start of frame 2
    // and is erased at the start of frame 3.
    std::erase_if(s.slots, [](const TouchSlot& t) {
        return !t.endPending && (t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled);
    });
    for (auto& slot : s.slots) {
        if (slot.endPending) {
            slot.touch.phase = slot.pendingPhase;
            slot.endPending = false;
        } else {
            slot.touch.phase = TouchPhase::Stationary;
        }
        slot.touch.deltaPosition = Vec2(0);
    }
    s.down.fill(false);
    s.up.fill(false);
    s.buttonDown.fill(false);
    s.buttonUp.fill(false);
    s.text.clear();
    s.edits.clear();
    s.viewDirty = true;
}

void Input::injectTouch(int fingerId, Vec2 position, TouchPhase phase) {
    State& s = state();
    TouchSlot* slot = findSlot(fingerId);
    switch (phase) {
        case TouchPhase::Began:
            if (!slot) {
                s.slots.push_back({});
                slot = &s.slots.back();
            }
            // A finger already listed keeps its place in the order and loses any pending end.
            slot->touch = Touch{fingerId, position, Vec2(0), TouchPhase::Began};
            slot->endPending = false;
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (!slot || slot->endPending) return;
            // Movement adds up over the frame: moves from x 10 to 14 to 20 leave a delta of 10.
            slot->touch.deltaPosition += position - slot->touch.position;
            slot->touch.position = position;
            if (slot->touch.phase == TouchPhase::Stationary) slot->touch.phase = TouchPhase::Moved;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (!slot) return;
            slot->touch.deltaPosition += position - slot->touch.position;
            slot->touch.position = position;
            if (slot->touch.phase == TouchPhase::Began) {
                slot->endPending = true;
                slot->pendingPhase = phase;
            } else {
                slot->touch.phase = phase;
            }
            break;
    }
    s.viewDirty = true;
}

void Input::injectMouseMove(Vec2 position) {
    state().mouse = position;
    if (state().buttonHeld[0]) injectTouch(0, position, TouchPhase::Moved);
}

void Input::injectMouseButton(int button, bool down, Vec2 position) {
    if (button < 0 || button >= kButtons) return;
    State& s = state();
    s.mouse = position;
    if (down == s.buttonHeld[button]) return;
    s.buttonHeld[button] = down;
    (down ? s.buttonDown : s.buttonUp)[button] = true;
    if (button == 0) injectTouch(0, position, down ? TouchPhase::Began : TouchPhase::Ended);
}

void Input::injectKey(Key key, bool down) {
    const int i = index(key);
    if (i == 0) return;
    State& s = state();
    // Key repeat stops here, so holding Backspace gives one edit step in all.
    if (s.held[i] == down) return;
    s.held[i] = down;
    (down ? s.down : s.up)[i] = true;
    if (down && (key == Key::Backspace || key == Key::Return))
        s.edits.push_back({key == Key::Backspace ? TextEdit::Kind::Backspace : TextEdit::Kind::Return, {}});
}

void Input::injectText(std::string_view utf8) {
    if (utf8.empty()) return;
    State& s = state();
    s.text.append(utf8);
    // Text joins the previous run unless a key step came between: a, Backspace, b, c gives the
    // runs "a" and "bc" around one Backspace.
    if (s.edits.empty() || s.edits.back().kind != TextEdit::Kind::Text) s.edits.push_back({});
    s.edits.back().text.append(utf8);
}

void Input::reset() {
    // Held keys are dropped without an up being reported. The grab flag lies outside State and
    // needs its own reset.
    state() = State{};
    grabbedFlag() = false;
}

void Input::setGrabbed(bool grabbed) {
    if (grabbedFlag() == grabbed) return;
    grabbedFlag() = grabbed;
    if (grabbed) return;
    State& s = state();
    // A finger still down is unknown from here on, so its later moves and its end are ignored
    // until a new Began.
    s.slots.clear();
    s.viewDirty = true;
    s.down.fill(false);
    s.up.fill(false);
    s.buttonDown.fill(false);
    s.buttonUp.fill(false);
    // With the button marked as up, its real release later matches the state in injectMouseButton
    // and reports nothing. Held keys are kept, so a key pressed during the grab and still down
    // reads as held after it.
    s.buttonHeld.fill(false);
    s.text.clear();
    s.edits.clear();
}

bool Input::grabbed() {
    return grabbedFlag();
}

bool Input::rawKeyDown(Key k) {
    return state().down[index(k)];
}

}  // namespace ls
