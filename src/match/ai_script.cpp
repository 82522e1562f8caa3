/*
 * Runs the opponents from spawning to capture. The spawner places named copies; each copy's sensor
 * fills targetList or targetOpponent and switches it to Persue, and fixedUpdate turns that into an
 * acceleration for the steering library. Taking metal and capturing happen on collision, while the
 * trigger only pulls smaller magnets closer. Metal points may raise the level, which in turn
 * decides what can be taken next. A captured opponent is deactivated, and onDisable either removes
 * it from the standings or, in a time-based match, schedules its return.
 */
#include "match/ai_script.h"

#include "match/attractor_object_script.h"
#include "match/event_manager.h"
#include "match/game_manager.h"
#include "match/game_play_gui.h"
#include "match/match_rules.h"
#include "match/player_controller.h"
#include "platform/app/app_info.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_effect.h"
#include "platform/steering/steering.h"
#include "platform/ui/text.h"

namespace lodestone {

namespace {
// How many metal targets an opponent keeps in view at most.
constexpr std::size_t kMaxTargets = 20;
}  // namespace

void AI_Script::awake() {
    steeringBasics = getComponent<ls::SteeringBasics>();
    wander = getComponent<ls::Wander>();
    rb = getComponent<ls::Rigidbody>();
    time = timeToChasePlayer;
}

void AI_Script::onEnable() {
    // Also runs when Respawn reactivates the object, so targets from before the capture are
    // forgotten.
    targetList.clear();
}

void AI_Script::start() {
    joinLeaderboard(name(), totalPoints);
    reserveForCarrying(ObjectParentTransform.get(), attractedObjectList);
}

void AI_Script::ChangeState(State newState) {
    if (newState == State::Wander || newState == State::Persue) currentState = newState;
}

void AI_Script::fixedUpdate() {
    // Both state blocks test this copy, so a switch to Wander made below takes effect in the next
    // step and the two blocks never both run in one.
    const State atStart = currentState;
    ls::SteeringBasics* steer = steeringBasics.get();
    const float dt = engine().deltaTime();
    if (atStart == State::Persue) {
        // Metal comes before a rival: targetOpponent is looked at only once the list is empty.
        if (!targetList.empty()) {
            AttractorObjectScript* head = targetList.front().get();
            // Metal that is gone or already taken is dropped, one entry per step; accelration
            // keeps its previous value for that step.
            if (!head || !head->isAvailable)
                targetList.erase(targetList.begin());
            else if (steer)
                accelration = steer->seek(head->transform().position());
        } else {
            if (time < 0) {
                targetOpponent.reset();
                currentState = State::Wander;
            }
            time -= dt;
            ls::GameObject* target = targetOpponent.get();
            if (target && target->activeInHierarchy()) {
                if (steer) accelration = steer->arrive(target->transform().position());
                // An active target refills the timer, so it runs down only in pursuit steps
                // without one.
                time = timeToChasePlayer;
            } else {
                currentState = State::Wander;
            }
        }
    }
    if (atStart == State::Wander)
        if (auto* w = wander.get()) accelration = w->getSteering();
    if (steer) {
        steer->steer(accelration);
        steer->lookWhereYoureGoing();
    }
    trimCarried(attractedObjectList);
}

void AI_Script::onTriggerEnter(ls::Collider& other) {
    ls::GameObject* o = other.gameObject();
    bool pull = false;
    if (o->compareTag("Magnet")) {
        auto* ai = o->getComponent<AI_Script>();
        pull = ai && canCapture(level, ai->level);
    } else if (o->compareTag("Player")) {
        auto* player = PlayerController::instance.get();
        pull = player && player->gameObject() == o && canCapture(level, player->level);
    }
    // The destination is read once, at entry, so the pull heads for where this magnet was and does
    // not follow it.
    if (pull) engine().tweens().move(*o, transform().position(), kPullSeconds);
}

void AI_Script::onCollisionEnter(const ls::Collision& collision) {
    ls::GameObject* other = collision.gameObject;
    if (!other) return;
    if (other->compareTag("Metal")) {
        auto* metal = other->getComponent<AttractorObjectScript>();
        // Points and attachment both depend on the level test; metal that is too large falls
        // through and nothing happens.
        if (metal && canTake(level, metal->requiredLevel)) {
            UpdateAttachedObjectList(other);
            UpdatePoints(metal->points);
            return;
        }
    }
    if (other->compareTag("Magnet")) {
        auto* ai = other->getComponent<AI_Script>();
        if (ai && canCapture(level, ai->level)) {
            other->setActive(false);
            return;
        }
    }
    if (other->compareTag("Player")) {
        auto* player = PlayerController::instance.get();
        if (player && player->gameObject() == other && canCapture(level, player->level)) {
            if (!isTimeBased())
                if (auto* gui = GamePlayGUI::instance.get())
                    if (auto* label = gui->EatenByText.get()) label->setText("Killed By " + name());
            ls::AppInfo::vibrate();
            // The event goes out before the player is deactivated, so listeners run while the
            // object is still active.
            EventManager::OnPlayerCaughtBy(name());
            other->setActive(false);
        }
    }
}

void AI_Script::UpdateAttachedObjectList(ls::GameObject* obj) {
    // Shrinks the previous newest item once two are carried: after A and B, adding C scales B to
    // zero while A keeps its size.
    if (attractedObjectList.size() >= 2)
        if (auto* last = attractedObjectList.back().get()) engine().tweens().scale(*last, ls::Vec3(0), 0.25f);
    attractedObjectList.emplace_back(obj);
}

void AI_Script::UpdatePoints(int points) {
    currentPoints += static_cast<float>(points);
    totalPoints += static_cast<float>(points);
    if (auto* gm = GameManager::instance.get()) gm->Init_PlayerStats(name(), static_cast<int>(totalPoints));
    // Runs before the colour is chosen, so a level gained by these points already shows in the
    // effect.
    IsSizeIncreased();
    if (auto* fx = MagnetEffect.get()) {
        const int playerLevel = PlayerController::instance ? PlayerController::instance->level : 0;
        // The colour is relative to the player: level 2 against a player at 1 gives LargeColor. It
        // is refreshed only when this opponent scores.
        fx->startColor = level == playerLevel ? EqualColor : level > playerLevel ? LargeColor : SmallColor;
    }
}

void AI_Script::IsSizeIncreased() {
    // Reaching the threshold exactly is enough: at the default of 12, 11 points return here and 12
    // go on. One call raises the level at most once.
    if (currentPoints < pointsNeedToUpgrade) return;
    growOneLevel(*gameObject(), MagnetEffect.get(), sizeIncreasedValue, currentPoints, pointsNeedToUpgrade);
    if (auto* s = steeringBasics.get()) {
        s->maxAcceleration += 2;
        s->maxVelocity += 2;
        s->turnSpeed += 1;
    }
    level += 1;
    // Tested after the increment, so the new level decides.
    if (opensBuildings(level))
        if (auto* gm = GameManager::instance.get()) gm->EnableBuildingsAttraction();
}

void AI_Script::onDisable() {
    if (!isTimeBased()) {
        if (auto* gm = GameManager::instance.get()) gm->RemoveFromDictionary(name());
        ls::Debug::log("Removing From Dictionary", this);
        return;
    }
    // A capture's pull must not drag the magnet back to its captor while it waits to respawn.
    engine().tweens().cancelMoves(*gameObject());
    transform().setPosition(spawnGridPoint(engine().random(), kSpawnHeight));
    dropCarried(attractedObjectList);
    // The object is inactive during the wait, so the call must fire regardless of that. Level and
    // points are not reset here.
    invoke("Respawn", kRespawnSeconds, [this] { Respawn(); });
}

void AI_Script::Respawn() {
    parkCarried(attractedObjectList);
    gameObject()->setActive(true);
}

void ObjectFinderScript::awake() {
    ai = getComponentInParent<AI_Script>();
    // Room for a full list up front, so finding metal mid-match takes no memory.
    if (AI_Script* owner = ai.get()) owner->targetList.reserve(kMaxTargets);
}

void ObjectFinderScript::onTriggerEnter(ls::Collider& other) {
    AI_Script* owner = ai.get();
    if (!owner) return;
    ls::GameObject* o = other.gameObject();
    if (o->compareTag("Metal")) {
        // A full list takes nothing more, so the component search comes after it.
        if (owner->targetList.size() >= kMaxTargets) return;
        auto* metal = o->getComponent<AttractorObjectScript>();
        if (!metal || !canTake(owner->level, metal->requiredLevel)) return;
        owner->targetList.emplace_back(metal);
        owner->ChangeState(State::Persue);
    } else if (o->compareTag("Magnet")) {
        // The first rival found is kept until fixedUpdate clears it, so others entering the sensor
        // do not change the target.
        if (owner->targetOpponent) return;
        auto* rival = o->getComponent<AI_Script>();
        if (rival && canCapture(owner->level, rival->level)) {
            owner->targetOpponent = o;
            owner->ChangeState(State::Persue);
        }
    }
}

void AI_Spawner::awake() {
    spawnObjects();
}

void AI_Spawner::spawnObjects() {
    ls::Random& rng = engine().random();
    // Stops when the names run out: every opponent needs a distinct name.
    for (int i = 0; i <= maxObjectsToSpawn - 1 && !names.empty(); ++i) {
        // The result indexes names directly, so the upper bound has to be exclusive: three names
        // give 0 to 2.
        const int index = rng.range(0, static_cast<int>(names.size()));
        ls::GameObject& copy = engine().instantiate(ObjectsToSpawn);
        copy.setName(names[static_cast<std::size_t>(index)]);
        names.erase(names.begin() + index);
        copy.transform().setPosition(spawnGridPoint(rng, kSpawnHeight));
        // Activation comes last, once the name and position are set; start uses the name to join
        // the leaderboard.
        copy.setActive(true);
    }
}

}  // namespace lodestone
