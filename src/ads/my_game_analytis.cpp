/*
 * Queues executeNow, an empty hook, from start with a 0.4 delay.
 */
#include "ads/my_game_analytis.h"

namespace lodestone {

void MyGameAnalytis::start() {
    invoke("executeNow", 0.4f, [this] { executeNow(); });
}

}  // namespace lodestone
