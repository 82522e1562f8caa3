#include "camera/camera_transparent_script.h"

#include <functional>
#include <string>
#include <vector>

#include "camera/camera_fixture.h"
#include "match/game_manager.h"
#include "match/match_fixture.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"

namespace lodestone {
namespace {

using test::CameraTest;
using SightLineTest = test::MatchFixture;

struct SeeThroughTest : CameraTest {
    ls::MaterialPtr building = ls::Material::create("Building"),
                    buildingClear = ls::Material::create("BuildingClear");
    ls::MaterialPtr metal = ls::Material::create("Metal"), metalClear = ls::Material::create("MetalClear");
    ls::MaterialPtr other = ls::Material::create("Other");
    CameraTransparentScript* ray = nullptr;

    void SetUp() override {
        CameraTest::SetUp();
        auto& cam = engine.createObject("Camera");
        ray = cam.addComponent<CameraTransparentScript>();
        ray->rayCastDistance = 100;
        ray->transparentMaterial = buildingClear;
        ray->origanlMaterial = building;
        ray->SimplePorttransparentMaterial = metalClear;
        ray->SimplePortoriganlMaterial = metal;
    }
    // A box straight ahead of a camera at x, looking along +z from y = -2 (the ray starts 2 up).
    ls::GameObject& thing(const std::string& name, const std::string& tag, float x) {
        auto& o = engine.createObject(name);
        o.setTag(tag);
        o.transform().setPosition(ls::Vec3(x, 0, 20));
        o.addComponent<ls::BoxCollider>(ls::BoxColliderDef{.size = ls::Vec3(2)});
        o.addComponent<ls::MeshRenderer>(ls::Mesh::box(), other);
        return o;
    }
    void aimAt(float x) { ray->transform().setPosition(ls::Vec3(x, -2, 0)); }
    ls::Material* worn(ls::GameObject& o) {
        return o.getComponent<ls::MeshRenderer>()->sharedMaterial().get();
    }
};

TEST_F(SeeThroughTest, BuildingsSwept_ThenRestoredOnePerFrame) {
    auto& a = thing("A", "Building", 0);
    auto& b = thing("B", "Building", 10);
    auto& c = thing("C", "Building", 20);
    for (float x : {0.0f, 10.0f, 20.0f}) {
        aimAt(x);
        frames(1);
    }
    // Each hit building stays clear while the next is hit (a building hit restores no building).
    EXPECT_EQ(worn(a), buildingClear.get());
    EXPECT_EQ(worn(c), buildingClear.get());
    aimAt(100);  // open ground
    frames(1);
    EXPECT_EQ(worn(a), building.get());
    EXPECT_EQ(worn(b), buildingClear.get());
    frames(2);
    EXPECT_EQ(worn(b), building.get());
    EXPECT_EQ(worn(c), building.get());
    EXPECT_TRUE(ray->Dic.empty());
}

TEST_F(SeeThroughTest, MetalIsListedOncePerFrameOfHit) {
    auto& can = thing("Can", "Metal", 0);
    aimAt(0);
    frames(10);
    EXPECT_EQ(ray->list_B.size(), 10u);
    EXPECT_EQ(worn(can), metalClear.get());
    aimAt(100);
    frames(1);
    EXPECT_EQ(worn(can), metal.get());
    frames(8);
    EXPECT_EQ(ray->list_B.size(), 1u);
    frames(1);
    EXPECT_TRUE(ray->list_B.empty());
}

TEST_F(SeeThroughTest, HitOnSomethingElseRestoresLikeAMiss) {
    auto& b = thing("B", "Building", 0);
    thing("Lamp", "Untagged", 10);
    aimAt(0);
    frames(1);
    aimAt(10);
    frames(1);
    EXPECT_EQ(worn(b), building.get());
}

// A game manager and the camera point it finds, which starts at (0, 5, 0).
ls::GameObject& managerAndCameraPoint(ls::Engine& engine) {
    auto& gm = engine.createObject("GameManager");
    auto& point = engine.createObject("CameraPoint");
    point.setTag("CameraPoint");
    point.transform().setPosition(ls::Vec3(0, 5, 0));
    gm.addComponent<GameManager>();
    return point;
}

TEST_F(CameraTest, BuildingCheckWithAndWithoutTheCameraPoint) {
    auto building = ls::Material::create("Building"), clear = ls::Material::create("Clear");
    auto& point = managerAndCameraPoint(engine);
    auto& block = engine.createObject("Block");
    auto& house = engine.createObject("0", &block.transform());
    house.addComponent<ls::BoxCollider>(
        ls::BoxColliderDef{.center = ls::Vec3(0, 5, 0), .size = ls::Vec3(10)});
    auto* r = house.addComponent<ls::MeshRenderer>(ls::Mesh::box(), building);
    auto* check = house.addComponent<BuidlingCheck>();
    check->orignalMaterial = building;
    check->transparentMaterial = clear;
    ls::LogCapture log;
    frames(2);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Inside Building", "Inside Building"}));
    EXPECT_EQ(r->sharedMaterial(), clear);
    point.transform().setPosition(ls::Vec3(0, 50, 0));
    frames(1);
    EXPECT_EQ(r->sharedMaterial(), building);
    EXPECT_FALSE(check->change);
    // The building's box follows a move of the block it stands in.
    point.transform().setPosition(ls::Vec3(0, 5, 0));
    frames(1);
    EXPECT_EQ(r->sharedMaterial(), clear);
    block.transform().setPosition(ls::Vec3(100, 0, 0));
    frames(1);
    EXPECT_EQ(r->sharedMaterial(), building);
    point.transform().setPosition(ls::Vec3(100, 5, 0));
    frames(1);
    EXPECT_EQ(r->sharedMaterial(), clear);

    GameManager::instance->CameraPosition.reset();
    log.clear();
    frames(3);
    EXPECT_EQ(log.lines(), (std::vector<std::string>(3, "Need To Assign Camera Point With CameraPoint Tag")));
}

// A check with a waker sleeps while it would do nothing; frame by frame it logs and switches the
// material exactly as one without, through moves of the point and of the building while asleep, a
// lost camera point and a waker that stops.
TEST(BuildingCheckWakerTest, ASleepingCheckDoesWhatAnAwakeOneDoes) {
    auto play = [](bool withWaker) {
        ls::Engine engine;
        auto building = ls::Material::create("Building"), clear = ls::Material::create("Clear");
        auto& point = managerAndCameraPoint(engine);
        auto& block = engine.createObject("Block");
        BuildingCheckWaker* waker = withWaker ? block.addComponent<BuildingCheckWaker>() : nullptr;
        std::vector<ls::MeshRenderer*> renderers;
        for (float x : {0.0f, 30.0f}) {
            auto& house = engine.createObject("House", &block.transform());
            house.transform().setLocalPosition(ls::Vec3(x, 0, 0));
            house.addComponent<ls::BoxCollider>(
                ls::BoxColliderDef{.center = ls::Vec3(0, 5, 0), .size = ls::Vec3(10)});
            renderers.push_back(house.addComponent<ls::MeshRenderer>(ls::Mesh::box(), building));
            auto* check = house.addComponent<BuidlingCheck>();
            check->orignalMaterial = building;
            check->transparentMaterial = clear;
            check->waker = waker;
        }
        const std::function<void()> steps[] = {
            [] {},
            [&] { point.transform().setPosition(ls::Vec3(0, 50, 0)); },
            [] {},
            [] {},
            [&] { point.transform().setPosition(ls::Vec3(30, 2, 0)); },  // into the other house
            [&] { point.transform().setPosition(ls::Vec3(100, 5, 0)); },
            [] {},
            [&] { block.transform().setPosition(ls::Vec3(100, 0, 0)); },  // a house moves onto it
            [&] { point.transform().setPosition(ls::Vec3(100, 50, 0)); },
            [] {},
            [&] { renderers[1]->transform().setLocalPosition(ls::Vec3(0, 45, 0)); },
            [&] { GameManager::instance->CameraPosition.reset(); },
            [] {},
            [&] { GameManager::instance->CameraPosition = &point; },
            [] {},
            [&] {
                if (waker) waker->setEnabled(false);
            },
            [&] { point.transform().setPosition(ls::Vec3(100, 5, 0)); },
            [] {},
        };
        std::vector<std::string> seen;
        ls::LogCapture log;
        for (const auto& step : steps) {
            step();
            log.clear();
            engine.advanceFrame();
            std::string frame;
            for (const auto& line : log.lines()) frame += line + "; ";
            for (auto* r : renderers) frame += r->sharedMaterial() == clear ? "clear " : "solid ";
            seen.push_back(frame);
        }
        return seen;
    };
    const auto awake = play(false), sleeping = play(true);
    ASSERT_EQ(sleeping.size(), awake.size());
    for (std::size_t i = 0; i < awake.size(); ++i) EXPECT_EQ(sleeping[i], awake[i]) << "frame " << i;
    EXPECT_EQ(awake[0], "Inside Building; clear solid ");
}

// Sleeping checks are filed by the ground cells of their boxes: a wide house is found from any
// corner, a house removed while asleep is forgotten, and one on the far side of the city still
// sees the point arrive.
TEST(BuildingCheckWakerTest, FiledChecksWakeWhereverThePointEntersTheirBoxes) {
    ls::Engine engine;
    auto building = ls::Material::create("Building"), clear = ls::Material::create("Clear");
    auto& point = managerAndCameraPoint(engine);
    point.transform().setPosition(ls::Vec3(0, 50, 0));
    auto* waker = engine.createObject("Block").addComponent<BuildingCheckWaker>();
    auto house = [&](ls::Vec3 at, ls::Vec3 size) -> ls::MeshRenderer* {
        auto& o = engine.createObject("House");
        o.transform().setPosition(at);
        o.addComponent<ls::BoxCollider>(ls::BoxColliderDef{.center = ls::Vec3(0, 5, 0), .size = size});
        auto* r = o.addComponent<ls::MeshRenderer>(ls::Mesh::box(), building);
        auto* check = o.addComponent<BuidlingCheck>();
        check->orignalMaterial = building;
        check->transparentMaterial = clear;
        check->waker = waker;
        return r;
    };
    auto* wide = house(ls::Vec3(0), ls::Vec3(70, 10, 50));
    auto* gone = house(ls::Vec3(-200, 0, 0), ls::Vec3(10));
    auto* far = house(ls::Vec3(300, 0, -300), ls::Vec3(10));
    ls::LogCapture log;
    struct Step {
        ls::Vec3 at;
        bool inside[3];  // wide, gone, far
    };
    const Step steps[] = {
        {ls::Vec3(0, 50, 0), {false, false, false}},    {ls::Vec3(34, 1, 24), {true, false, false}},
        {ls::Vec3(-34, 9, -24), {true, false, false}},  {ls::Vec3(36, 1, 24), {false, false, false}},
        {ls::Vec3(-200, 2, 0), {false, false, false}},  // removed while asleep
        {ls::Vec3(303, 4, -297), {false, false, true}}, {ls::Vec3(0, 50, 0), {false, false, false}},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        if (i == 4) engine.destroy(gone->gameObject());
        point.transform().setPosition(steps[i].at);
        log.clear();
        engine.advanceFrame();
        int insides = 0;
        for (int k = 0; k < 3; ++k) insides += steps[i].inside[k];
        EXPECT_EQ(log.lines(), std::vector<std::string>(static_cast<std::size_t>(insides), "Inside Building"))
            << "step " << i;
        EXPECT_EQ(wide->sharedMaterial() == clear, steps[i].inside[0]) << "step " << i;
        EXPECT_EQ(far->sharedMaterial() == clear, steps[i].inside[2]) << "step " << i;
    }
}

// With a target, everything between the camera and it turns see-through, not only the ray's hit.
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
        EXPECT_EQ(CameraTransparentScript::segmentHitsBox(c.a, c.b, lo, hi), c.hits)
            << c.a.x << "," << c.a.y << "," << c.a.z;
}

TEST_F(SightLineTest, ABuildingBetweenCameraAndPlayerIsSeeThroughUntilThePlayerMovesOn) {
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
    auto* sight = cam.addComponent<CameraTransparentScript>();
    sight->target = p->gameObject();
    sight->transparentMaterial = clear;
    sight->origanlMaterial = opaque;
    frames(2);
    EXPECT_EQ(r->activeMaterial(), clear);
    p->transform().setPosition(ls::Vec3(30, 2, 0));
    cam.transform().setPosition(ls::Vec3(30, 18, -16));
    frames(2);
    EXPECT_EQ(r->activeMaterial(), opaque);
}

// The sight line keeps each box until its pose changes: metal carried into the line by its parent
// must turn see-through, and back once it is carried out.
TEST_F(SightLineTest, MetalCarriedIntoTheSightLineTurnsSeeThroughAndBack) {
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
    auto* sight = cam.addComponent<CameraTransparentScript>();
    sight->target = p->gameObject();
    sight->SimplePorttransparentMaterial = clear;
    sight->SimplePortoriganlMaterial = opaque;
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

}  // namespace
}  // namespace lodestone
