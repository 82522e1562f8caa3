#pragma once
// The player's magnet: moved by the joystick every physics step; captures metal and smaller
// magnets on contact, grows one size level when enough points are gathered, and on capture ends a
// survival match or, in a time-based one, respawns once kRespawnSeconds have passed.

#include <string>
#include <vector>

#include "match/event_manager.h"
#include "platform/core/engine.h"

namespace ls {
class ParticleEffect;
class Joystick;
class Rigidbody;
class Collider;
}  // namespace ls

namespace lodestone {

class PlayerController final : public ls::Component {
public:
    static inline ls::Ref<PlayerController> instance;

    int level = 0;
    int kills = 0;
    float moveSpeed = 8;
    float pointsNeedToUpgrade = 12;
    float sizeIncreasedValue = 0.1f;
    float currentPoints = 0;
    float totalPoints = 0;
    ls::Ref<ls::ParticleEffect> MagnetEffect;
    ls::Ref<ls::Joystick> joystick;
    ls::Vec3 moveVector{0};
    ls::Ref<ls::Rigidbody> rb;
    ls::Ref<ls::GameObject> attachParent;
    std::vector<ls::Ref<ls::GameObject>> attachObjectsList;
    bool canUpdate = true;

    void onEnable() override;
    void onDisable() override;
    void start() override;
    void fixedUpdate() override;
    void onCollisionEnter(const ls::Collision& collision) override;
    void onTriggerEnter(ls::Collider& other) override;
    std::string_view typeName() const override { return "PlayerController"; }

    void UpdatePoints(int points);
    void IsSizeIncreased();
    void OnSpeedIncrease();
    void MovePlayer();
    void UpdateAttachedObjectList(ls::GameObject* obj);
    void waitForNextUpdate();
    void Respawn();

private:
    // Read once a match: the name is fixed while one runs, and the best only moves by this.
    const std::string& playerName();
    int storedBest();
    std::string playerName_;
    int storedBest_ = 0;
    bool nameRead_ = false, bestRead_ = false;

    OnSizedIncreased speedHandler() { return {Delegate::of<&PlayerController::OnSpeedIncrease>(this)}; }
};

}  // namespace lodestone
