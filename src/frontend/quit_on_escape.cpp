/*
 * Polls for Escape each frame and turns a press into at most one action, chosen by which panel is
 * active. The order of the tests sets the priority.
 */
#include "frontend/quit_on_escape.h"

#include "frontend/main_menu_script.h"
#include "platform/app/browser.h"
#include "platform/input/input.h"

namespace lodestone {

void QuitOnEscape::update() {
    if (!ls::Input::getKeyDown(ls::Key::Escape)) return;
    ls::GameObject* confirm = confirmPanel.get();
    // An open question is handled first, so a second Escape dismisses it instead of quitting.
    if (confirm && confirm->activeSelf()) {
        Stay();
        return;
    }
    MainMenuScript* m = menu.get();
    if (!m) {
        AskToQuit();
        return;
    }
    auto active = [](const ls::Ref<ls::GameObject>& o) { return o && o->activeSelf(); };
    if (active(m->CharacterSelection)) {
        m->OnCharacterSelectionBackButtonClick();
    } else if (active(m->MainMenu)) {
        AskToQuit();
    } else if (active(m->GameMode) && !active(m->LoadingScreen)) {
        m->OnGameModeBackButtonClick();
    }
}

void QuitOnEscape::AskToQuit() {
    // A browser tab is closed by the player, not the game: quitting would leave a dead page.
    if constexpr (ls::kInBrowser) return;
    if (ls::GameObject* confirm = confirmPanel.get())
        confirm->setActive(true);
    else
        Quit();
}

void QuitOnEscape::Stay() {
    ls::setActive(confirmPanel, false);
}

void QuitOnEscape::Quit() {
    engine().quit();
}

}  // namespace lodestone
