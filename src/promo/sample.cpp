/*
 * Button handlers and per-frame code for a test scene, passing nearly everything straight on to
 * the mediator, the event report or the engine. Handlers that use the mediator ask for it at call
 * time and skip the ad call when it is null, so the other buttons work without one. TestPromo
 * finds its interstitial in the same late way through houseInterstitial.
 */
#include "promo/sample.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "ads/my_game_analytis.h"
#include "ads/trumin_sdk.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/services/crash_report.h"
#include "platform/services/event_report.h"
#include "platform/ui/text.h"
#include "promo/cross_promo.h"

namespace lodestone {

using ls::services::crashreport::CrashReport;
using ls::services::eventreport::EventReport;

void Sample::start() {
    // Tested separately at each use, so the level start is reported with or without a mediator.
    TruminSdk* sdk = TruminSdk::Instance();
    if (sdk) sdk->FindRewardedButtons();
    EventReport::LevelStart("sample scene");
    if (sdk) sdk->LogScreen("Main Menu");
}

void Sample::update() {
    if (ls::Input::getKeyDown(ls::Key::Escape)) {
        ls::Debug::log("Reloading Level", this);
        // The rest of update() still runs after this call.
        engine().loadScene(engine().activeSceneIndex());
    }
    if (ls::Text* t = txtRewarded.get()) t->setText(std::to_string(money));
}

void Sample::ButtonClick() {
    if (TruminSdk* sdk = TruminSdk::Instance()) sdk->ShowSequence(0);
    // The label shows the count before this click and the screen log the count after it: the first
    // click gives " Button Clicked 0" and then "Add Show 1".
    if (ls::Text* t = text.get()) t->setText(" Button Clicked " + std::to_string(count));
    ++count;
    if (ls::GameObject* p = pnDone.get()) p->setActive(true);
    if (TruminSdk* sdk = TruminSdk::Instance()) sdk->LogScreen("Add Show " + std::to_string(count));
}

void Sample::btnQuit() {
    engine().quit();
}

void Sample::resetDone() {
    if (ls::GameObject* p = pnDone.get()) p->setActive(false);
}

void Sample::btnShowNative() {
    if (TruminSdk* sdk = TruminSdk::Instance()) sdk->ShowBanner();
}

void Sample::btnHideNative() {
    TruminSdk* sdk = TruminSdk::Instance();
    // The banner view is tested too, so hiding is asked for only when a banner exists.
    if (sdk && sdk->adMob && sdk->adMob->bannerView) sdk->adMob->HideAdmobBanner();
}

void Sample::btnOpenStore() {
    ls::Debug::log("Level Up", this);
}

void Sample::btnReloadScene() {
    // Goes to scene 0 whichever scene is active, while Escape in update() reloads the active one.
    engine().loadScene(0);
}

void Sample::btnLoadNextScene() {
    // Reported before the load is requested, while this scene is still the current one.
    EventReport::LevelEnd("Main menu end", std::nullopt, std::nullopt);
    engine().loadScene(1);
}

void Sample::btnReward() {
    ls::Debug::log("rewarded video", this);
    try {
        auto* events = engine().findObjectOfType<TruminEvents>();
        // Thrown and caught in the same method, so a missing object takes the same path as an
        // error from the engine: one crash report and one log line.
        if (!events) throw std::runtime_error("no TruminEvents object in the scene");
        events->gameObject()->setActive(false);
    } catch (const std::exception& e) {
        CrashReport::RecordCustomException("my exception", "Example (ignore it) thworn exception sample 82",
                                           e.what());
        ls::Debug::log(e.what(), this);
    }
}

namespace {
// Null when the scene has no CrossPromo, so callers must test the result. The log line is tied to
// the component that asked.
CrossPromo* houseInterstitial(const ls::Component& from) {
    auto* promo = from.engine().findObjectOfType<CrossPromo>();
    if (!promo) ls::Debug::log("No house interstitial in the scene", &from);
    return promo;
}
}  // namespace

void TestPromo::btnTruminShowAds() {
    if (CrossPromo* promo = houseInterstitial(*this)) promo->showTruminAds();
}

void TestPromo::btnTruminRequestAds() {
    if (CrossPromo* promo = houseInterstitial(*this)) promo->requestTruminAds();
}

}  // namespace lodestone
