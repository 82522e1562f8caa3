/*
 * Drives a text field the way a user does and checks both its text and the events it raises. Most
 * tests go through the fixture's UI calls, which reach the field at once. Two inject mouse, key
 * and text input instead and then advance the engine a frame, which covers the path from raw input
 * to the field. The drawing tests read the quads of a built draw list. Edits collect in one shared
 * list, so a test can check the order and number of events as well as the final text.
 */
#include "platform/ui/input_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixture.h"

namespace ls::testing {
namespace {

class InputFieldTest : public UiFixture {
protected:
    // The field covers x 100 to 400 and y 100 to 150, so a tap at (150, 120) lands on it and one
    // at (900, 600) misses. The base SetUp must run first, since it makes the canvas the field is
    // placed on.
    void SetUp() override {
        UiFixture::SetUp();
        field = element("Name", {100, 100}, {300, 50}).addComponent<InputField>();
        field->onValueChanged.addListener([this](const std::string& s) { changes.push_back(s); });
    }
    InputField* field = nullptr;
    std::vector<std::string> changes;
};

TEST_F(InputFieldTest, EveryEditFiresOneChangeEventIncludingBecomingEmpty) {
    tap({150, 120});
    ASSERT_TRUE(field->isFocused());
    ui.typeText("ab");
    ui.pressBackspace();
    ui.pressBackspace();
    ui.pressBackspace();  // nothing left to remove: no event
    field->setText("Zed");
    field->setText("Zed");  // unchanged: no event
    field->setText("");
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab", "a", "", "Zed", ""}));
}

TEST_F(InputFieldTest, TypingNeedsFocusWhichAPressElsewhereOrReturnEnds) {
    std::vector<std::string> ended;
    field->onEndEdit.addListener([&](const std::string& s) { ended.push_back(s); });
    ui.typeText("x");
    EXPECT_TRUE(changes.empty());
    tap({150, 120});
    ui.typeText("hi");
    tap({900, 600});
    EXPECT_FALSE(field->isFocused());
    ui.typeText("lost");
    tap({150, 120});
    ui.pressReturn();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(field->text(), "hi");
    // One "hi" comes from the press elsewhere and one from Return; "lost" was typed between them
    // without focus and never reached the text.
    EXPECT_EQ(ended, (std::vector<std::string>{"hi", "hi"}));
}

TEST_F(InputFieldTest, CharacterLimitCountsCodePointsAndBackspaceRemovesOneWholeCharacter) {
    field->setCharacterLimit(4);
    field->focus();
    // Five characters in six bytes, as the é takes two. The limit of 4 refuses only the "o", and a
    // refused character fires no event, hence four changes.
    ui.typeText("h\xC3\xA9llo");  // "héllo"
    EXPECT_EQ(field->text(), "h\xC3\xA9ll");
    EXPECT_EQ(changes.size(), 4u);
    // Three presses remove l, l and then both bytes of é. Removing single bytes would leave half a
    // character behind the "h".
    ui.pressBackspace();
    ui.pressBackspace();
    ui.pressBackspace();
    EXPECT_EQ(field->text(), "h");
    field->setText("abcdefg");
    EXPECT_EQ(field->text(), "abcd");
}

TEST_F(InputFieldTest, TypedTextAndBackspaceArriveThroughInput) {
    Input::beginFrame();
    Input::injectMouseButton(0, true, {150, 120});
    engine.advanceFrame();
    Input::beginFrame();
    Input::injectMouseButton(0, false, {150, 120});
    Input::injectText("Jo");
    engine.advanceFrame();
    Input::beginFrame();
    Input::injectKey(Key::Backspace, true);
    engine.advanceFrame();
    EXPECT_EQ(changes, (std::vector<std::string>{"J", "Jo", "J"}));
}

TEST_F(InputFieldTest, TypingInOneFrameIsAppliedInTheOrderTyped) {
    // Each row is one frame's typing after focusing a field holding "Ada".
    struct Step {
        const char* text;  // nullptr: Backspace; "\r": Return
    };
    struct Case {
        std::vector<Step> steps;
        const char* expected;
        bool focusedAfter;
    };
    // Row one traced: "Ada" becomes "Ada Wex", Backspace leaves "Ada We", and "b" makes "Ada Web".
    // Applying all text before the keys would give "Ada Wex" instead.
    const Case cases[] = {
        {{{" Wex"}, {nullptr}, {"b"}}, "Ada Web", true},  // the letter after Backspace is kept
        {{{nullptr}, {nullptr}, {"e"}}, "Ae", true},
        {{{"x"}, {"\r"}, {"lost"}}, "Adax", false},  // Return ends the edit: later typing is dropped
    };
    for (const Case& c : cases) {
        field->unfocus();
        field->setText("Ada");
        field->focus();
        Input::beginFrame();
        for (const Step& step : c.steps) {
            // The null test has to come first, because building a std::string from a null pointer
            // is undefined.
            if (!step.text) {
                Input::injectKey(Key::Backspace, true);
                Input::injectKey(Key::Backspace, false);
            } else if (std::string(step.text) == "\r") {
                Input::injectKey(Key::Return, true);
                Input::injectKey(Key::Return, false);
            } else {
                Input::injectText(step.text);
            }
        }
        engine.advanceFrame();
        EXPECT_EQ(field->text(), c.expected);
        EXPECT_EQ(field->isFocused(), c.focusedAfter) << c.expected;
    }
}

TEST_F(InputFieldTest, SelectAllOnFocusLetsTheFirstKeyReplaceAndBackspaceClear) {
    field->selectAllOnFocus = true;
    field->setText("Player");
    // Drops the event fired by setting "Player", so the list holds only what typing causes.
    changes.clear();
    field->focus();
    EXPECT_TRUE(field->allSelected());
    ui.typeText("Al");
    EXPECT_EQ(changes, (std::vector<std::string>{"A", "Al"}))
        << "one edit per character, the first replacing";
    field->unfocus();
    field->focus();
    // Focusing again selects all of "Al", so a single Backspace empties the field.
    ui.pressBackspace();
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->allSelected());
    field->unfocus();
    field->focus();
    EXPECT_FALSE(field->allSelected()) << "an empty field has nothing to select";
}

TEST_F(InputFieldTest, HidingTheFieldEndsFocus) {
    field->focus();
    field->gameObject()->setActive(false);
    EXPECT_EQ(ui.focusedField(), nullptr);
}

TEST_F(InputFieldTest, DrawsPlaceholderWhenEmptyAndACaretWhileFocused) {
    field->setPlaceholder("Your name");
    field->setText("");
    auto count = [&] { return draw().quads.size(); };
    const std::size_t placeholderQuads = count();
    EXPECT_GT(placeholderQuads, 5u);  // background and the placeholder's glyphs
    field->focus();
    ASSERT_TRUE(field->caretVisible());
    const UiDrawList list = draw();
    // The caret adds exactly one quad, so the placeholder is still drawn while the field is
    // focused but empty. It comes last in the list and has no texture, unlike glyphs.
    ASSERT_EQ(list.quads.size(), placeholderQuads + 1);
    const UiQuad& caret = list.quads.back();
    EXPECT_EQ(caret.texture, nullptr);
    EXPECT_GE(caret.min.x, 100 + field->padding);
    EXPECT_GT(caret.max.y - caret.min.y, 15);
    // The caret blinks.
    for (int i = 0; i < 40 && field->caretVisible(); ++i) engine.advanceFrame();
    // The loop ends at the first frame with the caret hidden; its bound of 40 frames makes a caret
    // that never blinks fail here instead of hanging the test.
    EXPECT_FALSE(field->caretVisible());
}

TEST_F(InputFieldTest, MarkupIsShownAsTyped) {
    field->setText("<b>");
    std::size_t glyphs = 0;
    // Only glyph quads carry a texture, so the background is not counted. Read as markup, "<b>"
    // would leave no glyphs at all.
    for (const auto& q : draw().quads) glyphs += q.texture ? 1 : 0;
    EXPECT_EQ(glyphs, 3u);
}

}  // namespace
}  // namespace ls::testing
