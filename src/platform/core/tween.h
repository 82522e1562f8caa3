#pragma once
// Tweens: animate a position, a local scale or a number over a duration on game time (or real
// time when asked). A tween dies silently with its target object; a zero duration completes on the
// next tween pass. The start value of a move or scale is read when the tween starts (after its
// delay), the end value is fixed when it is created.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace ls {

class GameObject;
class TweenSystem;

enum class Ease { Linear, InSine, OutSine, InOutSine };

float applyEase(Ease ease, float t);

// A handle to a tween for setting its options; setters on a finished tween do nothing.
class Tween {
public:
    Tween() = default;
    Tween(TweenSystem* system, std::uint64_t id) : system_(system), id_(id) {}

    Tween& setEase(Ease ease);
    Tween& setDelay(float seconds);
    Tween& setIgnoreTimeScale(bool ignore);
    Tween& setOnUpdate(std::function<void(float)> fn);
    Tween& setOnUpdateInt(std::function<void(int)> fn);
    Tween& setOnUpdateVec3(std::function<void(Vec3)> fn);
    Tween& setOnComplete(std::function<void()> fn);

    std::uint64_t id() const { return id_; }
    // Whether it is still running (not completed, cancelled or dead with its target).
    bool active() const;

private:
    TweenSystem* system_ = nullptr;
    std::uint64_t id_ = 0;
};

class TweenSystem {
public:
    TweenSystem();

    // World position.
    Tween move(GameObject& target, Vec3 to, float duration);
    Tween moveLocal(GameObject& target, Vec3 to, float duration);
    // Local x / y: a UI element's anchored position, else the local position.
    Tween moveLocalX(GameObject& target, float to, float duration);
    Tween moveLocalY(GameObject& target, float to, float duration);
    Tween scale(GameObject& target, Vec3 to, float duration);
    // Number tweens; `target` (may be null) only decides when the tween dies.
    Tween value(GameObject* target, float from, float to, float duration);
    Tween valueInt(GameObject* target, int from, int to, float duration);

    void cancel(std::uint64_t id);
    void cancel(GameObject& target);
    // Only the position tweens (world and local moves) of `target`; scale and value tweens go on.
    void cancelMoves(GameObject& target);
    bool isTweening(const GameObject& target) const;
    std::size_t count() const;

    // The engine's tween pass. `dt` is game time, `unscaledDt` real time.
    void advance(float dt, float unscaledDt);
    void clear() { tweens_.clear(); }

private:
    friend class Tween;
    enum class Kind { Move, MoveLocal, MoveLocalX, MoveLocalY, Scale, Value, ValueInt };
    struct Entry {
        std::uint64_t id = 0;
        Kind kind = Kind::Value;
        Ref<GameObject> target;
        bool hasTarget = false;
        Vec3 from{0}, to{0};
        float duration = 0, delay = 0, elapsed = 0;
        Ease ease = Ease::Linear;
        bool ignoreTimeScale = false;
        bool started = false;
        bool done = false;
        std::function<void(float)> onUpdate;
        std::function<void(int)> onUpdateInt;
        std::function<void(Vec3)> onUpdateVec3;
        std::function<void()> onComplete;
    };
    Tween add(Kind kind, GameObject* target, Vec3 from, Vec3 to, float duration);
    Entry* findEntry(std::uint64_t id);
    void begin(Entry& e, GameObject* target);
    void apply(Entry& e, GameObject* target, float t);

    std::vector<std::unique_ptr<Entry>> tweens_;
    std::vector<std::unique_ptr<Entry>> spare_;  // finished, emptied, for add to reuse
    std::uint64_t nextId_ = 1;
};

}  // namespace ls
