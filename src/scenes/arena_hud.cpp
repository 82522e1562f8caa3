// The match HUD: leaderboard rows, timer, points and kills, the size-up label, the hint panel,
// the joystick, and the three end panels with their restart buttons.

#include <string>

#include "frontend/loading_script.h"
#include "match/game_manager.h"
#include "match/game_play_gui.h"
#include "scenes/arena_layout.h"
#include "scenes/ui_kit.h"

namespace lodestone {

using ls::Vec2;
using namespace ui;

namespace {

ls::GameObject& endPanel(ls::Engine& e, const std::string& name, ls::Transform* canvas, const std::string& title,
                         ls::Color titleColor, float height, ls::Transform** box) {
    auto& root = fill(e, name, canvas);
    root.addComponent<ls::Image>()->setColor(ls::Color(0, 0, 0, 0.55f));
    ls::Image* b = panel(e, name + "Box", &root.transform(), kCenter, Vec2(0, 0), Vec2(560, height), kPanel);
    *box = &b->transform();
    auto* t = label(e, name + "Title", *box, kTop, Vec2(0, -20), Vec2(520, 70), title, 52, titleColor);
    t->setBold(true);
    button(e, "RestartButton", *box, kBottom, Vec2(0, 24), Vec2(300, 72), "PLAY AGAIN", kAccent,
           [] {
               if (auto* gm = GameManager::instance.get()) gm->OnRestartButtonClick();
           },
           32);
    root.setActive(false);
    return root;
}

}  // namespace

GamePlayGUI* buildArenaHud(ls::Engine& e) {
    // Touches anywhere below the HUD steer; the HUD and end panels sit above it.
    ls::Canvas* stickCanvas = canvas(e, "JoystickCanvas", -1);
    auto& stickArea = fill(e, "Joystick", &stickCanvas->transform());
    auto* stick = stickArea.addComponent<ls::Joystick>();
    stick->setFloating(true);
    stick->setRadius(90);

    ls::Canvas* hudCanvas = canvas(e, "HUDCanvas", 0);
    ls::Transform* c = &hudCanvas->transform();
    auto* gui = hudCanvas->gameObject()->addComponent<GamePlayGUI>();

    auto& hud = fill(e, "HUD", c);
    gui->HUD = &hud;

    // Leaderboard, top left; its height follows the mode.
    ls::Image* board = panel(e, "Leaderboard", &hud.transform(), kTopLeft, Vec2(16, -16), Vec2(310, 250));
    board->gameObject()->addComponent<HUDScript>()->panelTransform = board->getComponent<ls::RectTransform>();
    label(e, "BoardTitle", &board->transform(), kTopLeft, Vec2(16, -8), Vec2(280, 30), "LEADERBOARD", 20, kAccent,
          ls::TextAnchor::MiddleLeft)
        ->setBold(true);
    for (int i = 0; i < 5; ++i) {
        auto* row = label(e, "Row" + std::to_string(i), &board->transform(), kTopLeft, Vec2(16, -44 - 40.0f * i),
                          Vec2(280, 36), "", 24, kText, ls::TextAnchor::MiddleLeft);
        gui->pointList.emplace_back(row);
    }

    // Timer, top centre; its container is hidden in survival.
    ls::Image* timer = panel(e, "Timer", &hud.transform(), kTop, Vec2(0, -16), Vec2(180, 64), kPanel);
    auto* timerText = label(e, "TimerText", &timer->transform(), kCenter, Vec2(0), Vec2(170, 60), "120", 40, kText);
    timerText->setBold(true);
    gui->timerText = timerText;

    // Points and kills, top right.
    ls::Image* score = panel(e, "Score", &hud.transform(), kTopRight, Vec2(-16, -16), Vec2(330, 100), kPanel);
    gui->pointsText = label(e, "PointsText", &score->transform(), kTopRight, Vec2(-16, -8), Vec2(300, 44),
                            "0 pts", 30, kText, ls::TextAnchor::MiddleRight);
    label(e, "KillsCaption", &score->transform(), kBottomLeft, Vec2(16, 8), Vec2(150, 40), "CAPTURES", 20, kMuted,
          ls::TextAnchor::MiddleLeft);
    gui->killsText = label(e, "KillsText", &score->transform(), kBottomRight, Vec2(-16, 8), Vec2(120, 40), "0", 30,
                           kAccent, ls::TextAnchor::MiddleRight);

    // Hints along the bottom.
    ls::Image* hints = panel(e, "IndicatorPanel", c, kBottom, Vec2(0, 16), Vec2(760, 48), ls::Color(0, 0, 0, 0.35f));
    label(e, "Hint", &hints->transform(), kCenter, Vec2(0), Vec2(740, 44),
          "Drag to steer.  <color=#7fe08a>Green</color> fields are smaller than you, "
          "<color=#ff6b5e>red</color> ones bigger.",
          22, kText);
    gui->IndicatorPanel = hints->gameObject();

    // The size-up label rises off the top of the screen.
    auto* sizeUp = label(e, "SizeUpText", c, kCenter, Vec2(0, 0), Vec2(600, 90), "SIZE UP!", 64, kAccent);
    sizeUp->setBold(true);
    sizeUp->gameObject()->setActive(false);
    gui->sizeUpText = sizeUp->gameObject();

    // End panels above everything.
    ls::Canvas* endCanvas = canvas(e, "EndCanvas", 10);
    ls::Transform* ec = &endCanvas->transform();
    ls::Transform* box = nullptr;

    gui->GameOverPanel = &endPanel(e, "GameOverPanel", ec, "GAME OVER", kBad, 330, &box);
    gui->EatenByText = label(e, "EatenByText", box, kCenter, Vec2(0, 10), Vec2(520, 50), "", 30, kText);

    gui->LevelClear = &endPanel(e, "LevelClear", ec, "LEVEL CLEAR!", kGood, 360, &box);
    label(e, "WinnerCaption", box, kCenter, Vec2(0, 40), Vec2(520, 40), "Winner", 24, kMuted);
    gui->playerWinText = label(e, "PlayerWinText", box, kCenter, Vec2(0, -4), Vec2(520, 50), "", 34, kText);

    gui->TimeUpPanel = &endPanel(e, "TimeUpPanel", ec, "TIME UP!", kAccent, 560, &box);
    for (int i = 0; i < 5; ++i) {
        ls::Image* line = panel(e, "Standing" + std::to_string(i), box, kTop, Vec2(0, -100 - 54.0f * i),
                                Vec2(500, 46), i == 0 ? ls::Color(1, 0.75f, 0.2f, 0.35f) : kPanelLight);
        label(e, "Place" + std::to_string(i), &line->transform(), kLeft, Vec2(12, 0), Vec2(60, 40),
              std::to_string(i + 1) + ".", 26, kMuted, ls::TextAnchor::MiddleLeft);
        gui->TimeUpPointList.emplace_back(label(e, "TimeUpRow" + std::to_string(i), &line->transform(), kLeft,
                                                Vec2(70, 0), Vec2(420, 40), "", 26, kText, ls::TextAnchor::MiddleLeft));
    }
    ls::Image* own = panel(e, "PlayerPositionImage", box, kTop, Vec2(0, -100 - 54.0f * 5 - 10), Vec2(500, 46),
                           ls::Color(0.3f, 0.6f, 1.0f, 0.4f));
    gui->playerRankText = label(e, "PlayerRankText", &own->transform(), kLeft, Vec2(12, 0), Vec2(70, 40), "", 26,
                                kAccent, ls::TextAnchor::MiddleLeft);
    gui->playerPositionText = label(e, "PlayerPositionText", &own->transform(), kLeft, Vec2(86, 0), Vec2(400, 40),
                                    "", 26, kText, ls::TextAnchor::MiddleLeft);
    gui->playerPositionImage = own->gameObject();
    return gui;
}

}  // namespace lodestone
