#pragma once
// The match manager: the mode, the live leaderboard, the end of a survival match, rank points by
// finishing place, the one-time switch that makes buildings attractable, and the restart.

#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"

namespace lodestone {

class AI_Script;

enum class GameMode : int { survival = 0, timeBase = 1 };

// Names in a stored order with their points. A new name goes to the end unsorted; an update of an
// existing name re-sorts everything by points, highest first, keeping the order of equals.
class OrderedDictionary {
public:
    using Entry = std::pair<std::string, int>;
    bool contains(const std::string& name) const;
    // Sets the points of a listed name and re-sorts; returns false if the name is not listed.
    bool update(const std::string& name, int points);
    void append(const std::string& name, int points) {
        if (!entries_.empty() && points > entries_.back().second) sorted_ = false;
        entries_.emplace_back(name, points);
    }
    void remove(const std::string& name);
    void clear() {
        entries_.clear();
        sorted_ = true;
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& at(std::size_t i) const { return entries_.at(i); }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
    // Highest first already: an update then moves one entry to where the full stable sort would
    // put it, without sorting everyone.
    bool sorted_ = true;
};

// "<points> pts <name>", the text of every leaderboard row and label.
std::string entryText(const OrderedDictionary::Entry& e);

class GameManager final : public ls::Component {
public:
    static inline ls::Ref<GameManager> instance;

    GameMode currentMode = GameMode::timeBase;
    ls::Ref<ls::GameObject> otherObjectsTransform;
    OrderedDictionary playerDic;
    std::vector<ls::Ref<AI_Script>> enimiesList;
    ls::Ref<ls::GameObject> CameraPosition;
    bool isBuildingsEnable = false;

    void awake() override;
    void onDestroy() override;
    std::string_view typeName() const override { return "GameManager"; }

    void Init_PlayerStats(const std::string& name, int points);
    void RefreshList();
    void RemoveFromDictionary(const std::string& name);
    void OnElementRemove();
    // Adds the time-based match's rank points for the player's place; returns them.
    int CheckingPlayerPosition();
    void EnableBuildingsAttraction();
    void OnRestartButtonClick();
};

}  // namespace lodestone
