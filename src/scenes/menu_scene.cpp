// The menu (build index 0): the first screen and the one every match returns to. The 3D carousel
// sits at z = -20 in front of the camera; the canvas holds the main menu, the mode choice, the
// rank-up notice, the character selection and the loading screen.

#include <iterator>
#include <string>
#include <vector>

#include "frontend/character_selection.h"
#include "frontend/loading_script.h"
#include "frontend/main_menu_script.h"
#include "frontend/play_again.h"
#include "frontend/quit_on_escape.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture_generators.h"
#include "platform/ui/ui.h"
#include "profile/data_manager.h"
#include "profile/timed_rewards.h"
#include "promo/trumin_server_ads.h"
#include "scenes/ad_setup.h"
#include "scenes/arena_sounds.h"
#include "scenes/assets.h"
#include "scenes/characters.h"
#include "scenes/promo_prefabs.h"
#include "scenes/rank_ladder.h"
#include "scenes/scenes.h"
#include "scenes/screen_kit.h"

namespace lodestone {

namespace {

using ls::Color;
using ls::TextAnchor;
using ls::Vec2;
using ls::Vec3;
using screen::LabelStyle;
using screen::Place;

// Palette.
constexpr Color kInk{0.08f, 0.10f, 0.17f};
// Slightly transparent, so the 3D stage shows through the cards. The carousel's arrow buttons use
// it too.
constexpr Color kCard{0.09f, 0.13f, 0.24f, 0.86f};
constexpr Color kGold{1.0f, 0.82f, 0.25f};
constexpr Color kPlay{0.20f, 0.74f, 0.36f};
constexpr Color kBlue{0.22f, 0.50f, 0.92f};
constexpr Color kPurple{0.56f, 0.33f, 0.86f};
constexpr Color kGrey{0.36f, 0.40f, 0.50f};
constexpr Color kTick{0.20f, 0.80f, 0.40f};
constexpr Color kSoft{0.80f, 0.86f, 0.96f};

// Anchors are fractions of the parent, with y growing upward. Offsets start from there, so
// something hung from kTop needs a negative y to come into view, and something on kRight a
// negative x.
const Vec2 kTop{0.5f, 1}, kBottom{0.5f, 0}, kCentre{0.5f, 0.5f}, kLeft{0, 0.5f}, kRight{1, 0.5f};

// Copied into the loading screen's tip list. The 120 seconds quoted here also appear in the
// Classic button's caption, so change the two together.
const char* const kTips[] = {
    "Roll over loose metal to pull it in: every piece you catch makes your magnet bigger.",
    "The bigger you grow, the stronger your pull and the heavier the things you can lift.",
    "A red field means that magnet is larger than you. Keep away, or it captures you!",
    "A green field means that magnet is smaller than you: touch it to capture it. Yellow is your size.",
    "Classic matches last 120 seconds: be top of the leaderboard when the timer runs out.",
    "Survival has no clock: stay free and outgrow every rival to clear the level.",
    "Classic matches and survival wins earn rank points. Fill the bar to climb the ladder.",
    "New magnets unlock as you play. Open Skins to see what each one asks of you.",
};

// A round green badge with a check mark.
ls::GameObject& tickBadge(ls::Engine& e, std::string name, ls::Transform& parent, const Place& at) {
    // A corner radius of half the height rounds a square into a full disc, so callers pass equal
    // width and height.
    ls::Image* disc = screen::panel(e, std::move(name), parent, at, kTick, at.size.y * 0.5f);
    // The badge sits on top of buttons and must not take the presses meant for them.
    disc->setRaycastTarget(false);
    screen::label(e, "Check", disc->transform(), {kCentre, {0, 0}, at.size}, "\u2713",
                  {at.size.y * 0.7f, Color::white(), TextAnchor::MiddleCenter, true});
    return *disc->gameObject();
}

// What the builder functions hand back to build(), which wires it into the menu script at the end.
// The pointers are plain and the struct is a local of build(), so anything that outlives the
// building, such as a listener, holds a Ref instead.
struct Screens {
    ls::GameObject* mainMenu = nullptr;
    ls::GameObject* gameMode = nullptr;
    ls::GameObject* selection = nullptr;
    ls::GameObject* loading = nullptr;
    ls::GameObject* popUp = nullptr;
    ls::GameObject* ticks[2] = {nullptr, nullptr};
    ls::InputField* nameField = nullptr;
    ls::Text* rankText = nullptr;
    ls::Text* rankPointsText = nullptr;
    ls::Slider* rankSlider = nullptr;
    ls::Button *play = nullptr, *skins = nullptr, *mode = nullptr;
    ls::Button *classic = nullptr, *survival = nullptr, *modeBack = nullptr;
    ls::Button* selectionBack = nullptr;  // bound by the menu, which is made last
    ls::Button* rankCard = nullptr;
};

// Fills in the main menu's part of `s`. The object names given here are also lookup keys: the
// portrait layout in build() finds the cards and buttons by them, so a renamed one would keep its
// landscape place.
void buildMainMenu(ls::Engine& e, ls::Transform& canvas, Screens& s) {
    ls::GameObject& root = screen::stretched(e, "MainMenu", canvas);
    s.mainMenu = &root;
    ls::Transform& t = root.transform();

    screen::shadowedLabel(e, "Title", t, {kTop, {0, -22}, {600, 110}}, "LODESTONE",
                          {82, kGold, TextAnchor::MiddleCenter, true});
    screen::label(e, "Subtitle", t, {kTop, {0, -128}, {900, 40}}, "Pull.  Grow.  Capture.",
                  {28, kSoft, TextAnchor::MiddleCenter});

    // Display name, left.
    ls::Image* nameCard = screen::panel(e, "NameCard", t, {kLeft, {24, 70}, {320, 150}}, kCard);
    screen::label(e, "NameCaption", nameCard->transform(), {kTop, {0, -14}, {300, 34}}, "YOUR NAME",
                  {24, kSoft, TextAnchor::MiddleLeft, true});
    ls::GameObject& field =
        screen::element(e, "NameField", nameCard->transform(), {kBottom, {0, 22}, {288, 62}});
    s.nameField = field.addComponent<ls::InputField>();
    s.nameField->fontSize = 30;
    s.nameField->setPlaceholder("Type your name");
    // The same limit that the --name option enforces, so a name given there fits the field.
    s.nameField->setCharacterLimit(16);
    s.nameField->selectAllOnFocus = true;

    // Rank ladder, right.
    ls::Image* rankCard = screen::panel(e, "RankCard", t, {kRight, {-24, 70}, {320, 150}}, kCard);
    // The card opens the whole ladder.
    rankCard->gameObject()->addComponent<ls::Button>()->setTargetGraphic(rankCard);
    // The line above spends the new button on a chained call, so it is fetched again from the
    // object.
    s.rankCard = rankCard->gameObject()->getComponent<ls::Button>();
    screen::label(e, "RankCaption", rankCard->transform(), {kTop, {0, -14}, {300, 34}}, "RANK  \u203A",
                  {24, kSoft, TextAnchor::MiddleLeft, true});
    // Shares its rectangle with the caption above. One is aligned left and the other right, which
    // puts both on a single row.
    s.rankPointsText = screen::label(e, "RankPointsText", rankCard->transform(), {kTop, {0, -14}, {300, 34}},
                                     "0/50", {26, Color::white(), TextAnchor::MiddleRight});
    s.rankText = screen::label(e, "RankText", rankCard->transform(), {kTop, {0, -50}, {300, 48}},
                               screen::kRankAboveLadder, {38, kGold, TextAnchor::MiddleLeft, true});
    ls::GameObject& slider =
        screen::element(e, "RankSlider", rankCard->transform(), {kBottom, {0, 24}, {300, 24}});
    s.rankSlider = slider.addComponent<ls::Slider>();
    s.rankSlider->setMinValue(0);
    // Agrees with the "0/50" placeholder. The menu script receives both the slider and the text,
    // so these are only starting values.
    s.rankSlider->setMaxValue(50);
    s.rankSlider->setWholeNumbers(true);
    s.rankSlider->setHandleVisible(false);
    // The slider serves as a progress bar: with no handle and no interaction the player cannot
    // drag the rank.
    s.rankSlider->setInteractable(false);
    s.rankSlider->fillColor = kGold;
    s.rankSlider->backgroundColor = Color(0.02f, 0.03f, 0.08f, 0.8f);

    // Bottom row: skins, play, mode.
    s.skins = screen::button(e, "SkinsButton", t, {kBottom, {-340, 46}, {250, 92}}, "SKINS", kPurple, 34);
    s.play = screen::button(e, "PlayButton", t, {kBottom, {0, 36}, {360, 120}}, "PLAY", kPlay, 56);
    s.mode = screen::button(e, "ModeButton", t, {kBottom, {340, 46}, {250, 92}}, "MODE", kBlue, 28);
    // The result of find is used unchecked, so this relies on screen::button naming its text child
    // "Label". The sound button below does the same.
    s.mode->transform().find("Label")->gameObject()->addComponent<screen::ModeCaption>();
    // The sound switch, top left (the promo icon has the top right).
    ls::Button* sound =
        screen::button(e, "SoundButton", t, {screen::kTopLeft, {20, -20}, {164, 56}}, "SOUND: ON", kGrey, 20);
    sound->transform().find("Label")->gameObject()->addComponent<screen::SoundCaption>();
    // Toggle needs no instance, so unlike the other listeners in this scene this one holds no
    // reference to a component.
    sound->addListener(&screen::SoundCaption::Toggle);

    // Another of the maker's games, top right, once its icon has arrived.
    buildPromoIcon(e, t);
}

// Builds the mode choice from parallel arrays in which index 0 is Classic and 1 is Survival. The
// ticks follow the same order, and build() passes them on unchanged, so a reordering has to cover
// captions, names, colours, buttons and ticks together.
void buildModePanel(ls::Engine& e, ls::Transform& canvas, Screens& s) {
    ls::Image* p = screen::panel(e, "GameMode", canvas, {kCentre, {0, -10}, {620, 470}},
                                 Color(0.10f, 0.14f, 0.26f, 0.96f), 28);
    s.gameMode = p->gameObject();
    ls::Transform& t = p->transform();
    screen::label(e, "ModeTitle", t, {kTop, {0, -24}, {560, 64}}, "GAME MODE",
                  {48, kGold, TextAnchor::MiddleCenter, true});

    const char* captions[2] = {"Classic (120 s)", "Survival"};
    const char* names[2] = {"ClassicButton", "SurvivalButton"};
    const Color colours[2] = {kBlue, Color(0.86f, 0.36f, 0.24f)};
    ls::Button** buttons[2] = {&s.classic, &s.survival};
    for (int i = 0; i < 2; ++i) {
        // The centres fall at y 70 and -50. With buttons 100 high that leaves a gap of 20 between
        // them.
        ls::Button* b =
            screen::button(e, names[i], t, {kCentre, {0, 70.0f - 120.0f * static_cast<float>(i)}, {500, 100}},
                           captions[i], colours[i], 36);
        *buttons[i] = b;
        s.ticks[i] = &tickBadge(e, "Tick", b->transform(), {kRight, {-20, 0}, {60, 60}});
    }
    s.modeBack = screen::button(e, "ModeBackButton", t, {kBottom, {0, 26}, {240, 80}}, "BACK", kGrey, 32);
    // Hidden once it is fully built; the menu script gets the panel as its GameMode and opens it
    // from there.
    s.gameMode->setActive(false);
}

// The start offset counts from the top centre. The notice is 520 wide, so its right edge lies at
// -1000 + 260 = -740, beyond the left edge at -640 of the 1280-wide reference canvas.
void buildRankUpNotice(ls::Engine& e, ls::Transform& canvas, Screens& s) {
    // Starts off the left edge; the menu slides it in and out on a promotion.
    ls::Image* p = screen::panel(e, "PopUp", canvas, {kTop, {-1000, -160}, {520, 110}}, kGold, 24);
    s.popUp = p->gameObject();
    screen::label(e, "PopUpTitle", p->transform(), {kTop, {0, -10}, {480, 54}}, "RANK UP!",
                  {44, kInk, TextAnchor::MiddleCenter, true});
    screen::label(e, "PopUpText", p->transform(), {kBottom, {0, 10}, {480, 38}}, "You climbed the ladder",
                  {26, kInk, TextAnchor::MiddleCenter});
}

// Escape on the main menu asks first.
ls::GameObject& buildQuitConfirm(ls::Engine& e, ls::Transform& canvas, QuitOnEscape* escape) {
    ls::GameObject& root = screen::stretched(e, "QuitConfirm", canvas);
    // A black sheet over the whole canvas at a little over half strength, which dims the menu
    // behind the question.
    root.addComponent<ls::Image>()->setColor(Color(0, 0, 0, 0.55f));
    ls::Image* box = screen::panel(e, "QuitBox", root.transform(), {kCentre, {0, 0}, {520, 260}}, kCard, 24);
    screen::label(e, "QuitTitle", box->transform(), {kTop, {0, -24}, {480, 60}}, "Quit the game?",
                  {44, Color::white(), TextAnchor::MiddleCenter, true});
    // The listeners copy this reference and test it on each press, so a press after the component
    // has gone does nothing.
    ls::Ref<QuitOnEscape> ref = escape;
    screen::button(e, "StayButton", box->transform(), {kBottom, {-125, 30}, {220, 84}}, "STAY", kPlay, 34)
        ->addListener([ref] {
            if (auto* q = ref.get()) q->Stay();
        });
    screen::button(e, "QuitButton", box->transform(), {kBottom, {125, 30}, {220, 84}}, "QUIT", kGrey, 34)
        ->addListener([ref] {
            if (auto* q = ref.get()) q->Quit();
        });
    // Stays hidden until the escape handler, which receives this root as its confirmPanel, wants
    // the question asked.
    root.setActive(false);
    return root;
}

// Builds the panel, then one model per character, then connects the script to both. The camera and
// the player's magnet come in as arguments because the script needs them, so build() has to create
// them first.
void buildCharacterSelection(ls::Engine& e, ls::Transform& canvas, Screens& s, ls::GameObject& camera,
                             ls::GameObject& playerModel) {
    ls::GameObject& root = screen::stretched(e, "CharacterSelection", canvas);
    s.selection = &root;
    ls::Transform& t = root.transform();
    // Added before the widgets because the caption, the arrows and the listeners all refer to it.
    // Its own fields are filled only near the end of this function.
    auto* cs = root.addComponent<CharacterSelection>();

    screen::shadowedLabel(e, "SelectionTitle", t, {kTop, {0, -26}, {680, 80}}, "CHOOSE YOUR MAGNET",
                          {46, kGold, TextAnchor::MiddleCenter, true});
    ls::Text* caption = screen::label(e, "CharacterName", t, {kTop, {0, -108}, {600, 50}}, "",
                                      {36, Color::white(), TextAnchor::MiddleCenter, true});
    caption->gameObject()->addComponent<screen::CharacterCaption>()->selection = cs;

    ls::Button* prev =
        screen::button(e, "PrevCharacterButton", t, {kLeft, {40, 20}, {110, 110}}, "<", kCard, 64);
    ls::Button* next =
        screen::button(e, "NextCharacterButton", t, {kRight, {-40, 20}, {110, 110}}, ">", kCard, 64);

    // Lock notice: the script hides this panel (popUptext's parent) for available characters.
    ls::Image* lock =
        screen::panel(e, "LockPanel", t, {kBottom, {0, 168}, {660, 110}}, Color(0.05f, 0.06f, 0.12f, 0.88f));
    screen::label(e, "LockTitle", lock->transform(), {kTop, {0, -8}, {620, 40}}, "LOCKED",
                  {28, Color(1, 0.45f, 0.4f), TextAnchor::MiddleCenter, true});
    ls::Text* message = screen::label(e, "LockMessage", lock->transform(), {kBottom, {0, 12}, {620, 50}}, "",
                                      {28, Color::white(), TextAnchor::MiddleCenter});
    // The unlock messages carry colour tags around the amount to reach, and those need rich text
    // to work as tags.
    message->setSupportRichText(true);

    // Takes the same area as the lock panel: it spans 180 to 250 above the bottom edge, within the
    // panel's 168 to 278.
    ls::Image* chosen = screen::panel(e, "SelectedBadge", t, {kBottom, {0, 180}, {300, 70}},
                                      Color(0.05f, 0.06f, 0.12f, 0.8f), 35);
    chosen->setRaycastTarget(false);
    tickBadge(e, "Tick", chosen->transform(), {kLeft, {10, 0}, {52, 52}});
    screen::label(e, "SelectedText", chosen->transform(), {kRight, {-20, 0}, {210, 60}}, "SELECTED",
                  {30, Color::white(), TextAnchor::MiddleCenter, true});

    ls::Button* choose =
        screen::button(e, "SelectCharacterButton", t, {kBottom, {0, 46}, {320, 100}}, "CHOOSE", kPlay, 44);
    ls::Button* back =
        screen::button(e, "SelectionBackButton", t, {{0, 0}, {36, 36}, {220, 84}}, "BACK", kGrey, 32);
    // No arrow past either end of the row.
    auto* arrows = root.addComponent<screen::CarouselArrows>();
    // This component gets both arrow objects and the selection, from which it can tell when an end
    // of the row is reached.
    arrows->selection = cs;
    arrows->previous = prev->gameObject();
    arrows->next = next->gameObject();

    // An empty object under the panel that marks where the carousel starts; the script gets it as
    // its spawnPoint.
    ls::GameObject& spawn = e.createObject("SpawnPoint", &t);

    // The models live under the panel so they vanish with it; the script lays them out on opening.
    for (int i = 0; i < assets::characterCount(); ++i) {
        ls::GameObject& model = e.createObject("Character " + assets::characterName(i), &t);
        // A material for each character, although the mesh is shared. LockedLook is given this one
        // below, and can change it without touching the neighbours.
        auto skin = ls::Material::create("Skin " + assets::characterName(i), Color::white(),
                                         assets::characterTexture(i));
        model.addComponent<ls::MeshRenderer>(assets::magnetMesh(), skin)->castsBlobShadow = true;
        // The loop runs over the assets, not over the rule table. A skin added without a rule
        // therefore still works, and comes free.
        characters::apply(*model.addComponent<CharacterBuyScript>(), characters::rule(i));
        auto& padlock = e.createObject("Padlock", &model.transform());
        padlock.transform().setLocalPosition(Vec3(0, 0.45f, 0.1f));
        padlock.transform().setLocalScale(Vec3(0.4f));
        // A function-local static is made on the first pass and kept, so the padlocks share one
        // material, also when the menu is built again after a match. Being unlit, it looks the
        // same whatever the scene's lights do.
        static const auto padlockLook = [] {
            auto m = ls::Material::create("Padlock");
            m->unlit = true;
            return m;
        }();
        padlock.addComponent<ls::MeshRenderer>(screen::padlockMesh(), padlockLook);
        auto* look = model.addComponent<screen::LockedLook>();
        look->character = model.getComponent<CharacterBuyScript>();
        look->padlock = &padlock;
        look->skin = skin;
        // Appended in index order, so a position in this list is also the index of the skin
        // texture and of the unlock rule. Inserting a character in the middle shifts all three.
        cs->players.emplace_back(model.getComponent<CharacterBuyScript>());
    }

    cs->playerObject = &playerModel;
    cs->spawnPoint = &spawn;
    cs->CameraTransform = &camera;
    // The script reaches the lock panel as this text's parent, so the message has to remain a
    // direct child of the panel it should hide.
    cs->popUptext = message;
    // Despite its name this field gets the CHOOSE button, not the main menu's PLAY. In the same
    // way tickImage below is the whole SELECTED badge and not just its check mark.
    cs->playButton = choose->gameObject();
    cs->tickImage = chosen->gameObject();
    // The same material call that dresses the PlayerModel in build(), which lets a choice made
    // here show on the menu's own magnet.
    cs->playerMaterial = assets::playerMaterial();

    ls::Ref<CharacterSelection> sel = cs;
    // The arrows answer at once, so a quick second tap finds the arrow that has just appeared.
    ls::Ref<screen::CarouselArrows> arrowsRef = arrows;
    // Moves first and refreshes the arrows second; the other way round they would reflect the
    // position before the move.
    prev->addListener([sel, arrowsRef] {
        if (auto* c = sel.get()) c->LeftMove();
        if (auto* a = arrowsRef.get()) a->update();
    });
    next->addListener([sel, arrowsRef] {
        if (auto* c = sel.get()) c->RightMove();
        if (auto* a = arrowsRef.get()) a->update();
    });
    choose->addListener([sel] {
        if (auto* c = sel.get()) c->OnCharacterSelectButtonClick();
    });
    s.selectionBack = back;
    s.selection->setActive(false);
}

// The loading script sits on the root of this screen, which is left inactive. The menu script is
// handed the root as its LoadingScreen and decides when it appears.
void buildLoadingScreen(ls::Engine& e, ls::Transform& canvas, Screens& s) {
    ls::GameObject& root = screen::stretched(e, "LoadingScreen", canvas);
    s.loading = &root;
    root.addComponent<ls::Image>()->setColor(Color(0.07f, 0.10f, 0.19f));
    ls::Transform& t = root.transform();

    screen::shadowedLabel(e, "LoadingTitle", t, {kCentre, {0, 170}, {900, 120}}, "LODESTONE",
                          {96, kGold, TextAnchor::MiddleCenter, true});
    screen::label(e, "LoadingText", t, {kCentre, {0, 40}, {600, 44}}, "Loading the city...",
                  {32, kSoft, TextAnchor::MiddleCenter});

    screen::panel(e, "LoadingBar", t, {kCentre, {0, -30}, {760, 40}}, Color(0.02f, 0.03f, 0.08f, 0.9f), 20);
    // Smaller than the bar by 12 both ways, which leaves a rim of 6 around it. The portrait sizes
    // in build() keep the same difference, 628 by 28 in 640 by 40.
    ls::Image* fill = screen::panel(e, "LoadingFill", t, {kCentre, {0, -30}, {748, 28}}, kGold, 14);
    // Progress is shown by the filled share of the picture, so the rounded panel keeps its size
    // while the amount goes up from 0.
    fill->setFillMethod(ls::FillMethod::Horizontal);
    fill->setFillAmount(0);

    auto* loader = root.addComponent<LoadingScript>();
    loader->levelToLoad = kArenaScene;
    loader->fillImage = fill;

    ls::Image* tipCard = screen::panel(e, "TipCard", t, {kBottom, {0, 60}, {980, 150}}, kCard);
    screen::label(e, "TipCaption", tipCard->transform(), {kTop, {0, -12}, {920, 36}}, "TIP",
                  {26, kGold, TextAnchor::MiddleCenter, true});
    ls::Text* tip = screen::label(e, "TipText", tipCard->transform(), {kBottom, {0, 14}, {920, 88}}, "",
                                  {30, Color::white(), TextAnchor::MiddleCenter});
    // The text starts out empty and is filled by this component from the list it gets below.
    auto* tips = tip->gameObject()->addComponent<TipsScript>();
    tips->tipsText = tip;
    tips->tipsList.assign(std::begin(kTips), std::end(kTips));
    root.setActive(false);
}

// Lays the scene out in order of need: the profile and services, then camera, lights and stage,
// then the canvas with its screens, and last the controller that ties them together. Each builder
// adds its part to `s`, so the wiring at the end depends on the calls before it.
void build(ls::Engine& e) {
    // The profile first, so its instance exists before anyone reads it.
    e.createObject("DataManager").addComponent<DataManager>();
    e.createObject("PlayTime").addComponent<TimedRewards>();
    e.createObject("TruminServerAds").addComponent<TruminServerAds>();
    buildAdMediator(e);

    // The camera faces +z, so the carousel's later characters (larger x) stand to its right.
    ls::GameObject& cam = e.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition(Vec3(0, 4.4f, -27.5f));
    cam.transform().lookAt(Vec3(0, 0.2f, -20));
    cam.addComponent<ls::Camera>()->clearColor = Color(0.16f, 0.24f, 0.40f);

    ls::GameObject& sun = e.createObject("Sun");
    sun.transform().setEulerAngles(Vec3(55, -30, 0));
    sun.addComponent<ls::Light>(ls::LightType::Directional, Color(1, 0.96f, 0.9f), 0.9f);
    e.createObject("Ambient").addComponent<ls::Light>(ls::LightType::Ambient, Color(0.6f, 0.65f, 0.8f),
                                                      0.55f);

    // A stage under the whole carousel.
    ls::GameObject& stage = e.createObject("Stage");
    stage.transform().setPosition(Vec3(15, -0.25f, 10));
    auto floor = ls::Material::create(
        "Menu Stage", Color::white(),
        ls::textures::checker(128, 128, 8, Color(0.24f, 0.32f, 0.50f), Color(0.20f, 0.28f, 0.45f)));
    // The plane is 240 by 90, so 20 by 7.5 repeats make each one 12 by 12 units and the checks
    // stay square. Change the size and the scale together.
    floor->textureScale = Vec2(20, 7.5f);
    stage.addComponent<ls::MeshRenderer>(ls::Mesh::plane(240, 90), floor);

    // The player's magnet on show while the selection is closed. It rides with the camera so it
    // stays in view wherever the carousel left the camera, and stands level on the stage.
    ls::GameObject& player = e.createObject("PlayerModel");
    // Posed in world space before it gets a parent. The camera looks down by about 29 degrees, and
    // the same values taken relative to it would tilt the magnet.
    player.transform().setPositionAndRotation(Vec3(0, 0.3f, -20), ls::Quat(1, 0, 0, 0));
    // Small enough to turn between the two cards at 4:3.
    player.transform().setLocalScale(Vec3(2.6f));
    // The second argument keeps the world pose just set, while later camera moves carry the magnet
    // along.
    player.transform().setParent(&cam.transform(), true);
    player.addComponent<ls::MeshRenderer>(assets::magnetMesh(), assets::playerMaterial())->castsBlobShadow =
        true;
    player.addComponent<screen::Turntable>();

    ls::GameObject& canvasObj = e.createObject("MainCanvas");
    auto* canvas = canvasObj.addComponent<ls::Canvas>();
    canvas->setReferenceResolution(Vec2(1280, 720));
    // Scaling by the shorter side gives a portrait screen 720 units across, so the portrait places
    // below have to fit that width. The widest, the subtitle, takes 700.
    canvas->setMatchShorterSide(true);
    ls::Transform& root = canvasObj.transform();

    Screens s;
    buildMainMenu(e, root, s);
    {
        // Portrait: the cards stack under the title, the promotion beside the name, and the side
        // buttons sit above Play.
        auto* shape = canvasObj.addComponent<screen::ScreenShapeLayout>();
        shape->canvas = canvas;
        ls::Transform& menu = s.mainMenu->transform();
        // Places that replace the landscape ones on a tall screen. Heights are stacked by hand:
        // PLAY ends at 36 + 120 = 156, the side buttons run from 180 to 272 and the rank card
        // starts at 300. Resizing one means checking its neighbours.
        const std::pair<const char*, screen::Place> portrait[] = {
            {"Title", {kTop, {0, -110}, {600, 110}}},
            {"Title Shadow", {kTop, {4, -114}, {600, 110}}},
            {"Subtitle", {kTop, {0, -216}, {700, 40}}},
            {"NameCard", {kTop, {0, -266}, {320, 150}}},
            // Out of the title's row, which fills a portrait screen's width.
            {"PromoIcon", {screen::kTopRight, {-28, -272}, {132, 132}}},
            {"RankCard", {kBottom, {0, 300}, {320, 150}}},
            {"SkinsButton", {kBottom, {-135, 180}, {250, 92}}},
            {"ModeButton", {kBottom, {135, 180}, {250, 92}}},
        };
        // A name that is not found is passed over without a word, so a missing entry costs only
        // its portrait place. "Title Shadow" is the second object made by shadowedLabel and has to
        // move along with the title.
        for (const auto& [name, at] : portrait)
            if (ls::Transform* t = menu.find(name)) shape->add(*t->gameObject(), at);
        buildModePanel(e, root, s);
        buildCharacterSelection(e, root, s, cam, player);
        buildLoadingScreen(e, root, s);
        // Portrait: CHOOSE moves right of BACK, and the tip card narrows to the screen.
        const std::pair<ls::GameObject*, std::pair<const char*, screen::Place>> others[] = {
            {s.selection, {"SelectCharacterButton", {kBottom, {100, 46}, {300, 100}}}},
            {s.loading, {"TipCard", {kBottom, {0, 60}, {680, 200}}}},
            {s.loading, {"TipCard/TipText", {kBottom, {0, 14}, {640, 140}}}},
            {s.loading, {"LoadingBar", {kCentre, {0, -30}, {640, 40}}}},
            {s.loading, {"LoadingFill", {kCentre, {0, -30}, {628, 28}}}},
        };
        for (const auto& [screenRoot, entry] : others) {
            ls::Transform* t = &screenRoot->transform();
            const std::string path = entry.first;
            // Walks the path one child at a time and stops early if a step finds nothing. For
            // "TipCard/TipText", 15 characters long, the first slash is at 7, so TipCard is looked
            // up and `from` becomes 8; then TipText is looked up and `from` becomes 16, which ends
            // the loop.
            for (std::size_t from = 0; t && from <= path.size();) {
                // With no slash left, find returns npos, and the minimum turns that into the end
                // of the path so the last name is still taken whole.
                const std::size_t slash = std::min(path.find('/', from), path.size());
                t = t->find(std::string_view(path).substr(from, slash - from));
                from = slash + 1;
            }
            if (t) shape->add(*t->gameObject(), entry.second);
        }
    }
    buildRankUpNotice(e, root, s);
    {
        // The ladder is built after the rank card and opened from it, so the connection is made
        // here and not in buildMainMenu.
        ls::Ref<RankLadder> ladder = buildRankLadder(e, root, *s.mainMenu);
        s.rankCard->addListener([ladder] {
            if (auto* l = ladder.get()) l->Open();
        });
    }

    // The menu runs its creation sequence when woken, after every screen above.
    ls::GameObject& controller = e.createObject("MainMenuScript");
    auto* m = controller.addComponent<MainMenuScript>();
    controller.addComponent<PlayAgain>()->menu = m;
    controller.addComponent<MenuMusic>();
    // The handler and its panel need each other: the panel's buttons call the handler, and the
    // handler shows the panel. So the handler is made first, passed to the builder, and given the
    // finished panel afterwards.
    auto* escape = controller.addComponent<QuitOnEscape>();
    escape->menu = m;
    escape->confirmPanel = &buildQuitConfirm(e, root, escape);
    m->MainMenu = s.mainMenu;
    m->GameMode = s.gameMode;
    m->CharacterSelection = s.selection;
    m->LoadingScreen = s.loading;
    m->PopUp = s.popUp;
    // Classic first, then Survival, as buildModePanel made them.
    m->ticks = {s.ticks[0], s.ticks[1]};
    m->nameField = s.nameField;
    m->RankText = s.rankText;
    m->RankPointsText = s.rankPointsText;
    m->RankSlider = s.rankSlider;

    ls::Ref<MainMenuScript> self = m;
    // Connects a button to a menu method that takes no arguments. The lambda keeps its own copy of
    // the reference and asks it on each press, so a button that outlasts the menu script does
    // nothing.
    auto bind = [self](ls::Button* b, void (MainMenuScript::*fn)()) {
        b->addListener([self, fn] {
            if (auto* menu = self.get()) (menu->*fn)();
        });
    };
    bind(s.play, &MainMenuScript::OnPlayButtonClick);
    bind(s.skins, &MainMenuScript::OnSkinsButtonClick);
    bind(s.mode, &MainMenuScript::OnGameModeButtonClick);
    bind(s.modeBack, &MainMenuScript::OnGameModeBackButtonClick);
    bind(s.selectionBack, &MainMenuScript::OnCharacterSelectionBackButtonClick);
    // The two mode buttons pass a value, which the helper above cannot do. The constants are the
    // ones the --mode option stores, so both ways of choosing leave the same thing in the profile.
    s.classic->addListener([self] {
        if (auto* menu = self.get()) menu->SelectGameMode(kStoredTimed);
    });
    s.survival->addListener([self] {
        if (auto* menu = self.get()) menu->SelectGameMode(kStoredSurvival);
    });
    // The new text is ignored here because OnNameChanged takes no argument; the menu script has
    // the field itself, assigned above.
    s.nameField->onValueChanged.addListener([self](const std::string&) {
        if (auto* menu = self.get()) menu->OnNameChanged();
    });
}

}  // namespace

// The one function here that is visible outside; the builders and their Screens struct stay
// private to this scene.
void buildMenuScene(ls::Engine& engine) {
    build(engine);
}

}  // namespace lodestone
