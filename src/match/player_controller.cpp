/*
 * Turns contacts into points, kills and growth for the player's magnet. Taken metal joins the
 * carried list and feeds UpdatePoints, which updates the scores and then lets IsSizeIncreased test
 * for growth. Level and speed change separately, in OnSpeedIncrease, when OnSizedIncrease is
 * raised. Being disabled either schedules a respawn or ends the match, depending on isTimeBased().
 */
#include "match/player_controller.h"

#include <cfenv>
#include <cmath>

#include "match/ai_script.h"
#include "match/attractor_object_script.h"
#include "match/game_manager.h"
#include "match/game_play_gui.h"
#include "match/match_rules.h"
#include "platform/app/app_info.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_effect.h"
#include "platform/ui/joystick.h"
#include "platform/ui/text.h"
#include "profile/data_manager.h"

namespace lodestone {

void PlayerController::onEnable() {
    EventManager::OnSizedIncrease.subscribe(speedHandler());
}

void PlayerController::start() {
    instance = this;
    joystick = engine().findObjectOfType<ls::Joystick>();
    rb = getComponent<ls::Rigidbody>();
    if (GameManager::instance) joinLeaderboard(DataManager::PlayerName(), totalPoints);
    reserveForCarrying(attachParent.get(), attachObjectsList);
    transform().setPosition(spawnGridPoint(engine().random(), kSpawnHeight));
}

void PlayerController::fixedUpdate() {
    MovePlayer();
    trimCarried(attachObjectsList);
}

void PlayerController::MovePlayer() {
    ls::Vec2 input(0);
    if (auto* j = joystick.get()) input = ls::Vec2(j->horizontal(), j->vertical());
    moveVector = ls::Vec3(input.x, 0, input.y);
    // A near-zero stick gives no direction to face, so the magnet keeps its last rotation. The
    // input is not normalised: at the default speed of 8, a stick at 0.5 moves it 4 units a
    // second.
    if (glm::length(moveVector) >= 0.00001f) {
        transform().setRotation(ls::lookRotation(moveVector));
        transform().translate(moveVector * moveSpeed * engine().deltaTime());
    }
}

void PlayerController::onCollisionEnter(const ls::Collision& collision) {
    ls::GameObject* other = collision.gameObject;
    if (!other) return;
    if (other->compareTag("Metal")) {
        auto* metal = other->getComponent<AttractorObjectScript>();
        if (metal && canTake(level, metal->requiredLevel)) {
            UpdateAttachedObjectList(other);
            UpdatePoints(metal->points);
        }
        return;
    }
    if (!other->compareTag("Magnet")) return;
    auto* ai = other->getComponent<AI_Script>();
    if (!ai || !canCapture(level, ai->level)) return;
    // The captured magnet goes inactive whether or not the kill counts. After a counted kill,
    // canUpdate stays false for 0.5 s, so captures at 0 s and 0.3 s remove two magnets but add one
    // kill.
    other->setActive(false);
    if (canUpdate) {
        canUpdate = false;
        kills += 1;
        invoke("waitForNextUpdate", 0.5f, [this] { waitForNextUpdate(); });
    }
    if (kills > DataManager::MaxKill() && isTimeBased()) DataManager::MaxKill(kills);
    if (auto* gui = GamePlayGUI::instance.get())
        if (auto* label = gui->killsText.get()) label->setText(std::to_string(kills));
    ls::AppInfo::vibrate();
}

void PlayerController::onTriggerEnter(ls::Collider& other) {
    ls::GameObject* o = other.gameObject();
    if (!o->compareTag("Magnet")) return;
    auto* ai = o->getComponent<AI_Script>();
    if (!ai || !canCapture(level, ai->level)) return;
    // This only starts the pull; the capture itself is decided in onCollisionEnter, by the same
    // canCapture test.
    engine().tweens().move(*o, transform().position(), kPullSeconds).setEase(ls::Ease::Linear);
}

const std::string& PlayerController::playerName() {
    if (!nameRead_) {
        playerName_ = DataManager::PlayerName();
        nameRead_ = true;
    }
    return playerName_;
}

int PlayerController::storedBest() {
    if (!bestRead_) {
        storedBest_ = DataManager::MaxPoints();
        bestRead_ = true;
    }
    return storedBest_;
}

void PlayerController::UpdatePoints(int points) {
    totalPoints += static_cast<float>(points);
    currentPoints += static_cast<float>(points);
    const std::string& name = playerName();
    if (auto* gm = GameManager::instance.get()) gm->Init_PlayerStats(name, static_cast<int>(totalPoints));
    if (auto* gui = GamePlayGUI::instance.get())
        if (auto* label = gui->pointsText.get())
            label->setText(std::to_string(static_cast<long long>(totalPoints)) + " pts " + name);
    // storedBest() runs before storedBest_ is overwritten, so bestRead_ is already set and no
    // later read can replace the new best. An equal score writes nothing.
    if (totalPoints > static_cast<float>(storedBest()) && isTimeBased()) {
        storedBest_ = static_cast<int>(totalPoints);
        DataManager::MaxPoints(storedBest_);
    }
    IsSizeIncreased();
}

void PlayerController::IsSizeIncreased() {
    // Reaching the threshold is enough: at the default 12, 11 points return here and 12 go on.
    // There is no loop, so growOneLevel runs at most once a call, however many points one piece of
    // metal brought.
    if (currentPoints < pointsNeedToUpgrade) return;
    growOneLevel(*gameObject(), MagnetEffect.get(), sizeIncreasedValue, currentPoints, pointsNeedToUpgrade);
    if (auto* gui = GamePlayGUI::instance.get()) gui->ShowSizeUpText();
    EventManager::OnPlayerSizedIncrease();
}

void PlayerController::OnSpeedIncrease() {
    // Raised first, so opensBuildings judges the new level. From the defaults, three calls give
    // level 3 and speed 8 + 3 * 2 = 14.
    level += 1;
    moveSpeed += 2;
    if (opensBuildings(level))
        if (auto* gm = GameManager::instance.get()) gm->EnableBuildingsAttraction();
}

void PlayerController::UpdateAttachedObjectList(ls::GameObject* obj) {
    // Runs before the new object is added, so back() is the previous pickup: with three held, a
    // fourth shrinks the third to nothing and joins at full size. Nothing leaves the list here;
    // fixedUpdate calls trimCarried for that.
    if (attachObjectsList.size() >= 3)
        if (auto* last = attachObjectsList.back().get()) engine().tweens().scale(*last, ls::Vec3(0), 0.25f);
    attachObjectsList.emplace_back(obj);
}

void PlayerController::waitForNextUpdate() {
    canUpdate = true;
}

void PlayerController::onDisable() {
    // Pairs with onEnable, which subscribes again when Respawn reactivates the object.
    EventManager::OnSizedIncrease.unsubscribe(speedHandler());
    if (isTimeBased()) {
        // A capture's pull ends with the capture.
        engine().tweens().cancelMoves(*gameObject());
        // The timer has to fire while this object is inactive, because Respawn is what activates
        // it again.
        invoke("Respawn", kRespawnSeconds, [this] { Respawn(); });
        if (auto* body = rb.get()) body->setVelocity(ls::Vec3(0));
        dropCarried(attachObjectsList);
        return;
    }
    auto* gui = GamePlayGUI::instance.get();
    if (!gui) return;
    ls::setActive(gui->GameOverPanel, true);
    ls::setActive(gui->HUD, false);
    ls::setActive(gui->IndicatorPanel, false);
    engine().setTimeScale(0);
    // Destroying the object also disables it, and that must not be reported as a game over.
    if (!gameObject()->isDestroying()) gui->NotifyMatchEnded(MatchOutcome::GameOver);
}

void PlayerController::Respawn() {
    EventManager::OnPlayerRespawned();
    // Placed before it is activated, so the magnet does not reappear where it was captured. Only
    // the grid point is new; the height is kept.
    transform().setPosition(spawnGridPoint(engine().random(), transform().position().y));
    gameObject()->setActive(true);
    parkCarried(attachObjectsList);
}

}  // namespace lodestone
