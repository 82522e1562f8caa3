/*
 * Hands a replay request to the new menu: start takes and clears the flag, and update presses play
 * once no ad is showing.
 */
#include "frontend/play_again.h"

#include "frontend/main_menu_script.h"
#include "platform/services/service_hub.h"

namespace lodestone {

void PlayAgain::start() {
    pending_ = requested();
    requested() = false;
    update();
}

void PlayAgain::update() {
    if (!pending_) return;
    if (auto* ads = engine().findSystem<ls::services::ServiceHub>(); ads && ads->presenter().showing())
        return;
    pending_ = false;
    if (auto* m = menu.get()) m->OnPlayButtonClick();
}

}  // namespace lodestone
