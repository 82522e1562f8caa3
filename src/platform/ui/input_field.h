#pragma once
// InputField: a one-line text box. A press focuses it; typed text and Backspace then edit it and
// Return (or a press elsewhere) ends the edit. Every edit fires onValueChanged once with the new
// text: each typed character, each Backspace that removes one, and each setText that changes the
// text, including to empty. The text is drawn as typed (never as markup), scrolled to keep its end
// in view, with a blinking caret while focused and the placeholder while empty.

#include <string>

#include "platform/ui/event.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_element.h"

namespace ls {

class InputField : public UiElement {
public:
    InputField()
        : onValueChanged(this, "InputField.onValueChanged listener"),
          onEndEdit(this, "InputField.onEndEdit listener") {}

    Event<const std::string&> onValueChanged;
    // The edit ended (focus lost); carries the text.
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Cut to the character limit; notifies when the text changes.
    void setText(std::string text);
    int characterLimit() const { return limit_; }
    // In characters (code points); 0 means no limit. Cuts the current text if it is longer.
    void setCharacterLimit(int limit);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) { placeholder_ = std::move(p); }

    bool interactable() const { return interactable_; }
    void setInteractable(bool on);
    bool isFocused() const;
    // Takes keyboard focus (if active and interactable) / gives it up.
    void focus();
    void unfocus();

    // Focusing selects the whole text, so the first key typed replaces it and Backspace clears it.
    bool selectAllOnFocus = false;
    bool allSelected() const { return allSelected_; }

    float fontSize = 24;
    float padding = 10;  // canvas units each side
    Color textColor{0.1f, 0.1f, 0.1f, 1};
    Color placeholderColor{0.4f, 0.4f, 0.4f, 0.75f};
    Color backgroundColor = Color::white();
    Color caretColor{0.1f, 0.1f, 0.1f, 1};
    Color selectionColor{0.55f, 0.75f, 1.0f, 0.8f};

    // Whether the caret is drawn this frame (focused and in the visible half of its blink).
    bool caretVisible() const;

    void onDisable() override;
    std::string_view typeName() const override { return "InputField"; }

protected:
    friend class UiSystem;
    bool isRaycastTarget() const override { return true; }
    bool handlesPointer() const override { return true; }
    void populate(UiDrawList& out, const UiNode& node) override;
    void pointerDown(const PointerEvent&) override { focus(); }

    // Called by UiSystem while focused.
    void insertText(std::string_view utf8);
    void backspace();
    void focusChanged(bool focused);

private:
    void changed();  // tells the listeners (and the page's input) about an edit

    std::string text_;
    std::string placeholder_;
    int limit_ = 0;
    bool interactable_ = true;
    double blinkStart_ = 0;
    bool allSelected_ = false;
};

}  // namespace ls
