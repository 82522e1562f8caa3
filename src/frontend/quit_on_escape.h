#pragma once
// On a desktop, Escape steps back through the menu: from the skins or mode screen to the main menu,
// and on the main menu it asks before ending the game (the window's close button ends it at once).

#include "platform/core/engine.h"

namespace lodestone {

class MainMenuScript;

class QuitOnEscape : public ls::Component {
public:
    ls::Ref<MainMenuScript> menu;
    ls::Ref<ls::GameObject> confirmPanel;  // "Quit the game?"; without one Escape quits at once

    void update() override;
    std::string_view typeName() const override { return "QuitOnEscape"; }

    void AskToQuit();
    void Stay();
    void Quit();
};

}  // namespace lodestone
