/*
 * Builds the promotion layer's two views from engine objects and screen-kit parts: a full-screen
 * one handed out as a prefab, and a corner icon made directly under a given parent. Both start at
 * alpha 0 in a canvas group, and both give their promo component the image it works with. Taps go
 * through a Ref that is checked on each tap, so a tap does nothing once the component can't be
 * reached.
 */
#include "scenes/promo_prefabs.h"

#include "promo/cross_promo.h"
#include "promo/promo_icon2.h"
#include "scenes/screen_kit.h"

namespace lodestone {

namespace {

using ls::Color;
using ls::TextAnchor;
using ls::Vec2;

void buildCrossPromo(ls::GameObject& root) {
    ls::Engine& e = root.engine();
    auto* canvas = root.addComponent<ls::Canvas>();
    canvas->setReferenceResolution(Vec2(1280, 720));
    canvas->setMatchWidthOrHeight(0.5f);
    // Puts this canvas above those of lower order, such as one from screen::canvas with its
    // default 0.
    canvas->setSortingOrder(100);
    root.addComponent<ls::RectTransform>();

    ls::GameObject& panel = screen::stretched(e, "CrossPromo", root.transform());
    panel.addComponent<ls::CanvasGroup>()->setAlpha(0);
    // A dark veil over the whole screen: it also keeps taps from reaching what lies beneath.
    panel.addComponent<ls::Image>()->setColor(Color(0.02f, 0.03f, 0.07f, 0.92f));
    auto* promo = panel.addComponent<CrossPromo>();
    ls::Transform& t = panel.transform();

    ls::Text* title = screen::label(e, "_t8t_title", t, {screen::kTop, {0, -34}, {1040, 64}}, "",
                                    {36, screen::kText, TextAnchor::MiddleCenter, true});
    ls::GameObject& picture = screen::element(e, "_promo512", t, {screen::kCenter, {0, 12}, {840, 420}});
    picture.addComponent<ls::RawImage>();
    promo->txtTitle = title;
    promo->imgPromo512 = picture.getComponent<ls::RawImage>();

    ls::Ref<CrossPromo> self = promo;
    ls::Button* store = screen::button(e, "PromoStoreButton", t, {screen::kBottom, {0, 28}, {380, 96}},
                                       "GET IT", screen::kGood, 44);
    store->addListener([self] {
        if (auto* p = self.get()) p->goPromoGame();
    });
    ls::Button* close = screen::button(e, "PromoCloseButton", t, {screen::kTopRight, {-24, -24}, {84, 84}},
                                       "X", screen::kBad, 44);
    close->addListener([self] {
        if (auto* p = self.get()) p->closePromoGame();
    });
}

}  // namespace

const ls::Prefab& truminCrossPromoPrefab() {
    // Constructed on the first call and kept for the rest of the run, so the returned reference
    // stays valid.
    static const ls::Prefab prefab{"TruminCrossPromo", buildCrossPromo};
    return prefab;
}

PromoIcon2* buildPromoIcon(ls::Engine& e, ls::Transform& parent) {
    ls::GameObject& icon =
        screen::element(e, "PromoIcon", parent, {screen::kTopRight, {-28, -28}, {132, 132}});
    icon.addComponent<ls::CanvasGroup>()->setAlpha(0);
    auto* image = icon.addComponent<ls::RawImage>();
    auto* button = icon.addComponent<ls::Button>();
    button->setTargetGraphic(image);
    auto* promo = icon.addComponent<PromoIcon2>();
    promo->promoImage = image;
    // Hangs under the icon: the pivot is the caption's bottom edge, so at -34 with height 30 it
    // spans 34 to 4 units below the icon. At 180 wide it overhangs the 132-unit icon by 24 on each
    // side, within the icon's 28-unit margin.
    screen::label(e, "PromoCaption", icon.transform(), {screen::kBottom, {0, -34}, {180, 30}}, "MORE GAMES",
                  {22, screen::kText, TextAnchor::MiddleCenter, true});
    ls::Ref<PromoIcon2> self = promo;
    button->addListener([self] {
        if (auto* p = self.get()) p->goPromoGame();
    });
    return promo;
}

}  // namespace lodestone
