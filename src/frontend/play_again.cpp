#include "frontend/play_again.h"

#include "frontend/main_menu_script.h"

namespace lodestone {

void PlayAgain::start() {
    if (!requested) return;
    requested = false;
    if (auto* m = menu.get()) m->OnPlayButtonClick();
}

}  // namespace lodestone
