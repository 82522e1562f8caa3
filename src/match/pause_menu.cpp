/*
 * Turns the Escape key and an engine pause into opening the panel, and Escape again into resuming;
 * open_ keeps a repeated Open or Resume from doing anything. A match that has ended closes the
 * panel and blocks opening.
 */
#include "match/pause_menu.h"

#include "match/game_play_gui.h"
#include "platform/input/input.h"

namespace lodestone {

void PauseMenu::update() {
    auto* gui = GamePlayGUI::instance.get();
    const bool ended = gui && gui->matchEnded();
    ls::setActive(pauseButton, !ended && !open_);
    if (ended) {
        // Closed here rather than through Resume, which would set game time running again behind
        // the ended match.
        if (open_) {
            open_ = false;
            ls::setActive(panel, false);
        }
        return;
    }
    if (!open_ && (ls::Input::getKeyDown(ls::Key::Escape) || engine().paused()))
        Open();
    else if (open_ && ls::Input::getKeyDown(ls::Key::Escape))
        Resume();
}

void PauseMenu::Open() {
    auto* gui = GamePlayGUI::instance.get();
    if (open_ || (gui && gui->matchEnded())) return;
    open_ = true;
    ls::setActive(panel, true);
    ls::setActive(pauseButton, false);
    engine().setTimeScale(0);
}

void PauseMenu::Resume() {
    if (!open_) return;
    open_ = false;
    ls::setActive(panel, false);
    engine().setTimeScale(1);
}

void PauseMenu::LeaveToMenu() {
    // Nothing is awarded: the match simply stops and the menu is built again.
    open_ = false;
    engine().loadScene(0);
}

}  // namespace lodestone
