#pragma once
// A typewriter: reveals a text in a label one character at a time, pausing in game time after
// each, so a time scale of 0 holds the text where it is.

#include <string>

#include "platform/core/engine.h"

namespace ls {
class Text;
}

namespace lodestone {

class TruminAutoType : public ls::Component {
public:
    float letterPause = 0.2f;

    // Clears `txt` and types `messg` into it. A second call while one is typing clears the label
    // and starts another; the first keeps appending what it has left.
    void typeText(ls::Text* txt, std::string messg);

    std::string_view typeName() const override { return "TruminAutoType"; }

private:
    ls::Routine TypeText(ls::Ref<ls::Text> txt);

    std::string message;
};

}  // namespace lodestone
