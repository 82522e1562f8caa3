/*
 * Runs the timed match's clock and closes the match when it reaches zero. Init_Data() starts a
 * tick each second; the tick at zero fills the standings, collects the rank points, stops game
 * time and reports the outcome. NotifyMatchEnded() stores that result for the end panels and
 * passes it to the engine's watcher.
 */
#include "match/game_play_gui.h"

#include <cstdio>

#include "match/game_manager.h"
#include "match/match_rules.h"
#include "platform/ui/text.h"
#include "profile/data_manager.h"

namespace lodestone {

namespace {
struct MatchWatcher final : ls::EngineSystem {
    explicit MatchWatcher(ls::Engine&) {}
    std::function<void(MatchOutcome, int)> onEnded;
};
}  // namespace

std::function<void(MatchOutcome, int)>& GamePlayGUI::onMatchEnded() {
    return ls::Engine::get().system<MatchWatcher>().onEnded;
}

std::string placeText(int place) {
    // The last two digits decide first, so 111 gives "111th" while 121 gives "121st".
    const int lastTwo = place % 100;
    const char* suffix = "th";
    if (lastTwo < 11 || lastTwo > 13) {
        if (place % 10 == 1)
            suffix = "st";
        else if (place % 10 == 2)
            suffix = "nd";
        else if (place % 10 == 3)
            suffix = "rd";
    }
    return std::to_string(place) + suffix;
}

void GamePlayGUI::awake() {
    instance = this;
    startTime = engine().time();
    // Undoes the zero time scale that UpdateTimer() leaves behind, so a reloaded arena doesn't
    // start frozen.
    engine().setTimeScale(1);
}

void GamePlayGUI::start() {
    Init_Data();
}

void GamePlayGUI::Init_Data() {
    ls::GameObject* container = nullptr;
    if (auto* label = timerText.get())
        if (auto* parent = label->transform().parent()) container = parent->gameObject();
    if (!isTimeBased()) {
        if (container) container->setActive(false);
        return;
    }
    if (container) container->setActive(true);
    // The first tick comes at once: 120 becomes 119 at second 0, reaches 0 at second 119, and the
    // match ends at second 120.
    invokeRepeating("UpdateTimer", 0, 1, [this] { UpdateTimer(); });
    if (auto* label = timerText.get()) label->setText(std::to_string(time));
}

void GamePlayGUI::ShowSizeUpText() {
    ls::GameObject* label = sizeUpText.get();
    if (!label) return;
    label->setActive(true);
    // The label may be destroyed before the tween ends, so the callback holds a checked reference,
    // not the pointer.
    ls::Ref<ls::GameObject> ref = label;
    engine().tweens().moveLocalY(*label, 500, 1).setEase(ls::Ease::Linear).setOnComplete([ref] {
        ls::GameObject* o = ref.get();
        if (!o) return;
        // Height goes back to 0 so that the next size-up rises from the same place.
        if (auto* layout = o->planarLayout()) {
            layout->setPlanarPosition({layout->planarPosition().x, 0});
        } else {
            ls::Vec3 p = o->transform().localPosition();
            o->transform().setLocalPosition({p.x, 0, p.z});
        }
        o->setActive(false);
    });
}

void GamePlayGUI::UpdateTimer() {
    if (time <= 0) {
        ls::setActive(TimeUpPanel, true);
        UpdateOnTimeOver();
        int award = 0;
        if (auto* gm = GameManager::instance.get()) award = gm->CheckingPlayerPosition();
        ls::setActive(IndicatorPanel, false);
        ls::setActive(HUD, false);
        engine().setTimeScale(0);
        NotifyMatchEnded(MatchOutcome::TimeUp, award);
        return;
    }
    ls::Text* label = timerText.get();
    // Tested before the decrement, so the first text in the warning colour is "00:09".
    if (time <= 10 && label) label->setColor(timerWarningColor);
    time -= 1;
    char text[32];
    // The leading zero is fixed text, which suits minutes below ten: 119 gives "01:59".
    std::snprintf(text, sizeof text, "0%d:%02d", time / 60, time % 60);
    if (label) label->setText(text);
}

void GamePlayGUI::UpdateOnTimeOver() {
    auto* gm = GameManager::instance.get();
    if (!gm) return;
    const std::string name = DataManager::PlayerName();
    const OrderedDictionary& board = gm->playerDic;
    for (std::size_t i = 0; i < TimeUpPointList.size(); ++i) {
        ls::Text* row = TimeUpPointList[i].get();
        if (i < board.size()) {
            if (row) row->setText(entryText(board.at(i)));
            if (board.at(i).first == name) isInFirstFive = true;
        } else if (row) {
            row->setText("");
        }
    }
    if (isInFirstFive) {
        ls::setActive(playerPositionImage, false);
        return;
    }
    // The rows are taken to show the first five places, so the search for the player starts at
    // index 5; index 6 reads "7th".
    for (std::size_t i = 5; i < board.size(); ++i)
        if (board.at(i).first == name) {
            if (auto* t = playerPositionText.get()) t->setText(entryText(board.at(i)));
            if (auto* t = playerRankText.get()) t->setText(placeText(static_cast<int>(i) + 1));
        }
}

void GamePlayGUI::OnGameRestartButtonClick() {
    ls::setActive(GameOverPanel, false);
    ls::setActive(TimeUpPanel, false);
    engine().loadScene(0);
}

void GamePlayGUI::NotifyMatchEnded(MatchOutcome outcome, int rankPoints) {
    if (ended_) return;
    // Set before the watcher runs, so a call back into this object already finds the match ended,
    // and a second report is dropped.
    ended_ = true;
    rankPoints_ = rankPoints;
    if (auto& watcher = onMatchEnded()) watcher(outcome, rankPoints);
}

}  // namespace lodestone
