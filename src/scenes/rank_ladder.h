#pragma once
// The rank ladder opened from the menu's rank card: every named rank with the total rank points
// that reach it, the player's own rank marked, and the points still needed for the next.

#include <vector>

#include "platform/core/engine.h"

namespace ls {
class Text;
class Transform;
}  // namespace ls

namespace lodestone {

class RankLadder : public ls::Component {
public:
    struct Step {
        int firstRank;  // the first rank of the name
        ls::Ref<ls::GameObject> mark;
    };
    std::vector<Step> steps;
    ls::Ref<ls::Text> standing;
    ls::Ref<ls::GameObject> mainMenu;

    void onEnable() override;
    std::string_view typeName() const override { return "RankLadder"; }

    void Open();
    void Close();

    // The total rank points that reach `rank` from a fresh profile.
    static int totalToReach(int rank) { return 25 * rank * (rank + 1); }
};

// Builds the ladder panel (inactive) under `canvas`; its BACK returns to `mainMenu`.
RankLadder* buildRankLadder(ls::Engine& e, ls::Transform& canvas, ls::GameObject& mainMenu);

}  // namespace lodestone
