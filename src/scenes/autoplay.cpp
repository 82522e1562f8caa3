#include "scenes/autoplay.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "match/ai_script.h"
#include "match/attractor_object_script.h"
#include "match/game_manager.h"
#include "match/game_play_gui.h"
#include "match/match_rules.h"
#include "match/player_controller.h"
#include "platform/app/app.h"
#include "platform/core/log.h"
#include "platform/data/json_text.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/services/service_hub.h"
#include "platform/ui/button.h"
#include "platform/ui/joystick.h"
#include "profile/data_manager.h"
#include "scenes/arena_layout.h"
#include "scenes/bench_bot.h"
#include "scenes/scenes.h"

namespace lodestone {

namespace {
constexpr double kSurvivalPatience = 240;  // game seconds
}  // namespace

namespace {
const char* outcomeName(MatchOutcome o) {
    switch (o) {
        case MatchOutcome::TimeUp:
            return "time-up";
        case MatchOutcome::LevelClear:
            return "level-clear";
        case MatchOutcome::GameOver:
            return "game-over";
    }
    return "";
}
}  // namespace

std::string matchReportLine(ls::Engine& engine, int outcome, int rankPoints) {
    nlohmann::ordered_json j;
    auto* gm = GameManager::instance.get();
    auto* gui = GamePlayGUI::instance.get();
    auto* player = PlayerController::instance.get();
    j["mode"] = gm && gm->currentMode == GameMode::survival ? "survival" : "timed";
    j["outcome"] = outcomeName(static_cast<MatchOutcome>(outcome));
    j["seconds"] = gui ? engine.time() - gui->startTime : 0.0;
    const std::string name = DataManager::PlayerName();
    int place = 0;
    auto board = nlohmann::ordered_json::array();
    if (gm)
        for (std::size_t i = 0; i < gm->playerDic.size(); ++i) {
            const auto& [n, points] = gm->playerDic.at(i);
            board.push_back({{"name", n}, {"points", points}});
            if (place == 0 && n == name) place = static_cast<int>(i) + 1;
        }
    j["leaderboard"] = board;
    j["player"] = {{"name", name},
                   {"place", place},
                   {"points", player ? static_cast<int>(player->totalPoints) : 0},
                   {"kills", player ? player->kills : 0},
                   {"level", player ? player->level : 0}};
    j["rankPoints"] = rankPoints;
    // A name is any bytes the player typed; bytes that are not UTF-8 become U+FFFD, never a throw.
    return ls::compactJson(j);
}

void installMatchWatcher(ls::Engine& engine, const GameOptions& options, int firstScene) {
    AutoplayBot* bot = nullptr;
    if (options.autoplay && firstScene == kSdkDemoScene) {
        auto& o = engine.createObject("Autoplay");
        engine.dontDestroyOnLoad(&o);
        o.addComponent<BenchBot>();
    } else if (options.autoplay) {
        auto& o = engine.createObject("Autoplay");
        engine.dontDestroyOnLoad(&o);
        bot = o.addComponent<AutoplayBot>();
        bot->matchesWanted = options.matches;
    }
    ls::Ref<AutoplayBot> botRef = bot;
    const std::string report = options.report;
    GamePlayGUI::onMatchEnded() = [&engine, botRef, report](MatchOutcome outcome, int rankPoints) {
        if (AutoplayBot* b = botRef.get()) b->matchesEnded += 1;
        if (report.empty()) return;
        std::string error;
        try {
            const std::string line = matchReportLine(engine, static_cast<int>(outcome), rankPoints) + '\n';
            const bool toStdout = report == "-";
            std::FILE* out = toStdout ? stdout : std::fopen(report.c_str(), "a");
            if (!out) {
                error = std::strerror(errno);
            } else {
                const bool written = std::fwrite(line.data(), 1, line.size(), out) == line.size();
                const bool flushed = std::fflush(out) == 0;
                if (!written || !flushed) error = std::strerror(errno);
                if (!toStdout && std::fclose(out) != 0 && error.empty()) error = std::strerror(errno);
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error.empty()) return;
        // A run asked for reports has failed without them: stop and say so.
        const std::string line =
            ls::oneLine("Could not write the match report to '" + report + "': " + error);
        ls::Log::platform().error(line);
        std::fprintf(stderr, "lodestone: %s\n", line.c_str());
        ls::setExitStatus(1);
        engine.quit();
    };
}

bool AutoplayBot::pressButton(const std::string& name) {
    // Asked every frame of a match (is the pause panel up?), so from the kept list, not a find.
    targets_.refresh(engine());
    for (auto& ref : targets_.buttons) {
        ls::Button* b = ref.get();
        if (b && b->gameObject()->activeInHierarchy() && b->name() == name && b->click()) return true;
    }
    return false;
}

void AutoplayBot::update() {
    const double dt = engine().unscaledDeltaTime();
    if (engine().sceneLoads() != sceneLoadsSeen_ || engine().activeSceneIndex() != lastScene_) {
        sceneLoadsSeen_ = engine().sceneLoads();
        lastScene_ = engine().activeSceneIndex();
        waited_ = 0;
    }
    // A full-screen ad takes the screen: the viewer deals with it, the player presses nothing.
    if (auto* ads = engine().findSystem<ls::services::ServiceHub>(); ads && ads->presenter().showing()) {
        waited_ = 0;
        return;
    }
    waited_ += dt;
    if (GamePlayGUI* gui = GamePlayGUI::instance.get()) {
        if (gui->matchEnded()) {
            if (matchesEnded >= matchesWanted) {
                engine().quit();
                return;
            }
            if (waited_ > 1.0 && pressButton("RestartButton")) waited_ = -1000;
            return;
        }
        // A lost focus opens the pause panel, which stops time; the bot plays on as a player would.
        // Only then is there a button to look for: searching every frame costs a whole scan.
        if (!engine().paused() && engine().timeScale() == 0 && pressButton("ResumeButton")) return;
        playMatch();
        return;
    }
    // The menu: Play, once it has had a moment on screen.
    if (waited_ > 0.75 && pressButton("PlayButton")) waited_ = -1000;
}

void AutoplayBot::playMatch() {
    auto* player = PlayerController::instance.get();
    if (!stick_) stick_ = engine().findObjectOfType<ls::Joystick>();
    ls::Joystick* stick = stick_.get();
    if (!player || !stick) return;
    retargetIn_ -= engine().deltaTime();
    if (newcomer) {
        if (!player->gameObject()->activeInHierarchy()) {
            stick->setBotInput(ls::Vec2(0));
            aiming_ = false;
            return;
        }
        const ls::Vec3 me = player->transform().position();
        if (retargetIn_ <= 0) {
            // What was on screen a moment ago decides where the thumb goes now.
            retargetIn_ = reactionDelay;
            AttractorObjectScript* seen = nearestInView(engine(), targets_);
            for (auto& g : givenUp_)
                if (g.get() == seen) seen = nullptr;
            if (seen && seen != chased_.get()) chased_ = seen, chasedFor_ = 0;
            aiming_ = seen != nullptr;
            if (seen) aimAt_ = seen->transform().position();
        }
        if (chased_) {
            chasedFor_ += engine().deltaTime();
            if (chasedFor_ > 4) {
                givenUp_.emplace_back(chased_.get());
                if (givenUp_.size() > 8) givenUp_.erase(givenUp_.begin());
                chased_.reset();
                aiming_ = false;
            }
        }
        const ls::Vec2 d(aimAt_.x - me.x, aimAt_.z - me.z);
        if (aiming_ && glm::length(d) > 0.3f) {
            heading_ = d / glm::length(d);
        } else if ((wanderIn_ -= engine().deltaTime()) <= 0 || glm::length(heading_) < 0.5f) {
            const float a = wanderRandom_.range(0.0f, 6.2831853f);
            heading_ = ls::Vec2(std::cos(a), std::sin(a));
            wanderIn_ = wanderPeriod;
        }
        stick->setBotInput(heading_);
        return;
    }
    if (retargetIn_ <= 0 && wander) {
        const float a = wanderRandom_.range(0.0f, 6.2831853f);
        heading_ = ls::Vec2(std::cos(a), std::sin(a));
        retargetIn_ = wanderPeriod;
    } else if (retargetIn_ <= 0) {
        heading_ = chooseDirection(engine(), targets_);
        retargetIn_ = 0.2;
    }
    stick->setBotInput(heading_);
}

bool AutoplayBot::Targets::onlyRemoved(const std::vector<std::unique_ptr<ls::GameObject>>& objects) const {
    // The engine keeps objects in the order they were made, so both lists walk forward together.
    std::size_t j = 0;
    for (const auto& o : objects) {
        while (j < scanned_.size() && scanned_[j].creationOrder < o->creationOrder()) ++j;
        if (j == scanned_.size() || scanned_[j].creationOrder != o->creationOrder() ||
            scanned_[j].components != o->components().size())
            return false;
        ++j;
    }
    return true;
}

void AutoplayBot::Targets::refresh(ls::Engine& engine) {
    const auto& objects = engine.objects();
    const std::uint64_t last = objects.empty() ? 0 : objects.back()->creationOrder();
    if (listed && objects.size() == objectCount && last == lastCreated) return;
    // Pulled metal dropped for good goes all the time in a match; a whole scan for it is waste.
    if (listed && objects.size() < objectCount && onlyRemoved(objects)) {
        auto gone = [](const auto& ref) { return !ref; };
        std::erase_if(metal, gone);
        std::erase_if(opponents, gone);
        std::erase_if(buttons, gone);
        std::size_t kept = 0;
        for (const Seen& s : scanned_)
            if (kept < objects.size() && objects[kept]->creationOrder() == s.creationOrder)
                scanned_[kept++] = s;
        scanned_.resize(kept);
        objectCount = objects.size();
        lastCreated = last;
        return;
    }
    listed = true;
    objectCount = objects.size();
    lastCreated = last;
    metal.clear();
    opponents.clear();
    buttons.clear();
    scanned_.clear();
    for (const auto& o : objects) {
        scanned_.push_back({o->creationOrder(), o->components().size()});
        for (const auto& c : o->components()) {
            if (auto* m = ls::componentAs<AttractorObjectScript>(c.get()))
                metal.emplace_back(m);
            else if (auto* ai = ls::componentAs<AI_Script>(c.get()))
                opponents.emplace_back(ai);
            else if (auto* b = ls::componentAs<ls::Button>(c.get()))
                buttons.emplace_back(b);
        }
    }
}

AttractorObjectScript* AutoplayBot::nearestInView(ls::Engine& engine, Targets& targets) {
    auto* player = PlayerController::instance.get();
    const ls::Camera* cam = ls::Camera::main(engine);
    if (!player || !cam) return nullptr;
    const ls::Vec2 screen = ls::screenSize(engine);
    const ls::Vec3 me = player->transform().position();
    targets.refresh(engine);
    AttractorObjectScript* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (auto& ref : targets.metal) {
        auto* metal = ref.get();
        if (!metal || !metal->gameObject()->activeInHierarchy() || !metal->isAvailable || !metal->enabled() ||
            !canTake(player->level, metal->requiredLevel))
            continue;
        const ls::Vec3 p = metal->transform().position();
        const float d = glm::length(ls::Vec2(p.x - me.x, p.z - me.z));
        if (d >= bestDistance) continue;
        const ls::Vec3 s = cam->worldToScreenPoint(p);
        if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > screen.x || s.y > screen.y) continue;
        best = metal, bestDistance = d;
    }
    return best;
}

ls::Vec2 AutoplayBot::chooseDirection(ls::Engine& engine) {
    Targets targets;
    return chooseDirection(engine, targets);
}

ls::Vec2 AutoplayBot::chooseDirection(ls::Engine& engine, Targets& targets) {
    auto* player = PlayerController::instance.get();
    if (!player || !player->gameObject()->activeInHierarchy()) return ls::Vec2(0);
    const ls::Vec3 me = player->transform().position();
    const bool survival = GameManager::instance && GameManager::instance->currentMode == GameMode::survival;
    auto flat = [](ls::Vec3 v) { return ls::Vec2(v.x, v.z); };
    targets.refresh(engine);
    // As a find would list them: live components on active objects.
    auto live = [](auto& ref) {
        auto* c = ref.get();
        return c && c->gameObject()->activeInHierarchy() ? c : nullptr;
    };
    ls::Vec2 best(0);
    float bestScore = 0;
    // Read once: nothing in the walk over the metal changes the player.
    const int level = player->level;
    const float pullReach = arena_layout::kPullRadius * player->transform().localScale().x;
    for (auto& ref : targets.metal) {
        // The metal's own flags first: they rule most pieces out without a look at the object.
        auto* metal = ref.get();
        if (!metal || !metal->isAvailable || !canTake(level, metal->requiredLevel) ||
            !metal->gameObject()->activeInHierarchy())
            continue;
        const ls::Vec2 d = flat(metal->transform().position() - me);
        const float length = glm::length(d);
        // Metal already inside the pull radius but not pulled entered it while the player was too
        // small: a pair begins only once, so it has to be left and entered again.
        if (!metal->IsMagnetTrigger && length < pullReach) continue;
        const float dist = std::max(1.0f, length);
        const float score = static_cast<float>(metal->points + 1) / (dist * std::sqrt(dist));
        if (score > bestScore) bestScore = score, best = d / dist;
    }
    ls::Vec2 flee(0);
    for (auto& ref : targets.opponents) {
        auto* ai = live(ref);
        if (!ai) continue;
        const ls::Vec2 d = flat(ai->transform().position() - me);
        const float dist = std::max(0.5f, glm::length(d));
        if (ai->level > player->level) {
            if (dist < 18) flee -= d / dist * ((18 - dist) / 18.0f);
        } else if (ai->level < player->level && (survival || dist < 14)) {
            // Captures give no points in a timed match, so only the ones on the way; in survival
            // they are the way to win, more so once the player is big.
            const float weight = survival ? (player->level >= 12 ? 400.0f : 40.0f) : 2.0f;
            const float score = weight / (dist * std::sqrt(dist));
            if (score > bestScore) bestScore = score, best = d / dist;
        }
    }
    // A survival match the bot cannot win (a bigger magnet it never outgrows) is ended by letting
    // the biggest one catch it, so an unattended run always finishes.
    auto* gui = GamePlayGUI::instance.get();
    if (survival && gui && engine.time() - gui->startTime > kSurvivalPatience) {
        AI_Script* biggest = nullptr;
        for (auto& ref : targets.opponents)
            if (auto* ai = live(ref);
                ai && ai->level > player->level && (!biggest || ai->level > biggest->level))
                biggest = ai;
        if (biggest) {
            const ls::Vec2 d = flat(biggest->transform().position() - me);
            const float len = glm::length(d);
            return len > 1e-4f ? d / len : ls::Vec2(0);
        }
    }
    ls::Vec2 dir = best + flee * 2.5f;
    const float len = glm::length(dir);
    return len > 1e-4f ? dir / len : ls::Vec2(0);
}

}  // namespace lodestone
