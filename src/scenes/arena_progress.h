#pragma once
// What the player sees of their own progress: the size level with a bar to the next one in the
// HUD, and on the end panels the level reached, a new best, the rank points earned with the bar to
// the next rank, and any character the match unlocked.

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace ls {
class Text;
class Image;
}  // namespace ls

namespace lodestone {

class CharacterBuyScript;

// "LEVEL N" and a bar filled by the points gathered toward the next level.
class LevelProgress : public ls::Component {
public:
    ls::Ref<ls::Text> levelText;
    ls::Ref<ls::Image> levelFill;

    void update() override;
    std::string_view typeName() const override { return "LevelProgress"; }

private:
    int shownLevel_ = -1;
};

// The progress lines of one end panel.
struct EndProgressLines {
    ls::Ref<ls::Text> level;        // "Level 7 reached" and a new best
    ls::Ref<ls::Text> rank;         // the rank's name
    ls::Ref<ls::Text> rankFigures;  // "57/100"
    ls::Ref<ls::Image> rankFill;
    ls::Ref<ls::Text> unlocked;  // "Unlocked: NAME", or empty
};

// Fills the end panels once the match has ended. The characters' rules are asked at the start and
// again at the end: one that holds only at the end was unlocked by this match.
class EndProgress : public ls::Component {
public:
    std::vector<EndProgressLines> panels;
    std::vector<ls::Ref<CharacterBuyScript>> characters;  // inactive copies of the menu's rules
    std::vector<std::string> characterNames;

    void start() override;
    void update() override;
    std::string_view typeName() const override { return "EndProgress"; }

    // The lines shown, for the window test and the report.
    static std::string levelLine(int level, bool newBest, int best);
    static std::string unlockedLine(const std::vector<std::string>& names);

private:
    int bestAtStart_ = 0;
    std::vector<bool> availableAtStart_;
    bool filled_ = false;
};

}  // namespace lodestone
