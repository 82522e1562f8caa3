// The match HUD: leaderboard rows, timer, points and kills, the size-up label, the hint panel,
// the joystick, and the three end panels with their restart buttons.

#include <string>

#include "frontend/loading_script.h"
#include "frontend/play_again.h"
#include "match/game_manager.h"
#include "match/game_play_gui.h"
#include "match/match_notices.h"
#include "match/pause_menu.h"
#include "presentation/arena_juice.h"
#include "presentation/name_tags.h"
#include "presentation/pickup_feedback.h"
#include "profile/data_manager.h"
#include "scenes/arena_layout.h"
#include "scenes/arena_progress.h"
#include "scenes/assets.h"
#include "scenes/characters.h"
#include "scenes/screen_kit.h"
#include "scenes/text_fit.h"

namespace lodestone {

using ls::Vec2;
using namespace screen;

namespace {

LabelStyle style(float size, ls::Color color = kText, ls::TextAnchor align = ls::TextAnchor::MiddleCenter,
                 bool bold = false) {
    return {size, color, align, bold};
}

// The lower part every end panel shares, from the bottom up: the two buttons, what the match
// unlocked, the rank bar, the level reached, and the summary written by the match notices.
constexpr float kEndLowerPart = 284;

ls::GameObject& endPanel(ls::Engine& e, const std::string& name, ls::Transform& canvas,
                         const std::string& title, ls::Color titleColor, float height, ls::Transform** box,
                         ls::Text** summary, EndProgressLines& lines) {
    auto& root = stretched(e, name, canvas);
    root.addComponent<ls::Image>()->setColor(ls::Color(0, 0, 0, 0.55f));
    ls::Image* b = panel(e, name + "Box", root.transform(), {kCenter, {0, 0}, {560, height}}, kPanel, 24);
    *box = &b->transform();
    label(e, name + "Title", **box, {kTop, {0, -14}, {520, 64}}, title,
          style(50, titleColor, ls::TextAnchor::MiddleCenter, true));
    *summary = label(e, name + "Summary", **box, {kBottom, {0, 220}, {520, 60}}, "", style(24, kMuted));
    lines.level = label(e, name + "Level", **box, {kBottom, {0, 180}, {520, 36}}, "",
                        style(24, kText, ls::TextAnchor::MiddleCenter, true));
    lines.level->setWrap(false);
    lines.rank = label(e, name + "Rank", **box, {kBottomLeft, {20, 140}, {200, 34}}, "",
                       style(24, kAccent, ls::TextAnchor::MiddleLeft, true));
    panel(e, name + "RankBar", **box, {kBottomLeft, {224, 148}, {196, 18}},
          ls::Color(0.02f, 0.03f, 0.08f, 0.9f), 9);
    lines.rankFill = panel(e, name + "RankFill", **box, {kBottomLeft, {224, 148}, {196, 18}}, kAccent, 9);
    lines.rankFill->setFillMethod(ls::FillMethod::Horizontal);
    lines.rankFill->setFillAmount(0);
    lines.rankFigures = label(e, name + "RankFigures", **box, {kBottomRight, {-20, 140}, {110, 34}}, "",
                              style(22, kMuted, ls::TextAnchor::MiddleRight));
    lines.unlocked = label(e, name + "Unlocked", **box, {kBottom, {0, 100}, {520, 36}}, "",
                           style(26, kGood, ls::TextAnchor::MiddleCenter, true));
    // Back to the menu, or through the menu straight into the next match; both restart the same way.
    ls::Button* restart =
        button(e, "RestartButton", **box, {kBottom, {-132, 20}, {250, 72}}, "MAIN MENU", kPanelLight, 28);
    restart->addListener([] {
        if (auto* gm = GameManager::instance.get()) gm->OnRestartButtonClick();
    });
    ls::Button* again =
        button(e, "PlayAgainButton", **box, {kBottom, {132, 20}, {250, 72}}, "PLAY AGAIN", kGood, 28);
    again->addListener([] {
        PlayAgain::requested() = true;
        if (auto* gm = GameManager::instance.get()) gm->OnRestartButtonClick();
    });
    root.setActive(false);
    return root;
}

}  // namespace

GamePlayGUI* buildArenaHud(ls::Engine& e) {
    // Touches anywhere below the HUD steer; the HUD and end panels sit above it.
    ls::Canvas* stickCanvas = canvas(e, "JoystickCanvas", -1);
    auto& stickArea = stretched(e, "Joystick", stickCanvas->transform());
    auto* stick = stickArea.addComponent<ls::Joystick>();
    stick->setFloating(true);
    stick->setRadius(90);

    ls::Canvas* hudCanvas = canvas(e, "HUDCanvas", 0);
    ls::Transform& c = hudCanvas->transform();
    // On a portrait screen the top row is too narrow for three panels: the timer goes under the score.
    auto* shape = hudCanvas->gameObject()->addComponent<ScreenShapeLayout>();
    shape->canvas = hudCanvas;
    auto* gui = hudCanvas->gameObject()->addComponent<GamePlayGUI>();
    auto* notices = hudCanvas->gameObject()->addComponent<MatchNotices>();

    // The size-up label rises from low on the screen and stops short of the magnet in the middle:
    // its track is squeezed to a third of its height (the label itself unsqueezed), so the rise
    // the HUD gives it ends well below the magnet and the top row.
    constexpr float kTrackSqueeze = 0.36f;
    auto& sizeUpArea = element(e, "SizeUpArea", c, {kCenter, {0, -300}, {320, 90}});
    sizeUpArea.transform().setLocalScale(ls::Vec3(1, kTrackSqueeze, 1));
    ls::Text* sizeUp = label(e, "SizeUpText", sizeUpArea.transform(), {kCenter, {0, 0}, {320, 90}},
                             "SIZE UP!", style(56, kAccent, ls::TextAnchor::MiddleCenter, true));
    sizeUp->transform().setLocalScale(ls::Vec3(1, 1 / kTrackSqueeze, 1));
    sizeUp->gameObject()->setActive(false);
    gui->sizeUpText = sizeUp->gameObject();

    // Name tags under everything else of the HUD's.
    auto* tags = hudCanvas->gameObject()->addComponent<NameTags>();
    for (int i = 0; i < 24; ++i) {
        ls::Image* box = panel(e, "NameTag" + std::to_string(i), c, {kBottomLeft, {0, 0}, {120, 30}},
                               ls::Color(0.05f, 0.07f, 0.12f, 0.6f), 10);
        box->getComponent<ls::RectTransform>()->setPivot(kCenter);
        ls::Text* t = label(e, "NameTagText", box->transform(), {kCenter, {0, 0}, {400, 30}}, "",
                            style(tags->fontSize, kText, ls::TextAnchor::MiddleCenter, true));
        t->setWrap(false);
        box->gameObject()->setActive(false);
        tags->tags.push_back({box->gameObject(), t});
    }

    auto& hud = stretched(e, "HUD", c);
    gui->HUD = &hud;

    // Leaderboard, top left; its height follows the mode.
    ls::Image* board = panel(e, "Leaderboard", hud.transform(), {kTopLeft, {16, -16}, {310, 250}}, kPanel);
    board->gameObject()->addComponent<HUDScript>()->panelTransform = board->getComponent<ls::RectTransform>();
    label(e, "BoardTitle", board->transform(), {kTopLeft, {16, -8}, {280, 30}}, "LEADERBOARD",
          style(20, kAccent, ls::TextAnchor::MiddleLeft, true));
    // Survival's board panel is shorter, so its rows sit closer.
    const bool survival = DataManager::GameMode() != 0;
    const float pitch = survival ? 26.0f : 40.0f, rowFont = survival ? 20.0f : 24.0f;
    for (int i = 0; i < 5; ++i) {
        ls::Text* row = label(e, "Row" + std::to_string(i), board->transform(),
                              {kTopLeft, {16, -40 - pitch * static_cast<float>(i)}, {280, pitch - 2}}, "",
                              style(rowFont, kText, ls::TextAnchor::MiddleLeft));
        row->setWrap(false);  // a long name is cut, never run into the next row
        row->gameObject()->addComponent<EllipsisText>();
        gui->pointList.emplace_back(row);
    }
    // The player's own place, under the board while it is outside the top five.
    ls::Image* ownPlace = panel(e, "OwnPlace", hud.transform(),
                                {kTopLeft, {16, -16 - (survival ? 175.0f : 250.0f) - 8}, {310, 40}},
                                ls::Color(0.3f, 0.6f, 1.0f, 0.55f), 12);
    notices->ownPlaceText = label(e, "OwnPlaceText", ownPlace->transform(), {kLeft, {16, 0}, {280, 36}}, "",
                                  style(rowFont, kText, ls::TextAnchor::MiddleLeft));
    notices->ownPlaceText->setWrap(false);
    notices->ownPlaceText->gameObject()->addComponent<EllipsisText>();
    notices->ownPlacePanel = ownPlace->gameObject();
    ownPlace->gameObject()->setActive(false);

    // Timer, top centre; its container is hidden in survival. Portrait: under the score box.
    ls::Image* timer = panel(e, "Timer", hud.transform(), {kTop, {0, -16}, {180, 64}}, kPanel);
    shape->add(*timer->gameObject(), {kTopRight, {-96, -182}, {180, 64}});
    gui->timerText = label(e, "TimerText", timer->transform(), {kCenter, {0, 0}, {170, 60}}, "120",
                           style(40, kText, ls::TextAnchor::MiddleCenter, true));

    // Points, size level and kills, top right, left of the pause button. Narrow enough to leave
    // the timer its place at 4:3.
    ls::Image* score = panel(e, "Score", hud.transform(), {kTopRight, {-100, -16}, {280, 158}}, kPanel);
    shape->add(*score->gameObject(), {kTopRight, {-96, -16}, {280, 158}});
    gui->pointsText = label(e, "PointsText", score->transform(), {kTopRight, {-16, -8}, {248, 44}}, "0 pts",
                            style(30, kText, ls::TextAnchor::MiddleRight));
    gui->pointsText->gameObject()->addComponent<EllipsisText>();
    auto* levels = score->gameObject()->addComponent<LevelProgress>();
    levels->levelText = label(e, "LevelText", score->transform(), {kTopLeft, {16, -56}, {110, 36}}, "LEVEL 0",
                              style(22, kAccent, ls::TextAnchor::MiddleLeft, true));
    panel(e, "LevelBar", score->transform(), {kTopRight, {-16, -66}, {124, 18}},
          ls::Color(0.02f, 0.03f, 0.08f, 0.9f), 9);
    levels->levelFill =
        panel(e, "LevelFill", score->transform(), {kTopRight, {-16, -66}, {124, 18}}, kGood, 9);
    levels->levelFill->setFillMethod(ls::FillMethod::Horizontal);
    levels->levelFill->setFillAmount(0);
    label(e, "KillsCaption", score->transform(), {kBottomLeft, {16, 10}, {150, 40}}, "CAPTURES",
          style(20, kMuted, ls::TextAnchor::MiddleLeft));
    gui->killsText = label(e, "KillsText", score->transform(), {kBottomRight, {-16, 10}, {120, 40}}, "0",
                           style(30, kAccent, ls::TextAnchor::MiddleRight));

    // Hints along the bottom.
    ls::Image* hints =
        panel(e, "IndicatorPanel", c, {kBottom, {0, 16}, {760, 48}}, ls::Color(0, 0, 0, 0.35f));
    // Upright, the hints sit clear of the corner where a page puts its full-screen button.
    shape->add(*hints->gameObject(), {kBottom, {0, 96}, {680, 76}});
    ls::Text* hint =
        label(e, "Hint", hints->transform(), {kCenter, {0, 0}, {740, 44}},
              "Drag to steer.  <color=#7fe08a>Green</color>: smaller.  <color=#ff6b5e>Red</color>: bigger.  "
              "<color=#ffd84a>Yellow</color>: your size.",
              style(22));
    shape->add(*hint->gameObject(), {kCenter, {0, 0}, {660, 72}});
    gui->IndicatorPanel = hints->gameObject();
    notices->hint = hints->gameObject();

    // "+N" where a pickup lands, and the notice of being caught.
    auto* feedback = hudCanvas->gameObject()->addComponent<PickupFeedback>();
    // Quick pickups rise apart instead of printing over each other.
    feedback->seconds = 0.7f;
    feedback->rise = 130;
    for (int i = 0; i < 6; ++i) {
        ls::Text* t = label(e, "PickupPoints" + std::to_string(i), c, {kBottomLeft, {0, 0}, {160, 50}}, "",
                            style(38, ls::Color(0.55f, 1, 0.6f, 1), ls::TextAnchor::MiddleCenter, true));
        t->getComponent<ls::RectTransform>()->setPivot(kCenter);
        t->gameObject()->setActive(false);
        feedback->popups.emplace_back(t);
    }
    // The combo count, at the left edge clear of the board, the magnet and the size-up label.
    auto* combo = hudCanvas->gameObject()->addComponent<ComboCounter>();
    combo->label = label(e, "ComboText", c, {kLeft, {24, -20}, {260, 56}}, "",
                         style(36, kAccent, ls::TextAnchor::MiddleLeft, true));
    combo->label->gameObject()->setActive(false);
    // Below the middle, where the catcher sits: clear of the top row at 4:3.
    ls::Image* caught = panel(e, "CaughtPanel", c, {kCenter, {0, -170}, {520, 110}}, kPanel);
    notices->caughtText = label(e, "CaughtText", caught->transform(), {kCenter, {0, 0}, {500, 100}}, "",
                                style(32, kText, ls::TextAnchor::MiddleCenter, true));
    notices->caughtPanel = caught->gameObject();
    caught->gameObject()->setActive(false);

    // Pause: a button in the top right corner opens a panel above the match.
    auto* pause = hudCanvas->gameObject()->addComponent<PauseMenu>();
    ls::Button* pauseButton =
        button(e, "PauseButton", c, {kTopRight, {-16, -16}, {72, 72}}, "II", kPanelLight, 34);
    pauseButton->addListener([ref = ls::Ref<PauseMenu>(pause)] {
        if (auto* p = ref.get()) p->Open();
    });
    pause->pauseButton = pauseButton->gameObject();
    {
        ls::Canvas* pauseCanvas = canvas(e, "PauseCanvas", 9);
        auto& root = stretched(e, "PausePanel", pauseCanvas->transform());
        root.addComponent<ls::Image>()->setColor(ls::Color(0, 0, 0, 0.55f));
        ls::Image* b = panel(e, "PauseBox", root.transform(), {kCenter, {0, 0}, {460, 330}}, kPanel, 24);
        label(e, "PauseTitle", b->transform(), {kTop, {0, -20}, {420, 70}}, "PAUSED",
              style(52, kText, ls::TextAnchor::MiddleCenter, true));
        ls::Button* resume =
            button(e, "ResumeButton", b->transform(), {kCenter, {0, -10}, {300, 72}}, "RESUME", kGood, 32);
        resume->addListener([ref = ls::Ref<PauseMenu>(pause)] {
            if (auto* p = ref.get()) p->Resume();
        });
        ls::Button* leave = button(e, "PauseMenuButton", b->transform(), {kBottom, {0, 28}, {300, 72}},
                                   "MAIN MENU", kAccent, 32);
        leave->addListener([ref = ls::Ref<PauseMenu>(pause)] {
            if (auto* p = ref.get()) p->LeaveToMenu();
        });
        pause->panel = &root;
        root.setActive(false);
    }

    // End panels above everything.
    ls::Canvas* endCanvas = canvas(e, "EndCanvas", 10);
    ls::Transform& ec = endCanvas->transform();
    ls::Transform* box = nullptr;

    ls::Text* summary = nullptr;
    auto* progress = endCanvas->gameObject()->addComponent<EndProgress>();
    progress->panels.resize(3);
    {
        // The menu's unlock rules, asked again here; never shown, so the holder stays inactive.
        auto& rules = e.createObject("UnlockRules", &ec);
        rules.setActive(false);
        for (int i = 0; i < assets::characterCount(); ++i) {
            auto* c = rules.addComponent<CharacterBuyScript>();
            characters::apply(*c, characters::rule(i));
            progress->characters.emplace_back(c);
            progress->characterNames.push_back(assets::characterName(i));
        }
    }
    gui->GameOverPanel = &endPanel(e, "GameOverPanel", ec, "GAME OVER", kBad, 90 + 64 + kEndLowerPart, &box,
                                   &summary, progress->panels[0]);
    notices->gameOverSummary = summary;
    gui->EatenByText = label(e, "EatenByText", *box, {kTop, {0, -86}, {520, 50}}, "", style(30));
    gui->EatenByText->gameObject()->addComponent<EllipsisText>();

    gui->LevelClear = &endPanel(e, "LevelClear", ec, "LEVEL CLEAR!", kGood, 90 + 100 + kEndLowerPart, &box,
                                &summary, progress->panels[1]);
    notices->levelClearSummary = summary;
    label(e, "WinnerCaption", *box, {kTop, {0, -84}, {520, 36}}, "Winner", style(24, kMuted));
    gui->playerWinText = label(e, "PlayerWinText", *box, {kTop, {0, -122}, {520, 50}}, "", style(34));
    gui->playerWinText->gameObject()->addComponent<EllipsisText>();

    // Five standings and the player's own line above the shared lower part.
    constexpr float kPitch = 46;
    gui->TimeUpPanel =
        &endPanel(e, "TimeUpPanel", ec, "TIME UP!", kAccent, 80 + kPitch * 5 + 4 + kPitch - 6 + 10 + 250,
                  &box, &summary, progress->panels[2]);
    notices->timeUpSummary = summary;
    // The award is the summary's one line here; the lower part's top line is free for it.
    place(*summary->gameObject(), {kBottom, {0, 226}, {520, 34}});
    for (int i = 0; i < 5; ++i) {
        const float y = -80 - kPitch * static_cast<float>(i);
        ls::Image* line = panel(e, "Standing" + std::to_string(i), *box, {kTop, {0, y}, {500, kPitch - 6}},
                                i == 0 ? ls::Color(1, 0.75f, 0.2f, 0.35f) : kPanelLight, 12);
        label(e, "Place" + std::to_string(i), line->transform(), {kLeft, {12, 0}, {56, 36}},
              std::to_string(i + 1) + ".", style(24, kMuted, ls::TextAnchor::MiddleLeft));
        ls::Text* row = label(e, "TimeUpRow" + std::to_string(i), line->transform(),
                              {kLeft, {70, 0}, {420, 36}}, "", style(24, kText, ls::TextAnchor::MiddleLeft));
        row->gameObject()->addComponent<EllipsisText>();
        gui->TimeUpPointList.emplace_back(row);
    }
    ls::Image* own =
        panel(e, "PlayerPositionImage", *box, {kTop, {0, -80 - kPitch * 5 - 4}, {500, kPitch - 6}},
              ls::Color(0.3f, 0.6f, 1.0f, 0.4f), 12);
    gui->playerRankText = label(e, "PlayerRankText", own->transform(), {kLeft, {12, 0}, {70, 36}}, "",
                                style(24, kAccent, ls::TextAnchor::MiddleLeft));
    gui->playerPositionText = label(e, "PlayerPositionText", own->transform(), {kLeft, {86, 0}, {400, 36}},
                                    "", style(24, kText, ls::TextAnchor::MiddleLeft));
    gui->playerPositionText->gameObject()->addComponent<EllipsisText>();
    gui->playerPositionImage = own->gameObject();
    return gui;
}

}  // namespace lodestone
