#pragma once
// The follow camera: the player's position plus an offset read every late tick from a carrier
// object, which a move tween pulls back at each of the player's size levels.

#include "match/event_manager.h"
#include "platform/core/engine.h"

namespace lodestone {

class CameraScript final : public ls::Component {
public:
    ls::Ref<ls::GameObject> simpleObject;
    ls::Ref<ls::GameObject> target;
    ls::Vec3 offset{0, 7.5f, 0};
    ls::Vec3 newTarget{0};

    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;
    std::string_view typeName() const override { return "CameraScript"; }

    void OnSizeIncrease();

private:
    OnSizedIncreased handler() { return {Delegate::of<&CameraScript::OnSizeIncrease>(this)}; }
};

}  // namespace lodestone
