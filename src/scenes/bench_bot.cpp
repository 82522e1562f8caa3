#include "scenes/bench_bot.h"

#include <chrono>

#include "ads/reward_button.h"
#include "platform/core/log.h"
#include "platform/services/service_hub.h"
#include "platform/ui/button.h"
#include "promo/cross_promo.h"
#include "scenes/scenes.h"

namespace lodestone {

namespace {
// The buttons that stay on the bench, in the order a developer would try them. "Reward" stands
// for the first reward button offered; "PromoCloseButton" closes the house ad if it showed.
const char* const kFirstVisit[] = {
    "ShowSequenceButton", "ResetDoneButton",  "ShowBannerButton",     "HideBannerButton", "OpenStoreButton",
    "ShowHouseAdButton",  "PromoCloseButton", "RequestHouseAdButton", "Reward",           "RewardLogButton",
    "ReloadSceneButton",
};
}  // namespace

bool BenchBot::press(const std::string& name) {
    for (auto* b : engine().findObjectsOfType<ls::Button>())
        if (b->name() == name && b->click()) {
            pressed_.push_back(name);
            return true;
        }
    return false;
}

bool BenchBot::pressOfferedReward() {
    for (auto* r : engine().findObjectsOfType<RewardButton>()) {
        ls::GameObject* child = r->child.get();
        if (!child || !child->activeInHierarchy()) continue;
        if (auto* b = child->getComponent<ls::Button>(); b && b->click()) {
            pressed_.push_back(child->name());
            return true;
        }
    }
    return false;
}

bool BenchBot::adShowing() const {
    auto* ads = engine().findSystem<ls::services::ServiceHub>();
    return ads && ads->presenter().showing();
}

void BenchBot::update() {
    if (engine().sceneLoads() != sceneLoads_) {
        sceneLoads_ = engine().sceneLoads();
        scene_ = engine().activeSceneIndex();
        if (scene_ == kSdkDemoScene) ++visit_;
        waited_ = 0;
    }
    waited_ += engine().unscaledDeltaTime();
    if (waited_ < pause || adShowing()) return;

    // The first visit gives the networks time to load before the first press.
    if (visit_ == 1 && step_ == 0 && waited_ < startupWait) return;
    if (scene_ != kSdkDemoScene) {
        engine().loadScene(kSdkDemoScene);  // back to the bench
        waited_ = -1000;
        return;
    }
    if (visit_ == 2) {
        if (press("NextSceneButton")) waited_ = -1000;
        return;
    }
    if (visit_ >= 3) {
        if (press("QuitButton")) waited_ = -1000;
        return;
    }
    if (step_ >= std::size(kFirstVisit)) return;
    const std::string name = kFirstVisit[step_];
    if (name == "ShowHouseAdButton") {
        // The house ad fetches its feed and picture when the mediator starts; a request
        // fetches them again, so the bot shows first and requests after.
        // Downloads run on the wall clock, which headless frames outrun: wait on that clock.
        auto* promo = engine().findObjectOfType<CrossPromo>();
        const auto now = std::chrono::steady_clock::now();
        if (!houseWaitFrom_) houseWaitFrom_ = now;
        const double waitedFor = std::chrono::duration<double>(now - *houseWaitFrom_).count();
        if (promo && !promo->hasAdReady() && waitedFor < houseAdPatience) return;
    }
    if (name == "Reward") {
        rewardWait_ += waited_;
        if (pressOfferedReward() || rewardWait_ > rewardPatience) {
            if (rewardWait_ > rewardPatience) ls::Log::platform().info("Autoplay: no reward was offered");
            ++step_;
        }
        waited_ = 0;
        return;
    }
    if (press(name)) {
        ++step_;
        waited_ = 0;
    } else if (name == "PromoCloseButton") {
        ++step_;  // the house ad did not show
    } else {
        ls::Log::platform().error("Autoplay: the bench has no button '" + name + "' to press");
        ++step_;
    }
}

}  // namespace lodestone
