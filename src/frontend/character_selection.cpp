/*
 * Runs a carousel in which currentPlayer is the index that the camera, the model scales and the
 * lock display all follow. Opening it lays the models out along x and fills playerList, which must
 * happen before the camera or the scales can use an index. Swipes read in update end in LeftMove
 * or RightMove, which change the index and then refresh all three. Confirming a choice stores the
 * index through DataManager and copies that model's texture to playerMaterial.
 */
#include "frontend/character_selection.h"

#include <cmath>

#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/screen.h"
#include "platform/store/preference_store.h"
#include "platform/ui/text.h"
#include "profile/data_manager.h"
#include "profile/timed_rewards.h"

namespace lodestone {

void CharacterBuyScript::UnlockCharacter() {
    bool unlocked = false;
    switch (howToUnlock) {
        // Leaves isAvailable as it was set; the field defaults to false, so this rule alone does
        // not open a character.
        case HowToUnlock::Free:
            return;
        case HowToUnlock::TimeBase:
            // Reaching the threshold is enough: with TimeToUnlock at 3, day 3 unlocks and day 2
            // does not.
            unlocked = TimedRewards::Days() >= TimeToUnlock;
            break;
        case HowToUnlock::PointsBase:
            unlocked = DataManager::MaxPoints() >= PointsToUnlock;
            break;
        case HowToUnlock::KillBase:
            unlocked = DataManager::MaxKill() >= KillsToUnlock;
            break;
        // No check exists for these; the scene decides.
        case HowToUnlock::SizeBase:
        case HowToUnlock::RankBase:
            return;
        case HowToUnlock::PositionBase:
            unlocked = DataManager::FirstInClassicMode() == 1;
            break;
    }
    if (unlocked) isAvailable = true;
}

void CharacterSelection::start() {
    ls::PreferenceStore::current().setInt(std::string(prefString) + "0", 1);
}

void CharacterSelection::onEnable() {
    currentPlayer = DataManager::SelectedCharacter();
    // spawnPlayer moves this object as it places the models, so it has to return to the start on
    // each opening; otherwise four characters would push the next row 20 units along.
    if (auto* sp = spawnPoint.get()) sp->transform().setPosition(ls::Vec3(0, 0.3f, -20));
    // spawnPlayer only appends, so without this a reopening would list the models twice.
    playerList.clear();
    spawnPlayer();
    moveCameraTo(currentPlayer, 0);
    ScaleOnSelect();
    ls::setActive(playerObject, false);
}

void CharacterSelection::spawnPlayer() {
    ls::GameObject* cursor = spawnPoint.get();
    for (auto& p : players) {
        CharacterBuyScript* c = p.get();
        if (!c) continue;
        ls::GameObject* model = c->gameObject();
        model->setActive(true);
        if (cursor) {
            model->transform().setPositionAndRotation(cursor->transform().position(), ls::Quat(1, 0, 0, 0));
            // Moves the spawn point itself after the model has taken its position, so models stand
            // at x 0, 5, 10 and so on.
            cursor->transform().translate(ls::Vec3(5, 0, 0));
        }
        playerList.emplace_back(model);
    }
}

void CharacterSelection::moveCameraTo(int index, float duration) {
    ls::GameObject* cam = CameraTransform.get();
    if (!cam || index < 0 || index >= static_cast<int>(playerList.size())) return;
    ls::GameObject* model = playerList[static_cast<std::size_t>(index)].get();
    if (!model) return;
    // Only x changes; the camera keeps its own height and distance.
    ls::Vec3 target = cam->transform().position();
    target.x = model->transform().position().x;
    // A move still running from an earlier step would outlast this one (a reopening's instant
    // move ends first) and leave the camera on the wrong character.
    engine().tweens().cancel(*cam);
    engine().tweens().move(*cam, target, duration);
}

void CharacterSelection::ScaleOnSelect() {
    for (std::size_t i = 0; i < playerList.size(); ++i)
        if (auto* model = playerList[i].get())
            engine().tweens().scale(*model, static_cast<int>(i) == currentPlayer ? ls::Vec3(3) : ls::Vec3(2),
                                    0.25f);
    UpdateUiOnSelect();
}

void CharacterSelection::update() {
    if (ls::Input::touchCount() > 0) {
        touch = ls::Input::getTouch(0);
        touchRead_ = true;
        if (m_IsSwiping) {
            const float width = std::max(1.0f, ls::screenSize(engine()).x);
            // Both axes are divided by the width, so the threshold scales with the screen: at 1000
            // pixels wide, 0.005 is 5 pixels. The floor of 1 avoids a division by zero.
            const ls::Vec2 d = (touch.position - m_StartingTouch) / width;
            if (glm::length(d) > 0.005f) {
                if (std::abs(d.y) > std::abs(d.x)) {
                    // vertical: nothing moves
                } else if (d.x < 0) {
                    RightMove();
                } else {
                    LeftMove();
                }
                // Allows one step per touch, since only a new Began sets the flag again. A
                // vertical swipe uses up the touch as well.
                m_IsSwiping = false;
            }
        }
        if (touch.phase == ls::TouchPhase::Began) {
            m_StartingTouch = touch.position;
            m_IsSwiping = true;
        }
    } else if (touchRead_ && touch.phase == ls::TouchPhase::Ended) {
        m_IsSwiping = false;
    }
}

void CharacterSelection::RightMove() {
    if (currentPlayer >= static_cast<int>(players.size()) - 1) return;
    currentPlayer += 1;
    moveCameraTo(currentPlayer, 0.25f);
    ScaleOnSelect();
}

void CharacterSelection::LeftMove() {
    if (currentPlayer <= 0) return;
    currentPlayer -= 1;
    moveCameraTo(currentPlayer, 0.25f);
    ScaleOnSelect();
}

void CharacterSelection::UpdateUiOnSelect() {
    if (currentPlayer < 0 || currentPlayer >= static_cast<int>(players.size())) return;
    CharacterBuyScript* c = players[static_cast<std::size_t>(currentPlayer)].get();
    if (!c) return;
    // Rechecks the rule at each display, so progress made since the last look counts.
    c->UnlockCharacter();
    ls::GameObject* lockPanel = nullptr;
    if (auto* t = popUptext.get())
        if (auto* parent = t->transform().parent()) lockPanel = parent->gameObject();
    if (c->isAvailable) {
        if (lockPanel) lockPanel->setActive(false);
        // The tick marks the stored choice, not the character in view.
        ls::setActive(tickImage, currentPlayer == DataManager::SelectedCharacter());
        ls::setActive(playButton, true);
    } else {
        ls::setActive(tickImage, false);
        ls::setActive(playButton, false);
        if (lockPanel) lockPanel->setActive(true);
        if (auto* t = popUptext.get()) t->setText(c->messageToDisplay);
    }
}

void CharacterSelection::onDisable() {
    ls::setActive(playerObject, true);
    for (auto& m : playerList) ls::setActive(m, true);
}

void CharacterSelection::OnCharacterSelectButtonClick() {
    // Stored first because UpdateUiOnSelect compares the index with the stored one to show the
    // tick.
    DataManager::SelectedCharacter(currentPlayer);
    applySkin(currentPlayer);
    UpdateUiOnSelect();
}

void CharacterSelection::applySkin(int index) {
    // A stored index outside the list leaves the material unchanged.
    if (index >= 0 && index < static_cast<int>(players.size()))
        if (CharacterBuyScript* c = players[static_cast<std::size_t>(index)].get())
            if (auto* r = c->gameObject()->getComponentInChildren<ls::MeshRenderer>(true))
                if (playerMaterial && r->sharedMaterial())
                    playerMaterial->mainTexture = r->sharedMaterial()->mainTexture;
}

void CharacterSelection::applyStoredSkin() {
    applySkin(DataManager::SelectedCharacter());
}

}  // namespace lodestone
