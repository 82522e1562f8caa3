// The arena's scene data: what the rules need to find in it; and through seeded matches, that the
// camera keeps the player in sight and every name tag fits its name.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "camera/camera_transparent_script.h"
#include "match/ai_script.h"
#include "match/attractor_object_script.h"
#include "match/event_manager.h"
#include "match/game_manager.h"
#include "match/game_play_gui.h"
#include "match/player_controller.h"
#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/preference_store.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "presentation/name_tags.h"
#include "scenes/arena_layout.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"

namespace lodestone {
namespace {

TEST(ArenaScene, HoldsTheCityTheCrowdAndEveryHudReference) {
    {
        ls::Engine engine(ls::EngineSettings{.headless = true, .seed = 1, .seeded = true});
        registerScenes();
        engine.buildScene(*ls::SceneRegistry::current().find(kArenaScene));
        engine.advanceFrame();

        auto* list = engine.findObjectOfType<EnableBuildings>();
        ASSERT_NE(list, nullptr);
        EXPECT_GE(list->buildings.size(), 40u);
        EXPECT_LE(list->buildings.size(), 80u);
        std::set<std::string> names;
        for (auto& b : list->buildings) {
            ASSERT_TRUE(b);
            EXPECT_FALSE(b->enabled());
            EXPECT_GE(b->requiredLevel, 17);
            EXPECT_NE(b->gameObject()->getComponent<BuidlingCheck>(), nullptr);
            names.insert(b->gameObject()->name());
        }
        EXPECT_EQ(names.size(), list->buildings.size());  // the see-through check keys them by name

        int metal = 0;
        for (auto* m : engine.findObjectsOfType<AttractorObjectScript>())
            if (m->enabled()) ++metal;
        EXPECT_GE(metal, 280);  // about 300 placed, plus the scatter
        EXPECT_EQ(engine.findObjectsOfType<AI_Script>().size(), 20u);
        ASSERT_TRUE(PlayerController::instance);
        EXPECT_TRUE(PlayerController::instance->attachParent);
        EXPECT_TRUE(PlayerController::instance->MagnetEffect);
        EXPECT_TRUE(PlayerController::instance->joystick);
        ASSERT_TRUE(GameManager::instance);
        EXPECT_TRUE(GameManager::instance->CameraPosition);
        EXPECT_TRUE(GameManager::instance->otherObjectsTransform);
        auto* gui = GamePlayGUI::instance.get();
        ASSERT_NE(gui, nullptr);
        for (auto* o : {&gui->GameOverPanel, &gui->TimeUpPanel, &gui->LevelClear, &gui->IndicatorPanel,
                        &gui->HUD, &gui->sizeUpText, &gui->playerPositionImage})
            EXPECT_TRUE(*o);
        EXPECT_EQ(gui->pointList.size(), 5u);
        EXPECT_EQ(gui->TimeUpPointList.size(), 5u);
        EXPECT_EQ(gui->pointList[0]->text().empty(), false);  // the board is filled before play starts
    }
}

// A captured magnet comes back, five seconds later, at a point of the spawn grid (multiples of
// 10 on x and z), not where its captor pulled it.
// The collision matrix drops only pairs no rule looks at; every pair a hook acts on still meets.
TEST(ArenaScene, CollisionMatrixKeepsEveryPairARuleLooksAt) {
    {
        ls::Engine engine(ls::EngineSettings{.headless = true, .seed = 1, .seeded = true});
        registerScenes();
        engine.buildScene(*ls::SceneRegistry::current().find(kArenaScene));
        engine.advanceFrame();
        auto& world = engine.system<ls::PhysicsWorld>();
        using namespace arena_layout;
        const int kDefault = 0;
        struct Pair {
            int a, b;
            bool meets;
        };
        const Pair pairs[] = {
            {kSensorLayer, kMetalLayer, true},     // an opponent spots metal
            {kSensorLayer, kMagnetLayer, true},    // ... and smaller rivals
            {kSensorLayer, kBuildingLayer, true},  // buildings turn into metal late on
            {kMagnetLayer, kMetalLayer, true},    {kPlayerLayer, kMetalLayer, true},
            {kMagnetLayer, kMagnetLayer, true},   {kMagnetLayer, kPlayerLayer, true},
            {kMagnetLayer, kBuildingLayer, true}, {kPlayerLayer, kBuildingLayer, true},
            {kMagnetLayer, kGroundLayer, true},   {kPlayerLayer, kGroundLayer, true},
            {kMagnetLayer, kDefault, true},       {kPlayerLayer, kDefault, true},  // walls, beach balls
            {kSensorLayer, kGroundLayer, false},  {kSensorLayer, kSensorLayer, false},
            {kSensorLayer, kPlayerLayer, false},  {kSensorLayer, kDefault, false},
        };
        for (const Pair& p : pairs)
            EXPECT_EQ(!world.getIgnoreLayerCollision(p.a, p.b), p.meets) << p.a << " with " << p.b;
        auto* player = engine.findWithTag("Player");
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->layer(), kPlayerLayer);
        auto* sensor = engine.find("Sensor");
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->layer(), kSensorLayer);
        EXPECT_TRUE(sensor->getComponent<ObjectFinderScript>());
    }
}

TEST(ArenaScene, CapturedMagnetsRespawnOnTheSpawnGrid) {
    int respawns = 0;
    std::vector<std::string> offGrid;
    {
        ls::Engine engine(ls::EngineSettings{.headless = true, .seed = 5, .seeded = true});
        registerScenes();
        GameOptions options;
        options.autoplay = true;  // the player hunts too, and gets caught now and then
        installMatchWatcher(engine, options);
        engine.buildScene(*ls::SceneRegistry::current().find(kArenaScene));
        ASSERT_EQ(GameManager::instance->currentMode, GameMode::timeBase);
        auto onGrid = [](ls::Vec3 p) {
            return std::abs(p.x - 10 * std::round(p.x / 10)) < 0.01f &&
                   std::abs(p.z - 10 * std::round(p.z / 10)) < 0.01f;
        };
        std::map<ls::GameObject*, bool> wasActive;
        auto watch = [&](ls::GameObject* o) {
            const bool active = o->activeInHierarchy();
            auto [it, first] = wasActive.try_emplace(o, active);
            if (!first && active && !it->second) {
                ++respawns;
                if (!onGrid(o->transform().position())) offGrid.push_back(o->name());
            }
            it->second = active;
        };
        for (int i = 0; i < 90 * 60; ++i) {
            engine.advanceFrame();
            for (auto* ai : engine.findObjectsOfType<AI_Script>(true)) watch(ai->gameObject());
            if (auto* p = PlayerController::instance.get()) watch(p->gameObject());
        }
    }
    EXPECT_GT(respawns, 5);
    EXPECT_TRUE(offGrid.empty()) << offGrid.size() << " of " << respawns << " came back off the grid, first "
                                 << (offGrid.empty() ? "" : offGrid.front());
}

}  // namespace
}  // namespace lodestone

namespace lodestone {
namespace {

TEST(ArenaScene, NoSpawnPointStartsInsideOrBehindABuilding) {
    // The camera looks straight along +z from behind the magnet: a building whose x span holds
    // the magnet's x and that lies behind it would hide a fresh start.
    constexpr float kMagnetRadius = 0.9f;
    for (const auto& lot : arena_layout::buildingLots()) {
        EXPECT_FALSE(arena_layout::coversSpawnPoint(lot, kMagnetRadius))
            << "lot at " << lot.centre.x << ", " << lot.centre.y << " size " << lot.size.x << " x "
            << lot.size.z;
        const float x0 = lot.centre.x - lot.size.x / 2, x1 = lot.centre.x + lot.size.x / 2;
        for (int a = -15; a < 15; ++a) {
            const float x = 10.0f * static_cast<float>(a);
            EXPECT_FALSE(x > x0 - kMagnetRadius && x < x1 + kMagnetRadius)
                << "a start at x " << x << " has the lot at " << lot.centre.x << ", " << lot.centre.y
                << " in the camera's way";
        }
    }
}

TEST(ArenaScene, ACoveredSpawnPointIsFound) {
    const struct {
        arena_layout::Lot lot;
        bool covers;
    } cases[] = {
        {{{5, 5}, {6, 10, 40}}, false},    // between the lines x = 0 and x = 10
        {{{10, 5}, {6, 10, 6}}, false},    // over the line x = 10, between z = 0 and z = 10
        {{{10, 10}, {2, 10, 2}}, true},    // over the point (10, 10)
        {{{5, 5}, {9.5f, 10, 40}}, true},  // reaches x = 10 with the margin
    };
    for (const auto& c : cases)
        EXPECT_EQ(arena_layout::coversSpawnPoint(c.lot, 0.5f), c.covers) << c.lot.centre.x;
}

// Through a whole seeded match the bot plays, nothing opaque stands between the camera and the
// player in any frame: every building or piece of metal that the sight line crosses is drawn
// see-through.
TEST(ArenaSight, ThePlayerIsNeverHiddenThroughAWholeMatch) {
    int hidden = 0, framesChecked = 0, seeThrough = 0;
    {
        ls::Engine engine(ls::EngineSettings{.headless = true, .seed = 11, .seeded = true});
        registerScenes();
        GameOptions options;
        options.autoplay = true;
        installMatchWatcher(engine, options);
        engine.buildScene(*ls::SceneRegistry::current().find(kArenaScene));
        auto* cam = engine.find("Main Camera");
        ASSERT_NE(cam, nullptr);
        auto* sight = cam->getComponent<CameraTransparentScript>();
        ASSERT_NE(sight, nullptr);
        std::vector<ls::Ref<ls::GameObject>> things;
        for (auto* o : engine.findGameObjectsWithTag("Building")) things.emplace_back(o);
        for (int i = 0; i < 120 * 60 && !GamePlayGUI::instance->matchEnded(); ++i) {
            engine.advanceFrame();
            if (i == 1)
                for (auto* o : engine.findGameObjectsWithTag("Metal")) things.emplace_back(o);
            auto* p = PlayerController::instance.get();
            if (!p || !p->gameObject()->activeInHierarchy()) continue;
            ++framesChecked;
            const ls::Vec3 eye = cam->transform().position(), at = p->transform().position();
            for (auto& ref : things) {
                ls::GameObject* o = ref.get();
                if (!o) continue;  // crates are gone for good once dropped
                auto* c = o->getComponent<ls::Collider>();
                auto* r = o->getComponent<ls::MeshRenderer>();
                if (!c || !r || !o->activeInHierarchy() || (!o->compareTag("Building") && !c->enabled()))
                    continue;
                const ls::Bounds b = c->bounds();
                if (!CameraTransparentScript::segmentHitsBox(eye, at, b.min(), b.max())) continue;
                if (r->activeMaterial()->transparent)
                    ++seeThrough;
                else
                    ++hidden;
            }
        }
    }
    EXPECT_GT(framesChecked, 60 * 60);
    EXPECT_GT(seeThrough, 0) << "the match should pass behind something now and then";
    EXPECT_EQ(hidden, 0) << "frames x objects hiding the player, of " << framesChecked << " frames";
}

// Tags pass between opponents as they come into view and the widths are kept per text: through a
// seeded stretch of match, every shown tag's box fits its own text.
TEST(ArenaTags, EveryShownTagIsSizedToItsOwnName) {
    int shown = 0, names = 0;
    {
        ls::Engine engine(ls::EngineSettings{.headless = true, .seed = 5, .seeded = true});
        registerScenes();
        GameOptions options;
        options.autoplay = true;
        installMatchWatcher(engine, options);
        engine.buildScene(*ls::SceneRegistry::current().find(kArenaScene));
        auto* tags = engine.findObjectOfType<NameTags>();
        ASSERT_NE(tags, nullptr);
        std::set<std::string> seen;
        for (int i = 0; i < 40 * 60; ++i) {
            engine.advanceFrame();
            for (const NameTags::Tag& tag : tags->tags) {
                ls::GameObject* box = tag.box.get();
                ls::Text* text = tag.text.get();
                if (!box || !text || !box->activeSelf()) continue;
                ++shown;
                seen.insert(text->text());
                auto* rect = box->getComponent<ls::RectTransform>();
                ASSERT_NE(rect, nullptr);
                ASSERT_EQ(rect->sizeDelta().x, text->preferredSize().x + 20)
                    << text->text() << " frame " << i;
            }
        }
        names = static_cast<int>(seen.size());
    }
    EXPECT_GT(shown, 0);
    EXPECT_GT(names, 1) << "tags should pass between several opponents";
}

}  // namespace
}  // namespace lodestone
