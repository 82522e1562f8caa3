/*
 * Polls the running match and turns its state into progress display. One component refreshes the
 * HUD's level text and bar on every update; the other takes a snapshot of the saved best score and
 * the characters' availability in start(), then compares against it once, in the first update that
 * finds the match ended. The snapshot has to be taken before the match changes that saved data.
 */
#include "scenes/arena_progress.h"

#include <algorithm>

#include "frontend/character_selection.h"
#include "frontend/main_menu_script.h"
#include "match/game_play_gui.h"
#include "match/match_rules.h"
#include "match/player_controller.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "profile/data_manager.h"
#include "scenes/screen_kit.h"

namespace lodestone {

void LevelProgress::update() {
    auto* player = PlayerController::instance.get();
    if (!player) return;
    // Starting from -1 makes level 0 count as a change, so the first update writes the label too.
    if (player->level != shownLevel_) {
        shownLevel_ = player->level;
        if (auto* t = levelText.get()) t->setText("LEVEL " + std::to_string(player->level));
    }
    if (auto* fill = levelFill.get())
        fill->setFillAmount(
            player->pointsNeedToUpgrade > 0 ? player->currentPoints / player->pointsNeedToUpgrade : 0);
}

std::string EndProgress::levelLine(int level, bool newBest, int best) {
    std::string line = "Level " + std::to_string(level) + " reached";
    if (newBest) line += "  \u00B7  NEW BEST " + std::to_string(best) + "!";
    return line;
}

std::string EndProgress::unlockedLine(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string line = "Unlocked: ";
    for (std::size_t i = 0; i < names.size(); ++i) line += (i ? ", " : "") + names[i];
    return line;
}

void EndProgress::start() {
    bestAtStart_ = DataManager::MaxPoints();
    for (auto& ref : characters) {
        auto* c = ref.get();
        if (c) c->UnlockCharacter();
        // A dead reference still adds false, keeping this list index for index with characters, as
        // update() relies on.
        availableAtStart_.push_back(c && c->isAvailable);
    }
}

void EndProgress::update() {
    auto* gui = GamePlayGUI::instance.get();
    auto* player = PlayerController::instance.get();
    // filled_ stays false until everything is present, so a missing player only delays the fill to
    // a later frame.
    if (filled_ || !gui || !gui->matchEnded() || !player) return;
    filled_ = true;
    // Only a timed match keeps a best score.
    const int points = static_cast<int>(player->totalPoints);
    // Compared with the best from start(), so a score saved meanwhile cannot hide the record;
    // equalling it does not count.
    const bool newBest = isTimeBased() && points > bestAtStart_ && points > 0;
    std::vector<std::string> unlocked;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        auto* c = characters[i].get();
        if (!c) continue;
        c->UnlockCharacter();
        if (c->isAvailable && !availableAtStart_[i] && i < characterNames.size())
            unlocked.push_back(characterNames[i]);
    }
    // The menu promotes when it is next shown; until then the bar may stand full.
    const int rank = DataManager::Rank(), have = DataManager::RankPoints(),
              need = DataManager::MaxRankpoints();
    std::string title = rankName(rank);
    if (title.empty()) title = screen::kRankAboveLadder;
    for (auto& p : panels) {
        if (auto* t = p.level.get()) t->setText(levelLine(player->level, newBest, points));
        if (auto* t = p.rank.get()) t->setText(title);
        if (auto* t = p.rankFigures.get()) t->setText(std::to_string(have) + "/" + std::to_string(need));
        // The cast keeps 57 of 100 at 0.57, where integer division would give 0.
        if (auto* f = p.rankFill.get()) f->setFillAmount(need > 0 ? static_cast<float>(have) / need : 0);
        if (auto* t = p.unlocked.get()) t->setText(unlockedLine(unlocked));
    }
}

}  // namespace lodestone
