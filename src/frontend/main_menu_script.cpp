/*
 * Draws the stored profile onto the menu and switches screens by activating one panel and hiding
 * another. On waking, a due promotion is settled before the rank name and points are read, so both
 * show the result. Changes of name and mode go straight to DataManager, and the mode ticks are
 * then redrawn from what was stored, not from the button pressed.
 */
#include "frontend/main_menu_script.h"

#include "frontend/character_selection.h"
#include "platform/core/log.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "profile/data_manager.h"

namespace lodestone {

std::string rankName(int rank) {
    if (rank < 0) return {};
    // Each test relies on those before it, so the numbers are inclusive tops: 2 is Beginner, 3 is
    // Silver, and 16 falls through to the empty name.
    if (rank <= 2) return "Beginner";
    if (rank <= 5) return "Silver";
    if (rank <= 9) return "Gold";
    if (rank <= 12) return "Platinum";
    if (rank <= 15) return "Master";
    return {};
}

void MainMenuScript::awake() {
    engine().setTimeScale(1);
    ls::setActive(MainMenu, true);
    ls::setActive(LoadingScreen, false);
    isRankIncrease();
    PlayerRank();
    UpdatePlayerRankingPoints();
    if (auto* s = RankSlider.get()) s->setMaxValue(static_cast<float>(DataManager::MaxRankpoints()));
    CurrentModeSelected();
    // The skin chosen in an earlier run, worn again from the first frame.
    if (auto* panel = CharacterSelection.get())
        if (auto* selection = panel->getComponent<lodestone::CharacterSelection>())
            selection->applyStoredSkin();
}

void MainMenuScript::start() {
    if (auto* f = nameField.get()) f->setText(DataManager::PlayerName());
}

void MainMenuScript::OnPlayButtonClick() {
    ls::setActive(MainMenu, false);
    ls::setActive(LoadingScreen, true);
}

void MainMenuScript::OnSkinsButtonClick() {
    ls::setActive(CharacterSelection, true);
    ls::setActive(MainMenu, false);
}

void MainMenuScript::OnCharacterSelectionBackButtonClick() {
    ls::setActive(CharacterSelection, false);
    ls::setActive(MainMenu, true);
}

void MainMenuScript::OnGameModeButtonClick() {
    ls::setActive(MainMenu, false);
    ls::GameObject* panel = GameMode.get();
    if (!panel) return;
    panel->setActive(true);
    // Flattened first, so the tween has a height to unfold from even when the panel was at full
    // size.
    panel->transform().setLocalScale(ls::Vec3(1, 0, 1));
    engine().tweens().scale(*panel, ls::Vec3(1, 1, 1), 0.25f).setEase(ls::Ease::OutSine);
}

void MainMenuScript::OnGameModeBackButtonClick() {
    // The panel closes by flattening and stays active, so its active flag doesn't tell whether it
    // is in view. QuitOnEscape therefore tests the main menu before it.
    if (ls::GameObject* panel = GameMode.get())
        engine().tweens().scale(*panel, ls::Vec3(1, 0, 1), 0.25f).setEase(ls::Ease::InSine);
    ls::setActive(MainMenu, true);
}

void MainMenuScript::SelectGameMode(int mode) {
    // Must come before the refresh, which reads the stored mode back.
    DataManager::GameMode(mode);
    CurrentModeSelected();
}

void MainMenuScript::OnNameChanged() {
    if (auto* f = nameField.get()) DataManager::PlayerName(f->text());
}

void MainMenuScript::isRankIncrease() {
    if (DataManager::RankUpIfDue()) ShowRankUpPopUp();
}

void MainMenuScript::PlayerRank() {
    const std::string name = rankName(DataManager::Rank());
    if (name.empty()) return;  // above the ladder the scene's text stays
    if (auto* t = RankText.get()) t->setText(name);
}

// Counts up over two seconds from the number last shown: with count at 0 and 40 points, label and
// slider run from 0 to 40. count is updated on each step, and the callback looks the menu up again
// each time because the tween may outlast it.
void MainMenuScript::UpdatePlayerRankingPoints() {
    ls::Ref<MainMenuScript> self = this;
    engine()
        .tweens()
        .valueInt(gameObject(), count, count + DataManager::RankPoints(), 2.0f)
        .setOnUpdateInt([self](int v) {
            MainMenuScript* menu = self.get();
            if (!menu) return;
            menu->count = v;
            if (auto* t = menu->RankPointsText.get())
                t->setText(std::to_string(v) + "/" + std::to_string(DataManager::MaxRankpoints()));
            if (auto* s = menu->RankSlider.get()) s->setValue(static_cast<float>(v));
        });
}

void MainMenuScript::CurrentModeSelected() {
    const bool survival = DataManager::storedModeIsSurvival();
    // The two ticks take opposite values, so exactly one mode is marked.
    ls::setActive(ticks[1], survival);
    ls::setActive(ticks[0], !survival);
}

void MainMenuScript::ShowRankUpPopUp() {
    ls::Debug::log("Working", this);
    ls::GameObject* popUp = PopUp.get();
    if (!popUp) return;
    ls::Ref<MainMenuScript> self = this;
    // The pop-up slides to x 0 in one second, rests for one, then MoveForward takes another to
    // slide it out to x 1000.
    engine().tweens().moveLocalX(*popUp, 0, 1.0f).setOnComplete([self] {
        if (auto* menu = self.get()) menu->invoke("MoveForward", 1.0f, [menu] { menu->MoveForward(); });
    });
}

void MainMenuScript::MoveForward() {
    if (ls::GameObject* popUp = PopUp.get()) engine().tweens().moveLocalX(*popUp, 1000, 1.0f);
}

}  // namespace lodestone
