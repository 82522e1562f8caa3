#pragma once
// Time-based mode: who caught the player and when they come back. At the end of a match: the
// player's points, place and rank points on the end panels. The catcher is the one the capture
// names, heard through the match events.

#include <string>
#include <string_view>

#include "match/event_manager.h"
#include "match/match_rules.h"
#include "platform/core/engine.h"

namespace ls {
class Text;
}

namespace lodestone {

class MatchNotices final : public ls::Component {
public:
    ls::Ref<ls::GameObject> caughtPanel;
    ls::Ref<ls::Text> caughtText;
    ls::Ref<ls::Text> gameOverSummary;
    ls::Ref<ls::Text> levelClearSummary;
    ls::Ref<ls::Text> timeUpSummary;
    ls::Ref<ls::GameObject> ownPlacePanel;
    ls::Ref<ls::Text> ownPlaceText;
    ls::Ref<ls::GameObject> hint;  // shown at the start, gone a moment after the player first steers
    float respawnSeconds = kRespawnSeconds;
    float hintLingers = 1.5f;

    void onEnable() override;
    void onDisable() override;
    void update() override;
    std::string_view typeName() const override { return "MatchNotices"; }

private:
    void onPlayerCaught();
    OnCaught caughtHandler() { return {Delegate::of<&MatchNotices::onPlayerCaught>(this)}; }
    bool caught_ = false;
    double caughtAt_ = 0;
    std::string catcher_;
    bool summarised_ = false;
    double steeredAt_ = -1;
    bool nameRead_ = false;
    std::string playerName_;
    // What the own-place line was last made from: it is made again only when they change.
    int shownPlace_ = 0;
    int shownPoints_ = 0;
};

}  // namespace lodestone
