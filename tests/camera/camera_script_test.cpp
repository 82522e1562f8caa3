/*
 * Drives the follow camera through engine frames: the camera's position is the target's position
 * plus the offset held by a carrier object, and each size-up event starts a gradual move of that
 * carrier to a farther offset. The tests place the objects, send the static events between frames
 * and compare positions.
 */
#include "camera/camera_script.h"

#include "camera/camera_fixture.h"

namespace lodestone {
namespace {

using test::CameraTest;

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
    EventManager::OnPlayerSizedIncrease();
    frames(150);
    const ls::Vec3 off = carrier.transform().position();
    EXPECT_EQ(off.x, 0);  // the goal's x is always 0
    // Two full steps would add 4 to y; here the first stops near 1 and the second adds 2, so y
    // ends near 7.5 + 3 = 10.5.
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

}  // namespace
}  // namespace lodestone
