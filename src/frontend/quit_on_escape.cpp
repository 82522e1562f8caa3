#include "frontend/quit_on_escape.h"

#include "platform/input/input.h"

namespace lodestone {

void QuitOnEscape::update() {
    if (ls::Input::getKeyDown(ls::Key::Escape)) engine().quit();
}

}  // namespace lodestone
