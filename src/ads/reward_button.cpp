/*
 * Shows or hides a reward button's visible child and passes its click on to the mediator. The
 * enable and disable methods all end in setShown, which takes a handle so that a destroyed button
 * can be detected. Its errors are thrown and caught within the one method, then logged and
 * recorded, so the mediator's loops over many buttons carry on past a dead one. A click leads to
 * showRewPriority, and the mediator later calls Rewarded on the button it remembered.
 */
#include "ads/reward_button.h"

#include <stdexcept>
#include <string>

#include "ads/trumin_sdk.h"
#include "platform/core/log.h"
#include "platform/services/crash_report.h"

namespace lodestone {

namespace {
const char* rewardLabel(RewardType t) {
    switch (t) {
        case RewardType::BOOST5MIN:
            return "Boost 5 min BOOST5MIN";
        case RewardType::CONTINUE:
            return "continue game CONTINUE";
        case RewardType::DOUBLECOINS:
            return "Doubling coins DOUBLECOINS";
        case RewardType::DOUBLEOFFLINE:
            return "Double offline DOUBLEOFFLINE";
        case RewardType::DOUBLELEVELUP:
            return "Double level up DOUBLELEVELUP";
        case RewardType::FLYBIRD:
            return "fly bird FLYBIRD";
        case RewardType::UNLOCKNEXT:
            return "unlock next UNLOCKNEXT";
    }
    // A value outside RewardType gives null, and Rewarded then skips its second log line.
    return nullptr;
}
}  // namespace

void RewardButton::onEnable() {
    // The child starts hidden; the mediator's poll shows it once a video is ready.
    disableMe();
}

void RewardButton::enableMe() {
    setShown(this, true);
}

void RewardButton::disableMe() {
    setShown(this, false);
}

void RewardButton::enableMe(const ls::Ref<RewardButton>& button) {
    setShown(button, true);
}

void RewardButton::disableMe(const ls::Ref<RewardButton>& button) {
    setShown(button, false);
}

void RewardButton::setShown(const ls::Ref<RewardButton>& button, bool shown) {
    RewardButton* self = button.get();
    try {
        if (!self) throw std::runtime_error("the reward button's scene object has been destroyed");
        ls::GameObject* c = self->child.get();
        if (!c) throw std::runtime_error("the child of reward button " + self->name() + " does not exist");
        c->setActive(shown);
    } catch (const std::exception& e) {
        ls::Debug::log(e.what(), self);
        ls::services::crashreport::CrashReport::RecordCustomException(shown ? "enableMe" : "disableMe",
                                                                      "at RewardButton", e.what());
    }
}

void RewardButton::Rewarded() {
    ls::Debug::log("Rewarding and disabling my child " + name(), this);
    if (const char* line = rewardLabel(myRewardType)) ls::Debug::log(line, this);
}

void RewardButton::btnOnClick() {
    if (TruminSdk* sdk = TruminSdk::Instance()) sdk->showRewPriority(getComponent<RewardButton>());
}

}  // namespace lodestone
