#pragma once
// The pause panel: the pause button, Escape and a lost focus open it and stop game time; Resume
// goes on, Main Menu leaves the match without any award.

#include <string_view>

#include "platform/core/engine.h"

namespace lodestone {

class PauseMenu final : public ls::Component {
public:
    ls::Ref<ls::GameObject> panel;
    ls::Ref<ls::GameObject> pauseButton;

    void update() override;
    std::string_view typeName() const override { return "PauseMenu"; }

    void Open();
    void Resume();
    void LeaveToMenu();
    bool isOpen() const { return open_; }

private:
    bool open_ = false;
};

}  // namespace lodestone
