#pragma once
// Reward buttons: offered while a rewarded video is available, they ask the mediator to play one
// and are rewarded when it has been watched. The component stays on an active object so the
// mediator can find it; only `child`, the visible button, is shown and hidden.

#include <cstdint>

#include "platform/core/engine.h"

namespace lodestone {

enum class RewardType : std::int32_t {
    BOOST5MIN = 0,
    CONTINUE = 1,
    DOUBLECOINS = 2,
    DOUBLEOFFLINE = 3,
    DOUBLELEVELUP = 4,
    FLYBIRD = 5,
    UNLOCKNEXT = 6,
};

class RewardButton : public ls::Component {
public:
    RewardType myRewardType = RewardType::BOOST5MIN;
    ls::Ref<ls::GameObject> child;

    void onEnable() override;

    // Show / hide `child`. A failure (the child gone, never set) is logged with this button as
    // context and recorded with the crash-report client; it never escapes.
    void enableMe();
    void disableMe();
    // The same through a handle that may have outlived its button (a scene change destroys the
    // buttons the mediator still holds): a dead handle fails as above.
    static void enableMe(const ls::Ref<RewardButton>& button);
    static void disableMe(const ls::Ref<RewardButton>& button);

    // Writes the reward to the log; no reward kind changes any game state.
    void Rewarded();
    // The visible button's click: ask the mediator for a rewarded video for this button.
    void btnOnClick();

    std::string_view typeName() const override { return "RewardButton"; }

private:
    static void setShown(const ls::Ref<RewardButton>& button, bool shown);
};

}  // namespace lodestone
