// What the arena shows a player beyond the rules: pickup rings, the sight line, the pause panel and
// the notices.
#include "scenes/arena_feedback.h"

#include <set>
#include <string>

#include "camera/camera_transparent_script.h"
#include "match/match_fixture.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "scenes/autoplay.h"
#include "scenes/scenes.h"

namespace lodestone {
namespace {

struct FeedbackTest : test::MatchFixture {
    ls::MeshRenderer* ringOn(AttractorObjectScript* metal) {
        if (!PickupGlows::instance) engine.createObject("Glows").addComponent<PickupGlows>();
        auto& ring = engine.createObject("Ring", &metal->transform());
        auto* r = ring.addComponent<ls::MeshRenderer>(ls::Mesh::torus(), ls::Material::create("Ring"));
        auto* glow = metal->gameObject()->addComponent<PickupGlow>();
        glow->metal = metal;
        glow->ring = r;
        return r;
    }
    void press(ls::Key key) {
        ls::Input::beginFrame();
        ls::Input::injectKey(key, true);
        frames(1);
        ls::Input::injectKey(key, false);
        ls::Input::beginFrame();
    }
};

TEST_F(FeedbackTest, TheRingMarksMetalOnlyWhileThePlayerCanTakeIt) {
    buildMatch(0);
    auto* p = addPlayer(0);
    auto* metal = addMetal(5, 2, ls::Vec3(20, 0, 20));
    ls::MeshRenderer* ring = ringOn(metal);
    frames(2);
    EXPECT_FALSE(ring->visible) << "level 0 cannot take a level-2 object";
    p->level = 2;
    frames(1);
    EXPECT_TRUE(ring->visible) << "the mark follows the level as it grows";
    metal->isAvailable = false;  // being pulled
    frames(1);
    EXPECT_FALSE(ring->visible);
    metal->isAvailable = true;
    metal->coll->setEnabled(false);  // stuck on a magnet
    frames(1);
    EXPECT_FALSE(ring->visible);
}

// One pass decides every ring, so each ring must follow its own metal as pieces come, go, are
// destroyed out of the middle of the list and come back.
TEST_F(FeedbackTest, ALevelUpLightsTheRingsItOpensAndEveryRingFollowsItsOwnMetal) {
    buildMatch(0);
    auto* p = addPlayer(0);
    std::vector<AttractorObjectScript*> metal;
    std::vector<ls::MeshRenderer*> rings;
    for (int required : {0, 1, 1, 2}) {
        metal.push_back(addMetal(5, required));
        rings.push_back(ringOn(metal.back()));
    }
    auto shown = [&] {
        std::vector<bool> out;
        for (auto* r : rings) out.push_back(r && r->visible);
        return out;
    };
    frames(1);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
    p->UpdatePoints(30);  // one level up
    ASSERT_EQ(p->level, 1);
    frames(1);
    EXPECT_EQ(shown(), (std::vector<bool>{true, true, true, false}));

    engine.destroy(metal[0]->gameObject());  // the first of the list goes for good
    rings[0] = nullptr;
    metal[2]->gameObject()->setActive(false);
    frames(1);
    metal[1]->isAvailable = false;
    p->level = 2;
    frames(1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, true})) << "inactive metal keeps its last ring";
    metal[2]->gameObject()->setActive(true);
    metal[2]->coll->setEnabled(false);
    auto* late = addMetal(5, 2);  // metal that arrives during the match
    rings.push_back(ringOn(late));
    frames(1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true, true}));
}

// A ring is written only when its answer changes, so a ring put in place of another must still be
// decided on the next frame, whatever it showed before.
TEST_F(FeedbackTest, ARingPutInPlaceOfAnotherIsDecidedAtOnce) {
    buildMatch(0);
    addPlayer(0);
    auto* metal = addMetal(5, 2);
    ls::MeshRenderer* first = ringOn(metal);
    frames(1);
    ASSERT_FALSE(first->visible);
    auto* glow = metal->getComponent<PickupGlow>();
    auto& other = engine.createObject("Ring2", &metal->transform());
    auto* second = other.addComponent<ls::MeshRenderer>(ls::Mesh::torus(), ls::Material::create("Ring"));
    second->visible = true;
    glow->ring = second;
    frames(1);
    EXPECT_FALSE(second->visible) << "a level-0 player cannot take it";
}

// A kept component answers as a search would: the first of its kind, found again once it is gone,
// and each object's own.
TEST_F(FeedbackTest, AKeptComponentIsTheOneASearchWouldFind) {
    auto& a = engine.createObject("A");
    auto& b = engine.createObject("B");
    KeptComponent<ls::RectTransform> kept;
    EXPECT_EQ(kept.on(&a), nullptr);
    auto* first = a.addComponent<ls::RectTransform>();
    EXPECT_EQ(kept.on(&a), first) << "found once it is there";
    a.addComponent<ls::RectTransform>();
    EXPECT_EQ(kept.on(&a), first) << "a later one comes after it";
    auto* other = b.addComponent<ls::RectTransform>();
    EXPECT_EQ(kept.on(&b), other);
    engine.destroy(first);
    frames(1);
    EXPECT_EQ(kept.on(&a), a.getComponent<ls::RectTransform>()) << "the next one once the first has gone";
    EXPECT_NE(kept.on(&a), nullptr);
    EXPECT_EQ(kept.on(nullptr), nullptr);
}

TEST(SightLineGeometry, SegmentAgainstBox) {
    const ls::Vec3 lo(-1, 0, -1), hi(1, 10, 1);
    struct Case {
        ls::Vec3 a, b;
        bool hits;
    } cases[] = {
        {{-5, 5, 0}, {5, 5, 0}, true},     // straight through
        {{-5, 5, 3}, {5, 5, 3}, false},    // beside it
        {{0, 20, -8}, {0, 2, -2}, false},  // stops short
        {{0, 5, 0}, {0, 30, 30}, true},    // starts inside
        {{0, 12, 0}, {0, 15, 0}, false},   // above, along the axis
        {{0, 15, 0}, {0, -1, 0}, true},    // down through the roof
    };
    for (const Case& c : cases)
        EXPECT_EQ(SightLine::segmentHitsBox(c.a, c.b, lo, hi), c.hits)
            << c.a.x << "," << c.a.y << "," << c.a.z;
}

TEST_F(FeedbackTest, ABuildingBetweenCameraAndPlayerIsSeeThroughUntilThePlayerMovesOn) {
    buildMatch(0);
    auto* p = addPlayer(0);
    frames(1);
    p->transform().setPosition(ls::Vec3(0, 2, 0));
    auto opaque = ls::Material::create("Building"), clear = ls::Material::create("Clear");
    auto& building = engine.createObject("Tower");
    building.setTag("Building");
    building.transform().setPosition(ls::Vec3(0, 0, -8));
    building.addComponent<ls::BoxCollider>(
        ls::BoxColliderDef{.center = ls::Vec3(0, 10, 0), .size = ls::Vec3(6, 20, 6)});
    auto* r = building.addComponent<ls::MeshRenderer>(ls::Mesh::box(), opaque);
    auto& cam = engine.createObject("Camera");
    cam.transform().setPosition(ls::Vec3(0, 18, -16));
    auto* sight = cam.addComponent<SightLine>();
    sight->target = p->gameObject();
    sight->buildingSeeThrough = clear;
    sight->buildingOriginal = opaque;
    frames(2);
    EXPECT_EQ(r->activeMaterial(), clear);
    p->transform().setPosition(ls::Vec3(30, 2, 0));
    cam.transform().setPosition(ls::Vec3(30, 18, -16));
    frames(2);
    EXPECT_EQ(r->activeMaterial(), opaque);
}

// The sight line keeps each box until its pose changes: metal carried into the line by its parent
// must turn see-through, and back once it is carried out.
TEST_F(FeedbackTest, MetalCarriedIntoTheSightLineTurnsSeeThroughAndBack) {
    buildMatch(0);
    auto* p = addPlayer(0);
    frames(1);
    p->transform().setPosition(ls::Vec3(0, 2, 0));
    auto opaque = ls::Material::create("Metal"), clear = ls::Material::create("Clear");
    auto& carrier = engine.createObject("Carrier");
    carrier.transform().setPosition(ls::Vec3(60, 0, 60));
    auto& can = engine.createObject("Can", &carrier.transform());
    can.setTag("Metal");
    auto* box = can.addComponent<ls::BoxCollider>(ls::BoxColliderDef{.size = ls::Vec3(1)});
    auto* r = can.addComponent<ls::MeshRenderer>(ls::Mesh::box(), opaque);
    auto& cam = engine.createObject("Camera");
    cam.transform().setPosition(ls::Vec3(0, 18, -16));
    auto* sight = cam.addComponent<SightLine>();
    sight->target = p->gameObject();
    sight->metalSeeThrough = clear;
    sight->metalOriginal = opaque;
    frames(2);
    EXPECT_EQ(r->activeMaterial(), opaque);
    carrier.transform().setPosition(ls::Vec3(0, 10, -8));  // halfway along the line
    frames(1);
    EXPECT_EQ(r->activeMaterial(), clear);
    carrier.transform().setPosition(ls::Vec3(1.8f, 10, -8));  // beside it, but the box still reaches
    frames(1);
    EXPECT_EQ(r->activeMaterial(), clear);
    box->setSize(ls::Vec3(0.5f));  // a smaller box no longer does
    frames(1);
    EXPECT_EQ(r->activeMaterial(), opaque);
    carrier.transform().setLocalScale(ls::Vec3(8));  // nor a bigger object
    frames(1);
    EXPECT_EQ(r->activeMaterial(), clear);
    box->setEnabled(false);  // stuck on a magnet: never in the way
    frames(1);
    EXPECT_EQ(r->activeMaterial(), opaque);
    box->setEnabled(true);
    carrier.transform().setPosition(ls::Vec3(80, 10, 80));  // dropped far off
    frames(1);
    box->setEnabled(false);  // picked up again and carried onto the line
    carrier.transform().setPosition(ls::Vec3(-1, 10, -8));
    frames(1);
    EXPECT_EQ(r->activeMaterial(), opaque);
    box->setEnabled(true);  // and dropped there
    frames(1);
    EXPECT_EQ(r->activeMaterial(), clear);
    sight->setEnabled(false);  // while off it takes in no moves, and starts afresh when back
    carrier.transform().setPosition(ls::Vec3(80, 10, 80));
    frames(1);
    sight->setEnabled(true);
    frames(1);
    EXPECT_EQ(r->activeMaterial(), opaque);
}

TEST_F(FeedbackTest, PauseStopsTimeAndResumes) {
    buildMatch(0);
    addPlayer(0);
    auto& holder = engine.createObject("Pause");
    auto* pause = holder.addComponent<PauseMenu>();
    auto& panel = engine.createObject("PausePanel");
    panel.setActive(false);
    pause->panel = &panel;
    frames(2);
    const double before = engine.time();
    press(ls::Key::Escape);
    EXPECT_TRUE(pause->isOpen());
    EXPECT_TRUE(panel.activeSelf());
    frames(30);
    EXPECT_NEAR(engine.time(), before + 1.0 / 60, 1e-6) << "time stands still while the panel is open";
    press(ls::Key::Escape);
    EXPECT_FALSE(pause->isOpen());
    EXPECT_FALSE(panel.activeSelf());
    frames(1);
    EXPECT_GT(engine.time(), before + 1.5 / 60);

    engine.setPaused(true);  // the window lost focus
    frames(1);
    engine.setPaused(false);
    frames(1);
    EXPECT_TRUE(pause->isOpen()) << "focus loss shows the same panel, and it stays until resumed";
}

TEST_F(FeedbackTest, PauseIsShutOnceTheMatchHasEnded) {
    buildMatch(0);
    addPlayer(0);
    auto* pause = engine.createObject("Pause").addComponent<PauseMenu>();
    frames(1);
    gui->NotifyMatchEnded(MatchOutcome::TimeUp, 20);
    engine.setTimeScale(0);
    press(ls::Key::Escape);
    EXPECT_FALSE(pause->isOpen());
    EXPECT_EQ(engine.timeScale(), 0) << "opening nothing, it cannot restart an ended match's time";
}

TEST_F(FeedbackTest, CaughtInTimedModeNamesTheCatcherAndCountsDown) {
    buildMatch(0);
    auto* p = addPlayer(0);
    auto* ai = addOpponent("Nora", 3);
    auto* notices = engine.createObject("Notices").addComponent<MatchNotices>();
    auto& panel = engine.createObject("CaughtPanel");
    notices->caughtPanel = &panel;
    notices->caughtText = label("Caught", &panel.transform());
    frames(2);
    ai->transform().setPosition(p->transform().position() + ls::Vec3(1, 0, 0));
    p->gameObject()->setActive(false);
    frames(1);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_EQ(notices->caughtText->text(), "Caught by Nora\nBack in 5 s at a new spot");
    frames(150);
    EXPECT_EQ(notices->caughtText->text(), "Caught by Nora\nBack in 3 s at a new spot");
    frames(160);  // respawned after 5 s
    EXPECT_TRUE(p->gameObject()->activeSelf());
    EXPECT_FALSE(panel.activeSelf());
}

TEST_F(FeedbackTest, SurvivalGameOverShowsPointsPlaceAndNoRankPoints) {
    buildMatch(1);
    auto* p = addPlayer(0);
    auto* big = addOpponent("Omar", 5);
    addOpponent("Ines", 0);
    auto* notices = engine.createObject("Notices").addComponent<MatchNotices>();
    notices->gameOverSummary = label("Summary");
    frames(2);
    p->UpdatePoints(7);
    big->UpdatePoints(40);
    frames(1);
    p->gameObject()->setActive(false);
    frames(1);
    EXPECT_EQ(notices->gameOverSummary->text(), "7 pts,  2nd of 3\nNo rank points");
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
        auto* sight = cam->getComponent<SightLine>();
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
                if (!SightLine::segmentHitsBox(eye, at, b.min(), b.max())) continue;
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
