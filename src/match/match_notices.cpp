/*
 * Keeps the player's notices current, frame by frame. While the match runs, update() refreshes the
 * own-place line, the steering hint and the capture countdown; once the HUD reports the end, it
 * writes the summaries a single time. The catcher's name arrives through the match event, whereas
 * the capture itself is read from whether the player's object is active.
 */
#include "match/match_notices.h"

#include <algorithm>
#include <cmath>

#include "match/game_manager.h"
#include "match/game_play_gui.h"
#include "match/player_controller.h"
#include "platform/ui/text.h"
#include "profile/data_manager.h"

namespace lodestone {

void MatchNotices::onEnable() {
    EventManager::OnPlayerCaught.subscribe(caughtHandler());
}

void MatchNotices::onDisable() {
    // The handler is built afresh here; it still matches the subscribed one because delegates
    // compare by target and method.
    EventManager::OnPlayerCaught.unsubscribe(caughtHandler());
}

void MatchNotices::onPlayerCaught() {
    catcher_ = EventManager::caughtBy();
}

void MatchNotices::update() {
    auto* player = PlayerController::instance.get();
    auto* gui = GamePlayGUI::instance.get();
    auto* gm = GameManager::instance.get();
    // The player and the HUD are required, but the manager is optional: without it the place stays
    // 0.
    if (!player || !gui) return;
    if (gui->matchEnded()) {
        ls::setActive(caughtPanel, false);
        if (summarised_) return;
        summarised_ = true;
        const std::string name = DataManager::PlayerName();
        // Zero means not on the board and leaves the place out. Third of eight with 240 points
        // reads "240 pts,  3rd of 8".
        int place = 0;
        const int count = gm ? static_cast<int>(gm->playerDic.size()) : 0;
        if (gm)
            for (int i = 0; i < count; ++i)
                if (gm->playerDic.at(static_cast<std::size_t>(i)).first == name) {
                    place = i + 1;
                    break;
                }
        const int points = static_cast<int>(player->totalPoints);
        std::string line = std::to_string(points) + " pts";
        if (place > 0) line += ",  " + placeText(place) + " of " + std::to_string(count);
        const int rank = gui->rankPointsAwarded();
        const std::string award = rank > 0 ? "+" + std::to_string(rank) + " rank points" : "No rank points";
        if (auto* t = gameOverSummary.get()) t->setText(line + "\n" + award);
        if (auto* t = levelClearSummary.get()) t->setText("You: " + line + "\n" + award);
        if (auto* t = timeUpSummary.get()) t->setText(award);
        return;
    }
    // Outside the top five the board does not show the player: a line of its own does.
    int place = 0;
    if (!nameRead_) {
        nameRead_ = true;
        playerName_ = DataManager::PlayerName();  // fixed for the match; read once, not every frame
    }
    if (gm)
        for (std::size_t i = 0; i < gm->playerDic.size(); ++i)
            if (gm->playerDic.at(i).first == playerName_) {
                place = static_cast<int>(i) + 1;
                const int points = gm->playerDic.at(i).second;
                auto* t = ownPlaceText.get();
                // shownPlace_ starts at 0, which no listed place equals, so the first sighting
                // writes the text.
                if (t && (place != shownPlace_ || points != shownPoints_)) {
                    shownPlace_ = place;
                    shownPoints_ = points;
                    t->setText(std::to_string(place) + ".  " + entryText(gm->playerDic.at(i)));
                }
                break;
            }
    ls::setActive(ownPlacePanel, place > 5);
    // A negative steeredAt_ means the player hasn't steered yet; moves of length 0.2 or less don't
    // count. Real time is used, so the hint's delay ignores the time scale.
    if (steeredAt_ < 0 && glm::length(player->moveVector) > 0.2f)
        steeredAt_ = engine().realtimeSinceStartup();
    if (steeredAt_ >= 0 && engine().realtimeSinceStartup() - steeredAt_ > hintLingers)
        ls::setActive(hint, false);
    ls::Text* label = caughtText.get();
    if (!label || !isTimeBased()) return;
    const bool out = !player->gameObject()->activeSelf();
    if (out && !caught_) {
        caught_ = true;
        caughtAt_ = engine().time();
    } else if (!out && caught_) {
        caught_ = false;
        // Cleared on the return, not at the capture, because the event may have delivered the name
        // before this method first sees the player out.
        catcher_.clear();  // the next capture names its own
    }
    ls::setActive(caughtPanel, caught_);
    if (!caught_) return;
    // Rounded up and held at 1 or more: 1.2 s after a capture with a 5 s wait, 3.8 s remain and
    // the text says 4.
    const int left = std::max(1, static_cast<int>(std::ceil(respawnSeconds - (engine().time() - caughtAt_))));
    // The spot is drawn only at the return, so the notice can say no more than that it is new.
    label->setText((catcher_.empty() ? std::string("Caught!") : "Caught by " + catcher_) + "\nBack in " +
                   std::to_string(left) + " s at a new spot");
}

}  // namespace lodestone
