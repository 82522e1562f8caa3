#pragma once
// On a desktop, Escape on the main menu ends the game (the window's close button does too).

#include "platform/core/engine.h"

namespace lodestone {

class QuitOnEscape : public ls::Component {
public:
    void update() override;
    std::string_view typeName() const override { return "QuitOnEscape"; }
};

}  // namespace lodestone
