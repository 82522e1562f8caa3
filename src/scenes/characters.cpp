/*
 * Keeps the unlock terms as a fixed table indexed by character and copies one row onto a
 * character's buy script. The menu passes the result of rule() straight to apply() for each model
 * it builds.
 */
#include "scenes/characters.h"

#include <iterator>

namespace lodestone::characters {

namespace {
// TimedRewards counts from 1, so a threshold of 2 is one hour played.
const Rule kRules[] = {
    {HowToUnlock::Free, 0, true, ""},
    {HowToUnlock::Free, 0, true, ""},
    {HowToUnlock::TimeBase, 2, false, "Play for <color=#ffd54a>1 hour</color> in total to unlock"},
    {HowToUnlock::PointsBase, 500, false, "Score <color=#ffd54a>500 points</color> in a Classic match"},
    {HowToUnlock::KillBase, 5, false, "Capture <color=#ffd54a>5 magnets</color> in one Classic match"},
    {HowToUnlock::PositionBase, 1, false, "Finish <color=#ffd54a>1st</color> in a Classic match"},
    {HowToUnlock::PointsBase, 1500, false, "Score <color=#ffd54a>1500 points</color> in a Classic match"},
};
}  // namespace

// An index below 0 or past the last row yields row 0, which is free. The reference points into
// static storage, so callers may keep it.
const Rule& rule(int index) {
    return kRules[index >= 0 && index < static_cast<int>(std::size(kRules)) ? index : 0];
}

void apply(CharacterBuyScript& c, const Rule& r) {
    c.howToUnlock = r.rule;
    c.isAvailable = r.available;
    c.messageToDisplay = r.message;
    // The kind picks the one threshold field to write: row 3 sets PointsToUnlock to 500 and leaves
    // the other thresholds alone. Free writes none.
    switch (r.rule) {
        case HowToUnlock::TimeBase:
            c.TimeToUnlock = r.threshold;
            break;
        case HowToUnlock::PointsBase:
            c.PointsToUnlock = r.threshold;
            break;
        case HowToUnlock::KillBase:
            c.KillsToUnlock = r.threshold;
            break;
        case HowToUnlock::PositionBase:
            c.PositionToUnlock = r.threshold;
            break;
        default:
            break;
    }
}

}  // namespace lodestone::characters
