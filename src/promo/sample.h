#pragma once
// The ad layer's test bench: Sample's buttons exercise the mediator's sequences, the banner, the
// analytics hooks and scene changes; TestPromo's two buttons drive the house interstitial.

#include "platform/core/engine.h"

namespace ls {
class Text;
}

namespace lodestone {

class Sample : public ls::Component {
public:
    ls::Ref<ls::Text> text;         // the click counter
    ls::Ref<ls::Text> txtRewarded;  // shows money
    ls::Ref<ls::GameObject> pnDone;

    void start() override;
    void update() override;

    void ButtonClick();
    void btnQuit();
    void resetDone();
    void btnShowNative();
    void btnHideNative();
    void btnOpenStore();
    void btnReloadScene();
    void btnLoadNextScene();
    void btnReward();
    void repeating() {}
    void btnRequestStoreReview() {}

    int clicks() const { return count; }
    std::string_view typeName() const override { return "Sample"; }

private:
    int count = 0;
    int money = 0;  // nothing in the bench changes it
};

class TestPromo : public ls::Component {
public:
    void btnTruminShowAds();
    void btnTruminRequestAds();
    std::string_view typeName() const override { return "TestPromo"; }
};

}  // namespace lodestone
