#pragma once
// UiSystem: the engine service behind the canvases. In the platform-events phase it reads Input
// (touches, the mouse as touch 0, typed text, Backspace, Return, arrows and WASD) and routes
// pointer presses to the topmost canvas first: highest sorting order, and within a canvas later
// siblings and children above their parents. When the renderer asks (or a test calls
// buildDrawList) it lays the canvases out and appends their quads, lowest sorting order first.
// Get it with engine.system<UiSystem>(); canvases register themselves when they wake.
//
// A press goes to the nearest pointer handler (button, slider, field, joystick) at or above the
// topmost raycast target under it; a target with no handler (a panel) just swallows the press.
// A click is a press that ends over the element it began on.

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/ref.h"
#include "platform/render/ui_draw_list.h"
#include "platform/ui/ui_element.h"

namespace ls {

class Canvas;
class InputField;
class FontLibrary;

class UiSystem final : public EngineSystem {
public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;

    // Reads this frame's Input and dispatches it (called by the engine each frame).
    void processEvents() override;

    // The screen in pixels: the override if set, else the window's drawable size (1280x720
    // headless).
    Vec2 screenSize() const;
    void setScreenSizeOverride(std::optional<Vec2> size) { screenOverride_ = size; }

    // Clears `out` and fills it with this frame's quads. Works headless.
    void buildDrawList(UiDrawList& out);

    // The topmost raycast target under `pixel` (screen pixels, top-left origin), or null.
    UiElement* raycast(Vec2 pixel);
    bool isPointerOverUi(Vec2 pixel) { return raycast(pixel) != nullptr; }

    // Pointer injection, in screen pixels; processEvents feeds Input's touches through these.
    void pointerDown(int pointerId, Vec2 position);
    void pointerMove(int pointerId, Vec2 position);
    void pointerUp(int pointerId, Vec2 position);
    // Text and editing keys for the focused input field (ignored when none is focused).
    void typeText(std::string_view utf8);
    void pressBackspace();
    void pressReturn();

    // The keyboard's steering axis (arrows and WASD, each component -1..1, y up), zero while an
    // input field has focus. Read by joysticks. Tests may set it; processEvents overwrites it.
    Vec2 keyAxis() const { return keyAxis_; }
    void setKeyAxis(Vec2 axis) { keyAxis_ = axis; }

    // The focused input field, or null.
    InputField* focusedField() const;
    // Moves keyboard focus (null: none), ending the edit of the previously focused field.
    void setFocus(InputField* field);

    // The glyph atlases (created on first use; FreeType only, so headless runs have them too).
    FontLibrary& fonts();
    // A white anti-aliased disc on transparent, for knobs and handles.
    Texture* discTexture();

    // Called by Canvas::awake.
    void registerCanvas(Canvas& canvas);

private:
    struct CanvasLayout {
        Canvas* canvas = nullptr;
        std::vector<UiNode> nodes;  // drawing order
    };
    struct Press {
        Ref<UiElement> target;
        Vec2 pressPosition{0};
    };

    // Lays out every live root canvas into layouts_, sorted by sorting order (stable).
    void layout();
    void layoutTree(Transform& t, const LayoutFrame& parent, bool root, float ppu, float screenH, float alpha,
                    bool blocks, bool interactable, std::vector<UiNode>& out);
    // The raycast target under `pixel` from a fresh layout, and its handler (either may be null).
    UiElement* hit(Vec2 pixel, UiElement** handler);

    Engine& engine_;
    std::vector<Ref<Canvas>> canvases_;
    std::vector<CanvasLayout> layouts_;
    std::vector<Canvas*> roots_;  // layout's, kept for its room
    UiDrawList drawList_;         // the renderer's source's, kept likewise
    std::map<int, Press> presses_;
    Ref<UiElement> focused_;  // an InputField
    Vec2 keyAxis_{0};
    std::optional<Vec2> screenOverride_;
    std::unique_ptr<FontLibrary> fonts_;
    std::shared_ptr<Texture> disc_;
};

}  // namespace ls
