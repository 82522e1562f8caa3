/*
 * Declares the opponent, its sensor and its spawner. The sensor writes straight into the
 * opponent's public targetList and targetOpponent and then calls ChangeState; the opponent reads
 * them in its physics step, so these fields are the link between the two.
 */
#pragma once
// Opponent magnets: a two-state machine (wander, pursue) over the steering library, a sensor
// child that lists metal and smaller magnets, the pull and capture rules, and the spawner.

#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace ls {
class ParticleEffect;
class Rigidbody;
class Collider;
class SteeringBasics;
class Wander;
}  // namespace ls

namespace lodestone {

class AttractorObjectScript;

// Persue covers both seeking metal and chasing a rival; an empty targetList selects the rival.
enum class State : int { Wander = 0, Persue = 1 };

class AI_Script final : public ls::Component {
public:
    State currentState = State::Wander;
    float pointsNeedToUpgrade = 12;
    // Compared with pointsNeedToUpgrade for the next level, whereas totalPoints is the score
    // reported to the standings.
    float currentPoints = 0;
    float sizeIncreasedValue = 0.1f;
    ls::Ref<ls::ParticleEffect> MagnetEffect;
    float totalPoints = 0;
    float timeToChasePlayer = 5;
    static constexpr ls::Color kLarge{1, 0.25f, 0.2f, 0.8f}, kEqual{1, 0.85f, 0.2f, 0.8f},
        kSmall{0.3f, 0.9f, 0.35f, 0.8f};
    ls::Color LargeColor = kLarge;
    ls::Color EqualColor = kEqual;
    ls::Color SmallColor = kSmall;
    ls::Ref<ls::GameObject> targetOpponent;
    int level = 0;
    ls::Ref<ls::Rigidbody> rb;
    ls::Ref<ls::SteeringBasics> steeringBasics;
    ls::Ref<ls::Wander> wander;
    // Kept between steps, so a step that computes nothing new steers with the last value.
    ls::Vec3 accelration{0};
    // Seconds left before the rival is given up; awake replaces the default with
    // timeToChasePlayer.
    float time = 5;
    ls::Ref<ls::GameObject> ObjectParentTransform;
    // Worked through from the front in the order the sensor found the metal, and capped by the
    // sensor at 20 entries.
    std::vector<ls::Ref<AttractorObjectScript>> targetList;
    std::vector<ls::Ref<ls::GameObject>> attractedObjectList;

    void awake() override;
    void onEnable() override;
    void start() override;
    void fixedUpdate() override;
    void onTriggerEnter(ls::Collider& other) override;
    void onCollisionEnter(const ls::Collision& collision) override;
    void onDisable() override;
    std::string_view typeName() const override { return "AI_Script"; }

    void ChangeState(State newState);
    void UpdatePoints(int points);
    void IsSizeIncreased();
    void UpdateAttachedObjectList(ls::GameObject* obj);
    void Respawn();
};

// The opponent's sensor, on a child of the opponent.
class ObjectFinderScript final : public ls::Component {
public:
    ls::Ref<AI_Script> ai;

    void awake() override;
    void onTriggerEnter(ls::Collider& other) override;
    std::string_view typeName() const override { return "ObjectFinderScript"; }
};

class AI_Spawner final : public ls::Component {
public:
    // Used up by spawning: each name is erased once given out.
    std::vector<std::string> names;
    ls::Prefab ObjectsToSpawn;
    int maxObjectsToSpawn = 20;

    void awake() override;
    std::string_view typeName() const override { return "AI_Spawner"; }
    void spawnObjects();
};

}  // namespace lodestone
