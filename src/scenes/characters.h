#pragma once
// The playable characters' unlock rules, in the order of the assets' skins: the menu's carousel
// wears them, and the arena asks them again at the end of a match to say what it unlocked.

#include <string>
#include <vector>

#include "frontend/character_selection.h"

namespace lodestone::characters {

struct Rule {
    HowToUnlock rule;
    int threshold;
    bool available;
    const char* message;
};

// The rule of character `index` (a skin without one of its own comes free).
const Rule& rule(int index);
// Sets `c` up with `r`.
void apply(CharacterBuyScript& c, const Rule& r);

}  // namespace lodestone::characters
