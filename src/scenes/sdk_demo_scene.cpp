// The ad layer's test bench (build index 2): a developer starts it with --scene 2 to see every
// path of the ad layer work. Three cards (full-screen ads and the banner, rewarded video, house
// and native ads) and a row of scene buttons; every caption says what its button does.

#include <string>

#include "ads/fb_native_ad.h"
#include "ads/my_game_analytis.h"
#include "ads/reward_button.h"
#include "ads/trumin_sdk.h"
#include "platform/render/camera.h"
#include "platform/services/network_b.h"
#include "platform/ui/ui.h"
#include "promo/json_generator.h"
#include "promo/sample.h"
#include "promo/trumin_auto_type.h"
#include "scenes/ad_setup.h"
#include "scenes/scenes.h"
#include "scenes/screen_kit.h"

namespace lodestone {

namespace {

using ls::Color;
using ls::TextAnchor;
using ls::Vec2;
using screen::kBottom;
using screen::kCenter;
using screen::kTop;
using screen::LabelStyle;
using screen::Place;

constexpr Color kBackdrop{0.07f, 0.09f, 0.15f};
constexpr Color kCard{0.11f, 0.14f, 0.23f, 0.95f};
constexpr Color kSlot{0.05f, 0.07f, 0.12f, 0.9f};
constexpr Color kBlue{0.22f, 0.50f, 0.92f};
constexpr Color kPurple{0.56f, 0.33f, 0.86f};
constexpr Color kTeal{0.12f, 0.62f, 0.62f};
constexpr Color kGrey{0.36f, 0.40f, 0.50f};
constexpr Color kGold{1.0f, 0.82f, 0.25f};

// Three cards at x = -416, 0 and 416 leave 20 units between neighbours and span 1228 of the
// 1280-unit reference width. With their tops 150 below the canvas top they end at 596, above the
// scene buttons, which start at 632 on a 720-unit canvas.
constexpr Vec2 kCardSize{396, 446};
constexpr Vec2 kWide{352, 56};
constexpr float kCaptionFont = 22;

const char* const kTypedLine = "Ad layer ready: press a button and watch the debug log.";

// Types the bench's status line once the scene runs.
class TypeOnStart : public ls::Component {
public:
    ls::Ref<TruminAutoType> typer;
    ls::Ref<ls::Text> line;
    std::string message;
    // Typing waits for start because build assigns the three fields only after adding the
    // component.
    void start() override {
        if (auto* t = typer.get()) t->typeText(line.get(), message);
    }
    std::string_view typeName() const override { return "TypeOnStart"; }
};

// Returns the panel's transform, so whatever a caller adds is placed relative to the card and not
// to the canvas. x is the offset of the card's centre from the middle of the parent.
ls::Transform& card(ls::Engine& e, std::string name, ls::Transform& parent, float x, std::string title) {
    ls::Image* c = screen::panel(e, std::move(name), parent, {kTop, {x, -150}, kCardSize}, kCard, 22);
    screen::label(e, "Title", c->transform(), {kTop, {0, -14}, {kCardSize.x - 40, 34}}, std::move(title),
                  {24, kGold, TextAnchor::MiddleLeft, true});
    return c->transform();
}

// A button in a card's column, `row` rows below the title.
ls::Button* rowButton(ls::Engine& e, std::string name, ls::Transform& card, int row, std::string caption,
                      Color color) {
    // Rows are 66 units apart and a button is 56 high, which leaves gaps of 10. Row 0 starts 60
    // below the card's top, clear of the title that ends at 48; row 3 starts at 258 and ends at
    // 314.
    return screen::button(e, std::move(name), card,
                          {kTop, {0, -60.0f - 66.0f * static_cast<float>(row)}, kWide}, std::move(caption),
                          color, kCaptionFont);
}

// Connects a button to a member function without arguments. T is deduced from both target and fn,
// so the function must belong to exactly the target's type. The listener keeps a Ref and looks the
// target up on each press; if that yields null, the press does nothing.
template <class T>
void bind(ls::Button* b, T* target, void (T::*fn)()) {
    ls::Ref<T> ref = target;
    b->addListener([ref, fn] {
        if (T* t = ref.get()) (t->*fn)();
    });
}

// Network B's native ad in the game's own layout: icon, advertiser and social line on top, the
// media in the middle, body, sponsored label and call to action below; hidden until loaded.
void buildNativeAd(ls::Engine& e, ls::Transform& slot) {
    // The ad component sits on this holder and not on the panel it is given, so hiding the panel
    // leaves the component's own object active.
    ls::GameObject& holder = screen::stretched(e, "NativeAd", slot);
    auto* ad = holder.addComponent<FBNativeAd>();
    ad->nativeAdId = "000000000000000_000000000000003";
    // The same size as the slot around it and centred there, so while shown it covers the slot's
    // waiting text.
    ls::Image* p = screen::panel(e, "NativeAdPanel", holder.transform(), {kCenter, {0, 0}, {kWide.x, 250}},
                                 Color(0.96f, 0.97f, 1.0f), 16);
    ls::Transform& t = p->transform();
    const Color ink{0.10f, 0.12f, 0.20f}, soft{0.38f, 0.42f, 0.52f};
    ad->pannel = p->gameObject();
    ad->iconImage = &screen::element(e, "NativeIcon", t, {screen::kTopLeft, {12, -10}, {52, 52}});
    // Starts right of the icon, which ends at x = 64, and runs from 74 to 264. That is exactly
    // where the 76-wide ad choices box begins, counted back from the right edge: 352 - 12 - 76.
    ad->advertiserName = screen::label(e, "NativeAdvertiser", t, {screen::kTopLeft, {74, -10}, {190, 28}}, "",
                                       {20, ink, TextAnchor::MiddleLeft, true});
    ad->socialContext = screen::label(e, "NativeSocial", t, {screen::kTopLeft, {74, -38}, {190, 24}}, "",
                                      {16, soft, TextAnchor::MiddleLeft});
    ad->sponsored = screen::label(e, "NativeSponsored", t, {screen::kTopRight, {-12, -40}, {120, 20}}, "",
                                  {14, soft, TextAnchor::MiddleRight});
    ls::GameObject& choices =
        screen::element(e, "NativeAdChoices", t, {screen::kTopRight, {-12, -10}, {76, 22}});
    ad->adChoices = choices.addComponent<ls::services::networkb::AdChoices>();
    // Spans 70 to 162 below the panel's top, under the 62-unit end of the icon. The body text is
    // anchored to the bottom and starts 182 below the top, so 20 units stay free between them.
    ad->mediaView = &screen::element(e, "NativeMedia", t, {kTop, {0, -70}, {kWide.x - 24, 92}});
    ad->body = screen::label(e, "NativeBody", t, {screen::kBottomLeft, {12, 12}, {196, 56}}, "",
                             {15, ink, TextAnchor::MiddleLeft});
    // Begins at x = 220 (352 - 12 - 120), 12 units past the end of the body text at 208.
    ad->callToActionButton = screen::button(e, "NativeCallToAction", t,
                                            {screen::kBottomRight, {-12, 16}, {120, 46}}, "", kBlue, 18);
}

void build(ls::Engine& e) {
    // The bench's own mediator, so it works when started directly. When one already lives (the
    // menu's), this copy destroys itself and that one keeps running.
    TruminSdk* sdk = buildAdMediator(e);
    sdk->gameObject()->setName("TruminSdk (bench)");
    // Sequence 0 shows at its first request here, and the banner exists for the banner buttons.
    for (AdSequence& s : sdk->adSequences) s.skipFirst = false;
    sdk->admobBanner = true;
    sdk->admobBannerSize = BannerSize::Banner;
    // Top left, beside the title, and clear of the house ad's close button (top right).
    sdk->admobBannerPosition = 2;

    ls::GameObject& cam = e.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<ls::Camera>()->clearColor = kBackdrop;

    ls::GameObject& canvasObj = e.createObject("BenchCanvas");
    // Unlike screen::canvas, which matches the shorter side, this canvas weighs width and height
    // equally against the 1280x720 reference. The positions below are laid out for that size.
    auto* canvas = canvasObj.addComponent<ls::Canvas>();
    canvas->setReferenceResolution(Vec2(1280, 720));
    canvas->setMatchWidthOrHeight(0.5f);
    ls::Transform& root = canvasObj.transform();

    // The targets of most buttons are created before the cards, because bind takes a pointer to an
    // existing component. They live on an object of their own, outside the canvas.
    ls::GameObject& controller = e.createObject("Sample");
    auto* sample = controller.addComponent<Sample>();
    auto* promo = controller.addComponent<TestPromo>();

    // Header: title and the typed status line.
    // Right-aligned, so network A's banner (top left) never hides it.
    screen::label(e, "BenchTitle", root, {screen::kTopRight, {-32, -14}, {640, 60}}, "AD LAYER TEST BENCH",
                  {46, kGold, TextAnchor::MiddleRight, true});
    // Fills 96 to 140 below the canvas top, between the title, which ends at 74, and the cards,
    // which start at 150.
    ls::Image* strip = screen::panel(e, "StatusStrip", root, {kTop, {0, -96}, {1220, 44}}, kSlot, 14);
    ls::Text* status = screen::label(e, "StatusLine", strip->transform(), {kCenter, {0, 0}, {1180, 36}}, "",
                                     {24, screen::kMuted, TextAnchor::MiddleLeft});
    auto* typer = strip->gameObject()->addComponent<TruminAutoType>();
    typer->letterPause = 0.03f;
    // The typer and its starter share the strip's object, while the text they write to is the
    // child label. All three fields must be set before start runs, since it reads them once.
    auto* typing = strip->gameObject()->addComponent<TypeOnStart>();
    typing->typer = typer;
    typing->line = status;
    typing->message = kTypedLine;

    // Full-screen ads and the banner.
    ls::Transform& ads = card(e, "AdsCard", root, -416, "SEQUENCES & BANNER");
    bind(rowButton(e, "ShowSequenceButton", ads, 0, "Show ad sequence 0", kBlue), sample,
         &Sample::ButtonClick);
    bind(rowButton(e, "ShowBannerButton", ads, 1, "Show banner", kBlue), sample, &Sample::btnShowNative);
    bind(rowButton(e, "HideBannerButton", ads, 2, "Hide banner", kGrey), sample, &Sample::btnHideNative);
    bind(rowButton(e, "OpenStoreButton", ads, 3, "Open store: logs Level Up", kGrey), sample,
         &Sample::btnOpenStore);
    // Sits at 322 to 356 below the card's top, between the last row button, ending at 314, and the
    // done panel, which starts at 366 (446 - 16 - 64).
    sample->text = screen::label(e, "ClickCount", ads, {kTop, {0, -322}, {kWide.x, 34}},
                                 "No sequence asked for yet", {24, screen::kText, TextAnchor::MiddleCenter});
    ls::Image* done =
        screen::panel(e, "DonePanel", ads, {kBottom, {0, 16}, {kWide.x, 64}}, screen::kGood, 16);
    screen::label(e, "DoneText", done->transform(), {{0, 0.5f}, {16, 0}, {200, 40}},
                  "\u2713 Sequence asked for", {22, Color::white(), TextAnchor::MiddleLeft, true});
    bind(screen::button(e, "ResetDoneButton", done->transform(), {{1, 0.5f}, {-10, 0}, {110, 46}}, "Hide",
                        Color(0.10f, 0.40f, 0.20f), 20),
         sample, &Sample::resetDone);
    // Sample gets the panel before it is switched off. Deactivating the panel's object takes the
    // tick text and the Hide button with it, so this comes after both are built.
    sample->pnDone = done->gameObject();
    done->gameObject()->setActive(false);

    // Rewarded video.
    ls::Transform& rew = card(e, "RewardCard", root, 0, "REWARDED VIDEO");
    // One row of the reward card. The name is also the stem for the row's objects: RewardBoost
    // gives RewardBoostSlot, RewardBoost and RewardBoostButton.
    struct Offer {
        const char* name;
        RewardType type;
        const char* caption;
    };
    const Offer offers[2] = {{"RewardDoubleCoins", RewardType::DOUBLECOINS, "Watch video: double coins"},
                             {"RewardBoost", RewardType::BOOST5MIN, "Watch video: 5 min boost"}};
    for (int i = 0; i < 2; ++i) {
        // Slot and holder share this place, so they coincide. Rows start at 60 and 138, each 66
        // high, which leaves a gap of 12 and ends the second at 204, above the money line at 226.
        const Place at{kTop, {0, -60.0f - 78.0f * static_cast<float>(i)}, {kWide.x, 66}};
        // The slot says what it waits for; the button covers it while a video is ready.
        ls::Image* slot = screen::panel(e, std::string(offers[i].name) + "Slot", rew, at, kSlot, 16);
        screen::label(e, "Waiting", slot->transform(), {kCenter, {0, 0}, {kWide.x - 20, 40}},
                      "waiting for a rewarded video...", {20, screen::kMuted, TextAnchor::MiddleCenter});
        // Created after the slot so that it draws on top of it. RewardButton stays on this holder
        // and gets the visible button as its child; hiding that button therefore doesn't
        // deactivate the component that has to show it again.
        ls::GameObject& holder = screen::element(e, offers[i].name, rew, at);
        auto* reward = holder.addComponent<RewardButton>();
        reward->myRewardType = offers[i].type;
        ls::Button* b = screen::button(e, std::string(offers[i].name) + "Button", holder.transform(),
                                       {kCenter, {0, 0}, at.size}, offers[i].caption, kGold, kCaptionFont);
        // screen::button takes no caption colour, so the text is looked up on the "Label" child
        // and darkened to stay readable on gold.
        b->getComponentInChildren<ls::Text>(true)->setColor(Color(0.10f, 0.10f, 0.16f));
        reward->child = b->gameObject();
        bind(b, reward, &RewardButton::btnOnClick);
    }
    // This box and the amount's box, each 200 wide and centred at -70 and 70, overlap by 60 units
    // in the middle. Their opposite alignments keep the two texts at the outer ends, so a long
    // amount grows towards the caption.
    screen::label(e, "MoneyCaption", rew, {kTop, {-70, -226}, {200, 40}}, "money",
                  {26, screen::kMuted, TextAnchor::MiddleLeft});
    sample->txtRewarded = screen::label(e, "MoneyText", rew, {kTop, {70, -226}, {200, 40}}, "0",
                                        {30, kGold, TextAnchor::MiddleRight, true});
    screen::label(e, "RewardNote", rew, {kTop, {0, -280}, {kWide.x, 56}},
                  "Reward buttons show while a video is ready; a reward is written to the log.",
                  {18, screen::kMuted, TextAnchor::UpperCenter});
    bind(screen::button(e, "RewardLogButton", rew, {kBottom, {0, 16}, kWide}, "Log reward, events off",
                        kPurple, kCaptionFont),
         sample, &Sample::btnReward);

    // House and native ads.
    ls::Transform& house = card(e, "HouseCard", root, 416, "HOUSE & NATIVE ADS");
    bind(rowButton(e, "RequestHouseAdButton", house, 0, "Request house ad", kTeal), promo,
         &TestPromo::btnTruminRequestAds);
    bind(rowButton(e, "ShowHouseAdButton", house, 1, "Show house ad", kTeal), promo,
         &TestPromo::btnTruminShowAds);
    // Anchored to the card's bottom, in the space the two row buttons leave. Its size must stay
    // equal to the panel in buildNativeAd, or the waiting text could show around a loaded ad.
    ls::Image* nativeSlot =
        screen::panel(e, "NativeSlot", house, {kBottom, {0, 16}, {kWide.x, 250}}, kSlot, 16);
    screen::label(e, "Waiting", nativeSlot->transform(), {kCenter, {0, 0}, {kWide.x - 20, 40}},
                  "native ad loading...", {20, screen::kMuted, TextAnchor::MiddleCenter});
    // Comes after the waiting label, so the ad's panel is drawn over it.
    buildNativeAd(e, nativeSlot->transform());

    // Scene buttons.
    bind(screen::button(e, "ReloadSceneButton", root, {kBottom, {-330, 24}, {300, 64}}, "Open menu (scene 0)",
                        kGrey, kCaptionFont),
         sample, &Sample::btnReloadScene);
    // The three scene buttons are 300 wide with centres 330 apart, so 30 units separate them and
    // the row spans -480 to 480 about the middle.
    bind(screen::button(e, "NextSceneButton", root, {kBottom, {0, 24}, {300, 64}}, "Open arena (scene 1)",
                        kGrey, kCaptionFont),
         sample, &Sample::btnLoadNextScene);
    bind(screen::button(e, "QuitButton", root, {kBottom, {330, 24}, {300, 64}}, "Quit", screen::kBad,
                        kCaptionFont),
         sample, &Sample::btnQuit);

    // The export of this build's sequences (--export-ads).
    auto* exporter = e.createObject("JsonGenerator").addComponent<JsonGenerator>();
    // The list is handed over while the scene is being built, so the exporter has its data before
    // the scene runs.
    exporter->GamesList = buildAdExportData();

    e.createObject("TruminEvents").addComponent<TruminEvents>();
}

}  // namespace

// The only function here with external linkage, called by the lambda in registerScenes. Everything
// else is in the unnamed namespace, so short names such as build, card and bind can't clash with
// those of other scenes.
void buildSdkDemoScene(ls::Engine& engine) {
    build(engine);
}

}  // namespace lodestone
