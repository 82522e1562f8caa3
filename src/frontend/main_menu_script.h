#pragma once
// The main menu: the rank ladder with its promotion, the display name, the mode choice, and the
// way into the character selection and the loading screen.

#include <array>
#include <string>

#include "platform/core/engine.h"

namespace ls {
class Text;
class Slider;
class InputField;
}  // namespace ls

namespace lodestone {

class MainMenuScript : public ls::Component {
public:
    ls::Ref<ls::GameObject> MainMenu;
    ls::Ref<ls::GameObject> GameMode;
    ls::Ref<ls::GameObject> CharacterSelection;
    ls::Ref<ls::GameObject> LoadingScreen;
    ls::Ref<ls::GameObject> PopUp;
    std::array<ls::Ref<ls::GameObject>, 2> ticks;
    ls::Ref<ls::InputField> nameField;
    ls::Ref<ls::Text> RankText;
    ls::Ref<ls::Text> RankPointsText;
    ls::Ref<ls::Slider> RankSlider;
    int count = 0;

    void awake() override;
    void start() override;
    std::string_view typeName() const override { return "MainMenuScript"; }

    void OnPlayButtonClick();
    void OnSkinsButtonClick();
    void OnCharacterSelectionBackButtonClick();
    void OnGameModeButtonClick();
    void OnGameModeBackButtonClick();
    void SelectGameMode(int mode);
    void OnNameChanged();

    void isRankIncrease();
    void PlayerRank();
    void UpdatePlayerRankingPoints();
    void CurrentModeSelected();
    void ShowRankUpPopUp();
    void MoveForward();
};

// The ladder's name for a rank; empty above the named ranks.
std::string rankName(int rank);

}  // namespace lodestone
