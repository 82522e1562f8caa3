/*
 * Sets up a headless engine and fills it by hand, so a match test needs no scene file. buildMatch
 * goes first: it stores the mode and creates the objects that `manager`, `container` and `gui`
 * point to. addPlayer, addOpponent and addMetal then put objects into the running engine. A test
 * drives them either by running frames or by calling touch, collide and the trigger helpers, which
 * call an object's hooks at once without waiting for a physics step.
 */
#pragma once
// A tiny arena for match tests: the profile on an in-memory store, a manager, a HUD with its
// labels and rows, and builders for a player, opponents and metal objects. Contacts and triggers
// are delivered through the objects' hook dispatch, so each test decides exactly what touches what.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "match/ai_script.h"
#include "match/attractor_object_script.h"
#include "match/event_manager.h"
#include "match/game_manager.h"
#include "match/game_play_gui.h"
#include "match/player_controller.h"
#include "platform/app/app_info.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_effect.h"
#include "platform/steering/steering.h"
#include "platform/store/preference_store.h"
#include "platform/ui/text.h"
#include "profile/data_manager.h"

namespace lodestone::test {

struct MatchFixture : testing::Test {
    // The fixed frame turns frame counts into game time: 60 frames are one second and 300 are
    // five. The fixed seed makes a run's random choices repeat.
    ls::Engine engine{
        ls::EngineSettings{.headless = true, .fixedFrame = 1.0 / 60, .seed = 7, .seeded = true}};
    // These stay null until buildMatch has run. The engine's objects own what they point to, so
    // nothing here is deleted by the fixture.
    GamePlayGUI* gui = nullptr;
    GameManager* manager = nullptr;
    ls::GameObject* container = nullptr;

    ls::Text* label(const std::string& name, ls::Transform* parent = nullptr) {
        auto& o = engine.createObject(name, parent);
        return o.addComponent<ls::Text>();
    }

    // The manager, profile and HUD; `storedMode` is kStoredTimed or kStoredSurvival.
    void buildMatch(int storedMode, int rows = 5) {
        // The mode goes into the store before the scene is built, so it is already there for any
        // component that reads it while starting.
        ls::PreferenceStore::current().setInt("GameMode", storedMode);
        engine.buildScene([&](ls::Engine& e) {
            e.createObject("Profile").addComponent<DataManager>();
            auto& gm = e.createObject("GameManager");
            manager = gm.addComponent<GameManager>();
            container = &e.createObject("Objects");
            manager->otherObjectsTransform = container;
            auto& hud = e.createObject("Canvas");
            gui = hud.addComponent<GamePlayGUI>();
            auto panel = [&](const char* n, bool active) {
                auto& p = e.createObject(n, &hud.transform());
                // Panels that announce something start inactive, so a test that finds one active
                // knows the match switched it on.
                p.setActive(active);
                return &p;
            };
            gui->GameOverPanel = panel("GameOverPanel", false);
            gui->TimeUpPanel = panel("TimeUpPanel", false);
            gui->LevelClear = panel("LevelClear", false);
            gui->IndicatorPanel = panel("IndicatorPanel", true);
            gui->HUD = panel("HUD", true);
            gui->sizeUpText = panel("SizeUp", false);
            auto& timer = *panel("Timer", true);
            gui->timerText = label("TimerText", &timer.transform());
            gui->pointsText = label("Points");
            gui->killsText = label("Kills");
            gui->playerWinText = label("Win");
            gui->playerRankText = label("Rank");
            gui->EatenByText = label("EatenBy");
            gui->playerPositionText = label("Position");
            gui->playerPositionImage = panel("PositionLine", true);
            // `rows` sets the length of the running leaderboard alone; the time-up list below has
            // five rows whatever is passed.
            for (int i = 0; i < rows; ++i) gui->pointList.emplace_back(label("Row" + std::to_string(i)));
            for (int i = 0; i < 5; ++i)
                gui->TimeUpPointList.emplace_back(label("TimeUp" + std::to_string(i)));
        });
    }

    // Level, attach parent and effect are set after the component is added but before the frame
    // that starts it, so its start already sees them. That frame also moves the clock by 1/60 s.
    PlayerController* addPlayer(int level = 0) {
        auto& o = engine.createObject("Player");
        o.setTag("Player");
        // The arena has no floor, so with gravity on the magnet would fall away while frames run.
        o.addComponent<ls::Rigidbody>(
            ls::RigidbodyDef{.useGravity = false, .constraints = ls::kFreezeRotation});
        o.addComponent<ls::SphereCollider>(ls::SphereColliderDef{.radius = 0.5f});
        auto& attach = engine.createObject("Attach", &o.transform());
        auto& fx = engine.createObject("Field", &o.transform());
        auto* p = o.addComponent<PlayerController>();
        p->level = level;
        p->attachParent = &attach;
        p->MagnetEffect = fx.addComponent<ls::ParticleEffect>();
        engine.advanceFrame();  // start: instance, leaderboard, spawn point
        return p;
    }

    // Far from the spawn grid and from each other, so nothing touches unless a test says so.
    AI_Script* addOpponent(const std::string& name, int level = 0) {
        auto& o = engine.createObject(name);
        // The first object placed here stands at x = 1000 and the next at x = 1040. Metal shares
        // the counter but goes to the negative side: after two opponents it lands at x = -1080.
        o.transform().setPosition(ls::Vec3(1000 + 40.0f * static_cast<float>(placed_++), 1, 1000));
        o.setTag("Magnet");
        o.addComponent<ls::Rigidbody>(
            ls::RigidbodyDef{.useGravity = false, .constraints = ls::kFreezeRotation});
        o.addComponent<ls::SphereCollider>(ls::SphereColliderDef{.radius = 0.5f});
        o.addComponent<ls::SteeringBasics>();
        o.addComponent<ls::Wander>();
        auto& attach = engine.createObject("Attach", &o.transform());
        // Unlike addPlayer, this runs no frame. The caller advances one before delivering
        // contacts, so that the opponent has started.
        auto* ai = o.addComponent<AI_Script>();
        ai->level = level;
        ai->ObjectParentTransform = &attach;
        return ai;
    }

    // A position given in `at` is used as it stands and leaves the placement counter alone.
    AttractorObjectScript* addMetal(int points, int requiredLevel, std::optional<ls::Vec3> at = {}) {
        auto& o = engine.createObject("Can");
        o.transform().setPosition(at ? *at
                                     : ls::Vec3(-1000 - 40.0f * static_cast<float>(placed_++), 0.3f, -1000));
        o.addComponent<ls::BoxCollider>();
        return o.addComponent<AttractorObjectScript>(points, requiredLevel);
    }

    // One solid contact from `other` as seen by `receiver`, at `point`.
    static void touch(ls::GameObject& receiver, ls::GameObject& other, ls::Vec3 point = ls::Vec3(0)) {
        // Only the receiver's hook runs; the other object is not told. A test can therefore check
        // which side of a contact makes the capture.
        ls::Collision c;
        c.collider = other.getComponent<ls::Collider>();
        c.gameObject = &other;
        c.contacts.push_back(ls::ContactPoint{.point = point});
        receiver.sendCollisionEnter(c);
    }
    // A contact seen from both sides, as the physics world delivers it.
    static void collide(ls::GameObject& a, ls::GameObject& b, ls::Vec3 point = ls::Vec3(0)) {
        // The two sides run one after the other, so b's hook already sees whatever a's hook
        // changed, such as a switched-off object.
        touch(a, b, point);
        touch(b, a, point);
    }
    // The collider is dereferenced, so `other` must have one; the builders above add it.
    static void enterTrigger(ls::GameObject& receiver, ls::GameObject& other) {
        receiver.sendTriggerEnter(*other.getComponent<ls::Collider>());
    }
    static void exitTrigger(ls::GameObject& receiver, ls::GameObject& other) {
        receiver.sendTriggerExit(*other.getComponent<ls::Collider>());
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.advanceFrame();
    }
    // Counts placed opponents and metal together, which keeps their spots distinct within one
    // test.
    int placed_ = 0;
    // Returns copies in row order, so a list taken earlier stays as it was when the rows are
    // rewritten. Each row must refer to a live label.
    std::vector<std::string> rowTexts(const std::vector<ls::Ref<ls::Text>>& rows) {
        std::vector<std::string> out;
        for (auto& r : rows) out.push_back(r->text());
        return out;
    }
};

}  // namespace lodestone::test
