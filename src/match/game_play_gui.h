#pragma once
// The match HUD: references to every label and panel the match writes to, the countdown of the
// time-based mode, the time-up standings, the size-up label and the restart.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace ls {
class Text;
}

namespace lodestone {

enum class MatchOutcome { TimeUp, LevelClear, GameOver };

class GamePlayGUI final : public ls::Component {
public:
    static inline ls::Ref<GamePlayGUI> instance;

    ls::Ref<ls::GameObject> GameOverPanel;
    ls::Ref<ls::GameObject> TimeUpPanel;
    ls::Ref<ls::GameObject> LevelClear;
    ls::Ref<ls::GameObject> IndicatorPanel;
    ls::Ref<ls::GameObject> HUD;
    ls::Ref<ls::GameObject> sizeUpText;
    ls::Ref<ls::Text> playerWinText;
    ls::Ref<ls::Text> playerRankText;
    ls::Ref<ls::Text> pointsText;
    ls::Ref<ls::Text> timerText;
    ls::Ref<ls::Text> killsText;
    std::vector<ls::Ref<ls::Text>> pointList;
    std::vector<ls::Ref<ls::Text>> TimeUpPointList;
    ls::Ref<ls::Text> EatenByText;
    ls::Ref<ls::Text> playerPositionText;
    ls::Ref<ls::GameObject> playerPositionImage;
    int time = 120;
    bool isInFirstFive = false;
    double startTime = 0;  // game time when the arena was created
    ls::Color timerWarningColor{1, 0.2f, 0.2f, 1};

    void awake() override;
    void start() override;
    std::string_view typeName() const override { return "GamePlayGUI"; }

    void Init_Data();
    void ShowSizeUpText();
    void UpdateTimer();
    void UpdateOnTimeOver();
    void OnGameRestartButtonClick();

    // Tells the match watcher (reports, the autoplay bot) that this match has ended; once per match.
    void NotifyMatchEnded(MatchOutcome outcome, int rankPoints = 0);
    bool matchEnded() const { return ended_; }
    // What the ended match added to the rank, for the end panels.
    int rankPointsAwarded() const { return rankPoints_; }

    // Set by the app to hear of every match's end; the current engine's (a new engine has none).
    static std::function<void(MatchOutcome, int rankPoints)>& onMatchEnded();

private:
    bool ended_ = false;
    int rankPoints_ = 0;
};

// "1st", "2nd", "3rd", "4th", ... "11th", "12th", "13th", "21st", "22nd", "23rd", ...
std::string placeText(int place);

}  // namespace lodestone
