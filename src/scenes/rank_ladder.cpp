/*
 * Builds the rank ladder panel once and refreshes it on enabling. The builder makes one row per
 * named rank and stores each row's first rank and highlight in steps; onEnable then reads the
 * stored rank and points, lights one highlight and rewrites the standing line. Open and Close swap
 * the panel with the main menu.
 */
#include "scenes/rank_ladder.h"

#include <string>

#include "frontend/main_menu_script.h"
#include "platform/ui/ui.h"
#include "profile/data_manager.h"
#include "scenes/screen_kit.h"

namespace lodestone {

using namespace screen;

// The last step whose firstRank is not above the rank wins, so steps must be in ascending order:
// rank 7 passes 0, 3 and 6 and marks Gold. Ranks count from 0 but are shown from 1, so it reads
// "rank 8".
void RankLadder::onEnable() {
    const int rank = DataManager::Rank();
    std::size_t mine = 0;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (rank >= steps[i].firstRank) mine = i;
    for (std::size_t i = 0; i < steps.size(); ++i) ls::setActive(steps[i].mark, i == mine);
    std::string name = rankName(rank);
    if (name.empty()) name = kRankAboveLadder;
    if (auto* t = standing.get())
        t->setText("You: " + name + ", rank " + std::to_string(rank + 1) + "   " +
                   std::to_string(DataManager::RankPoints()) + "/" +
                   std::to_string(DataManager::MaxRankpoints()) + " to the next");
}

void RankLadder::Open() {
    ls::setActive(mainMenu, false);
    gameObject()->setActive(true);
}

void RankLadder::Close() {
    gameObject()->setActive(false);
    ls::setActive(mainMenu, true);
}

RankLadder* buildRankLadder(ls::Engine& e, ls::Transform& canvas, ls::GameObject& mainMenu) {
    ls::Image* p = panel(e, "RankLadder", canvas, {kCenter, {0, 0}, {600, 640}},
                         ls::Color(0.10f, 0.14f, 0.26f, 0.96f), 28);
    auto* ladder = p->gameObject()->addComponent<RankLadder>();
    ladder->mainMenu = &mainMenu;
    ls::Transform& t = p->transform();
    label(e, "LadderTitle", t, {kTop, {0, -20}, {540, 60}}, "RANK LADDER",
          {46, ls::Color(1.0f, 0.82f, 0.25f), ls::TextAnchor::MiddleCenter, true});
    const struct {
        int firstRank;
        const char* name;
    } named[] = {{0, "Beginner"},  {3, "Silver"},  {6, "Gold"},
                 {10, "Platinum"}, {13, "Master"}, {16, kRankAboveLadder}};
    // Rows are 62 high and step by 70, which leaves a gap of 8.
    float y = -96;
    for (const auto& n : named) {
        ls::Image* row =
            panel(e, std::string("Ladder ") + n.name, t, {kTop, {0, y}, {540, 62}}, kPanelLight, 14);
        ls::Image* mark = panel(e, "YouMark", row->transform(), {kCenter, {0, 0}, {540, 62}},
                                ls::Color(1.0f, 0.75f, 0.2f, 0.45f), 14);
        mark->setRaycastTarget(false);
        label(e, "LadderName", row->transform(), {kLeft, {20, 0}, {240, 50}}, n.name,
              {32, kText, ls::TextAnchor::MiddleLeft, true});
        // Platinum starts at rank 10, so its row reads 25 * 10 * 11 = 2750 points.
        label(e, "LadderPoints", row->transform(), {kRight, {-20, 0}, {260, 50}},
              "from " + std::to_string(RankLadder::totalToReach(n.firstRank)) + " pts",
              {26, kMuted, ls::TextAnchor::MiddleRight});
        ladder->steps.push_back({n.firstRank, mark->gameObject()});
        y -= 70;
    }
    ladder->standing = label(e, "LadderStanding", t, {kBottom, {0, 112}, {560, 40}}, "",
                             {24, kText, ls::TextAnchor::MiddleCenter});
    // The listener holds a Ref and checks it, so a tap does nothing once the ladder is gone.
    ls::Ref<RankLadder> self = ladder;
    button(e, "LadderBackButton", t, {kBottom, {0, 24}, {240, 76}}, "BACK", ls::Color(0.36f, 0.40f, 0.50f),
           32)
        ->addListener([self] {
            if (auto* l = self.get()) l->Close();
        });
    p->gameObject()->setActive(false);
    return ladder;
}

}  // namespace lodestone
