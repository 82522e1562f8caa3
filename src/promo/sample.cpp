#include "promo/sample.h"

#include <string>

#include "ads/trumin_sdk.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/ui/text.h"

namespace lodestone {

void Sample::start() {}

void Sample::update() {
    if (ls::Input::getKeyDown(ls::Key::Escape)) {
        ls::Debug::log("Reloading Level", this);
        engine().loadScene(engine().activeSceneIndex());
    }
    if (ls::Text* t = txtRewarded.get()) t->setText(std::to_string(money));
}

void Sample::ButtonClick() {
    if (TruminSdk* sdk = TruminSdk::Instance()) sdk->ShowSequence(0);
    if (ls::Text* t = text.get()) t->setText(" Button Clicked " + std::to_string(count));
    ++count;
    if (ls::GameObject* p = pnDone.get()) p->setActive(true);
}

void Sample::btnQuit() {
    engine().quit();
}

void Sample::resetDone() {
    if (ls::GameObject* p = pnDone.get()) p->setActive(false);
}

void Sample::btnShowNative() {}

void Sample::btnHideNative() {}

void Sample::btnOpenStore() {
    ls::Debug::log("Level Up", this);
}

void Sample::btnReloadScene() {
    engine().loadScene(0);
}

void Sample::btnLoadNextScene() {
    engine().loadScene(1);
}

void Sample::btnReward() {
    ls::Debug::log("rewarded video", this);
}

void TestPromo::btnTruminShowAds() {}

void TestPromo::btnTruminRequestAds() {}

}  // namespace lodestone
