/*
 * Runs the camera scripts in a small engine scene and checks what they leave behind after a set
 * number of frames. One script places the camera from a target and an offset, another casts a ray
 * ahead and swaps the materials of what it hits, and a third changes a building's material while
 * the camera point is inside its box. A test moves something, advances frames and then looks, so
 * the frame counts are part of what is checked.
 */
#include <gtest/gtest.h>

#include "camera/camera_script.h"
#include "camera/camera_transparent_script.h"
#include "match/game_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/store/preference_store.h"

namespace lodestone {
namespace {

// Each test gets its own engine, built and torn down with the fixture, so scene objects do not
// carry over.
struct CameraTest : testing::Test {
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.advanceFrame();
    }
    ls::Engine engine;
};

TEST_F(CameraTest, FollowsThePlayerAndBacksOffPerSizeLevel) {
    auto& player = engine.createObject("Player");
    player.transform().setPosition(ls::Vec3(10, 1, 20));
    auto& carrier = engine.createObject("CameraOffset");
    carrier.transform().setPosition(ls::Vec3(3, 7.5f, -6));
    auto& cam = engine.createObject("Camera");
    auto* script = cam.addComponent<CameraScript>();
    script->simpleObject = &carrier;
    script->target = &player;
    frames(1);
    EXPECT_EQ(cam.transform().position(), ls::Vec3(13, 8.5f, 14));
    EventManager::OnPlayerSizedIncrease();
    frames(60);  // halfway
    // Sent mid-move, when y has gained about 1: the new goal is 8.5 + 2 = 10.5, not 7.5 + 4 =
    // 11.5.
    EventManager::OnPlayerSizedIncrease();
    frames(150);
    const ls::Vec3 off = carrier.transform().position();
    EXPECT_EQ(off.x, 0);  // the goal's x is always 0
    EXPECT_LT(off.y - 7.5f, 4.0f);
    EXPECT_GT(off.z + 6.0f, -4.0f);
    EXPECT_NEAR(off.y, 7.5f + 1 + 2, 0.05f);  // the second goal starts from the halfway offset
    EXPECT_EQ(cam.transform().position(), player.transform().position() + off);
}

TEST_F(CameraTest, InactiveCameraIgnoresSizeLevels) {
    auto& carrier = engine.createObject("CameraOffset");
    carrier.transform().setPosition(ls::Vec3(0, 7.5f, -6));
    auto& cam = engine.createObject("Camera");
    auto* script = cam.addComponent<CameraScript>();
    script->simpleObject = &carrier;
    cam.setActive(false);
    EventManager::OnPlayerSizedIncrease();
    frames(150);
    EXPECT_EQ(carrier.transform().position(), ls::Vec3(0, 7.5f, -6));
    EXPECT_EQ(script->newTarget, ls::Vec3(0));
}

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
        // With side 2 the box covers x - 1 to x + 1 and starts at z = 19, well within the ray's
        // 100, so boxes 10 apart are hit one at a time.
        o.addComponent<ls::BoxCollider>(ls::BoxColliderDef{.size = ls::Vec3(2)});
        // Starts in a material that is neither solid nor clear, so a later match with building or
        // metal shows that the restore assigns the script's own material, not the one worn before
        // the hit.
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
    // One frame without a hit restores one building, the first one hit; b and c need a frame each,
    // hence the two frames below.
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
    // The same can is added again in each of the 10 frames it is hit. Misses remove one entry a
    // frame: 10 becomes 9 after the first, 1 after eight more, then 0, though the material is
    // already back after the first.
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

TEST_F(CameraTest, BuildingCheckWithAndWithoutTheCameraPoint) {
    auto building = ls::Material::create("Building"), clear = ls::Material::create("Clear");
    auto& gm = engine.createObject("GameManager");
    auto& point = engine.createObject("CameraPoint");
    point.setTag("CameraPoint");
    point.transform().setPosition(ls::Vec3(0, 5, 0));
    gm.addComponent<GameManager>();
    auto& block = engine.createObject("Block");
    auto& house = engine.createObject("0", &block.transform());
    // Covers x -5 to 5 and y 0 to 10, so the point at y = 5 is inside and at y = 50 outside. After
    // the block moves by 100 the box spans x 95 to 105.
    house.addComponent<ls::BoxCollider>(
        ls::BoxColliderDef{.center = ls::Vec3(0, 5, 0), .size = ls::Vec3(10)});
    auto* r = house.addComponent<ls::MeshRenderer>(ls::Mesh::box(), building);
    auto* check = house.addComponent<BuidlingCheck>();
    check->orignalMaterial = building;
    check->transparentMaterial = clear;
    ls::LogCapture log;
    frames(2);
    // The line is logged in each frame spent inside, not just on entry, so two frames give two.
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

    // Takes the point away from the manager while the check keeps running: it must log its message
    // once a frame.
    GameManager::instance->CameraPosition.reset();
    log.clear();
    frames(3);
    EXPECT_EQ(log.lines(), (std::vector<std::string>(3, "Need To Assign Camera Point With CameraPoint Tag")));
}

}  // namespace
}  // namespace lodestone
