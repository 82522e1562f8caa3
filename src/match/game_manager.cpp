/*
 * Keeps the leaderboard and settles how a match ends and what it awards. Points arrive through
 * Init_PlayerStats, which updates playerDic and redraws the rows of GamePlayGUI.
 * RemoveFromDictionary leads to OnElementRemove, which ends the match once no opponent is left,
 * while the countdown in GamePlayGUI calls CheckingPlayerPosition for the timed award. Other
 * classes reach this state through instance, which awake sets.
 */
#include "match/game_manager.h"

#include <algorithm>

#include "ads/trumin_sdk.h"
#include "match/ai_script.h"
#include "match/attractor_object_script.h"
#include "match/game_play_gui.h"
#include "match/player_controller.h"
#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "platform/ui/text.h"
#include "profile/data_manager.h"

namespace lodestone {

bool OrderedDictionary::contains(const std::string& name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
}

bool OrderedDictionary::update(const std::string& name, int points) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
    if (it == entries_.end()) return false;
    it->second = points;
    // An append broke the order, so a full sort is needed once; after it, updates can take the
    // shorter path below.
    if (!sorted_) {
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.second > b.second; });
        sorted_ = true;
        return true;
    }
    // The others are in order, so the stable sort would place this entry after everyone with more
    // points and, among equals, keep it where it stood relative to them.
    const auto from = it - entries_.begin();
    // Positions below count the list without this entry. With from at 1, position 1 means index 2.
    auto before = [&](std::ptrdiff_t i) { return i < from ? i : i + 1; };  // index skipping `it`
    const std::ptrdiff_t others = static_cast<std::ptrdiff_t>(entries_.size()) - 1;
    // Take 50, 40, 30, 20 where the last becomes 45: only 50 is larger, so lo is 1. No other entry
    // equals 45, so end is 1 too, and the entry moves from index 3 to 1, giving 50, 45, 40, 30.
    std::ptrdiff_t lo = 0, hi = others;  // first of the others with points <= ours
    while (lo < hi) {
        const std::ptrdiff_t mid = (lo + hi) / 2;
        if (entries_[before(mid)].second > points)
            lo = mid + 1;
        else
            hi = mid;
    }
    std::ptrdiff_t end = lo;  // first of the others with points < ours
    for (hi = others; end < hi;) {
        const std::ptrdiff_t mid = (end + hi) / 2;
        if (entries_[before(mid)].second >= points)
            end = mid + 1;
        else
            hi = mid;
    }
    // Every slot from lo to end is correct by points. Clamping picks the one nearest the old
    // place, so an entry moving up lands behind its equals and one moving down lands ahead of
    // them.
    const std::ptrdiff_t to = std::clamp(from, lo, end);
    // Rotating shifts the entries in between by one place and leaves their order alone.
    if (to < from)
        std::rotate(entries_.begin() + to, it, it + 1);
    else if (to > from)
        std::rotate(it, it + 1, entries_.begin() + to + 1);
    return true;
}

void OrderedDictionary::remove(const std::string& name) {
    // Taking an entry out cannot break the order of the rest, so sorted_ stays as it is.
    std::erase_if(entries_, [&](const Entry& e) { return e.first == name; });
}

std::string entryText(const OrderedDictionary::Entry& e) {
    return std::to_string(e.second) + " pts " + e.first;
}

void GameManager::awake() {
    instance = this;
    ls::AppInfo::setSleepTimeout(ls::kSleepNeverSleep);
    CameraPosition = engine().findWithTag("CameraPoint");
    // isTimeBased reads the mode chosen here, so code that depends on it has to run after this
    // awake.
    if (DataManager::storedModeIsSurvival()) {
        currentMode = GameMode::survival;
        enimiesList.clear();
        for (auto* ai : engine().findObjectsOfType<AI_Script>()) enimiesList.emplace_back(ai);
    } else {
        currentMode = GameMode::timeBase;
    }
}

void GameManager::onDestroy() {
    playerDic.clear();
}

void GameManager::Init_PlayerStats(const std::string& name, int points) {
    // A new name is only appended, with no redraw; it reaches the rows on the next update of a
    // listed name.
    if (playerDic.update(name, points)) {
        RefreshList();
        return;
    }
    playerDic.append(name, points);
    ls::Debug::log("Adding Player To List", this);
}

void GameManager::RefreshList() {
    auto* gui = GamePlayGUI::instance.get();
    if (!gui) return;
    // Rows beyond the last name are blanked, so a removed name does not linger; names beyond the
    // last row are not shown.
    for (std::size_t i = 0; i < gui->pointList.size(); ++i)
        if (auto* row = gui->pointList[i].get())
            row->setText(i < playerDic.size() ? entryText(playerDic.at(i)) : "");
}

void GameManager::RemoveFromDictionary(const std::string& name) {
    playerDic.remove(name);
    OnElementRemove();
}

void GameManager::OnElementRemove() {
    auto active = engine().findObjectsOfType<AI_Script>();
    if (!active.empty()) {
        ls::Debug::log("Ai Found", this);
        enimiesList.clear();
        for (auto* ai : active) enimiesList.emplace_back(ai);
    } else {
        enimiesList.clear();
        ls::Debug::log("Ai Not Found" + std::to_string(enimiesList.size()), this);
    }
    // A scene closing is not the end of a match: during an unload the opponent being disabled is
    // still active in the hierarchy, so the list above is never empty then.
    if (!enimiesList.empty()) return;
    auto* gui = GamePlayGUI::instance.get();
    if (auto* player = PlayerController::instance.get()) {
        // The opponents are all gone, so an active player has won and gets 30 rank points, while
        // an inactive one has lost and gets none.
        if (player->gameObject()->activeSelf()) {
            if (gui) {
                ls::setActive(gui->LevelClear, true);
                if (auto* label = gui->playerWinText.get())
                    label->setText(playerDic.empty() ? "" : entryText(playerDic.at(0)));
            }
            DataManager::AwardMatch(30, false);
            if (gui) gui->NotifyMatchEnded(MatchOutcome::LevelClear, 30);
        } else if (gui) {
            ls::setActive(gui->GameOverPanel, true);
            gui->NotifyMatchEnded(MatchOutcome::GameOver);
        }
    }
    // Freezes the game even if there is no GUI or player; GamePlayGUI::awake sets the scale back
    // to 1.
    engine().setTimeScale(0);
}

int GameManager::CheckingPlayerPosition() {
    static constexpr int kAward[] = {20, 10, 5, 3, 2};
    const std::string name = DataManager::PlayerName();
    // Places one to five earn 20, 10, 5, 3 and 2. A player found at index 3 gets 3, and one
    // further down or not listed keeps this 1.
    int award = 1;
    bool first = false;
    for (std::size_t i = 0; i < 5 && i < playerDic.size(); ++i)
        if (playerDic.at(i).first == name) {
            award = kAward[i];
            first = i == 0;
            break;
        }
    // Each call makes a new award, so this must run once per match.
    DataManager::AwardMatch(award, first);
    return award;
}

void GameManager::EnableBuildingsAttraction() {
    if (isBuildingsEnable) return;
    if (auto* list = engine().findObjectOfType<EnableBuildings>()) list->EnableAttraction();
    // Set even when the arena has no building list, so later level-ups do not search the scene
    // again.
    isBuildingsEnable = true;
}

void GameManager::OnRestartButtonClick() {
    if (TruminSdk* sdk = TruminSdk::Instance()) sdk->ShowSequence(0);
    if (auto* gui = GamePlayGUI::instance.get()) gui->OnGameRestartButtonClick();
}

}  // namespace lodestone
