#pragma once
// PLAY AGAIN on an end panel: the match restarts as MAIN MENU does (the ad sequence, the menu
// recreated with its promotion), and the new menu then goes straight to the loading screen, once
// any full-screen ad the restart showed has closed (the match would start behind it).

#include "platform/core/engine.h"
#include "platform/core/run_value.h"

namespace lodestone {

class MainMenuScript;

class PlayAgain : public ls::Component {
public:
    // Set by the end panel's button; read and cleared by the next menu of the same run.
    static bool& requested() { return ls::runValue<PlayAgain, bool>(); }
    ls::Ref<MainMenuScript> menu;

    void start() override;
    void update() override;
    std::string_view typeName() const override { return "PlayAgain"; }

private:
    bool pending_ = false;
};

}  // namespace lodestone
