/*
 * Each arena prop is placed alone or in a small match, stepped for a few frames and compared with
 * the angle, texture or panel size it should reach. Most act on the passing of frames; the respawn
 * volume acts on a contact instead. Component fields are filled in before the frame that is to use
 * them.
 */
#include "match/arena_props.h"

#include "frontend/loading_script.h"
#include "match/match_fixture.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/rect_transform.h"

namespace lodestone {
namespace {

struct PropsTest : test::MatchFixture {};

TEST_F(PropsTest, RotateTurns100DegreesPerSecondAboutTheVertical) {
    auto& sign = engine.createObject("Sign");
    sign.transform().setEulerAngles(ls::Vec3(0, 45, 0));
    sign.addComponent<Rotate>();
    frames(60);  // one second: start records the angles, then every tick turns
    const ls::Vec3 e = sign.transform().eulerAngles();
    // The starting 45 degrees plus 100 for the one second.
    EXPECT_NEAR(e.y, 145, 0.05f);
    EXPECT_NEAR(e.x, 0, 1e-3f);
}

TEST_F(PropsTest, RotateSetsExactlyTheEulerAnglesItKeepsAsTheTiltChanges) {
    auto& sign = engine.createObject("Sign");
    sign.transform().setEulerAngles(ls::Vec3(12.5f, 30, -7));
    auto* r = sign.addComponent<Rotate>();
    for (int i = 0; i < 8; ++i) {
        if (i == 4) r->angle.x = 40;  // a new tilt is taken up at once
        if (i == 6) r->angle.z = 3;
        frames(1);
        // Exact equality, not a tolerance: the rotation has to be built afresh from the kept
        // angles on every tick, as adding small turns to the old rotation would drift off by
        // rounding.
        EXPECT_TRUE(sign.transform().rotation() == glm::normalize(ls::eulerDegrees(r->angle)))
            << "frame " << i;
    }
}

TEST_F(PropsTest, WheelMoverTurnsAFixedAnglePerFrameAboutEachChosenAxis) {
    auto& wheel = engine.createObject("Wheel");
    auto* m = wheel.addComponent<WheelMover>();
    m->X = true;
    m->Z = true;
    frames(1);
    // Rotations don't commute, so the order counts: the X turn stands on the left and the Z turn
    // on the right, as when each is applied in the wheel's own axes.
    const ls::Quat expected = ls::eulerDegrees(ls::Vec3(10, 0, 0)) * ls::eulerDegrees(ls::Vec3(0, 0, 10));
    EXPECT_NEAR(glm::dot(wheel.transform().localRotation(), expected), 1.0f, 1e-5f);
    m->X = false;
    m->Z = false;
    m->Y = true;
    m->direction = -1;
    // Back to no rotation, so that only the Y turns count: 3 frames of 10 degrees times -1 make
    // -30, which reads as 330.
    wheel.transform().setLocalRotation(ls::Quat(1, 0, 0, 0));
    frames(3);  // the angle is per frame, whatever the frame time
    EXPECT_NEAR(wheel.transform().eulerAngles().y, 330, 1e-3f);
}

// With visuals off, turning is skipped unless a collider on the object or below it would move
// along. The sign carries its collider itself and the wheel has one on a child, which covers both
// places.
TEST(PropsHeadless, SceneryTurnsWithoutAWindowOnlyWhereItCanTouchSomething) {
    ls::Engine e{ls::EngineSettings{.headless = true, .seeded = true, .visuals = false}};
    for (bool touches : {false, true}) {
        auto& sign = e.createObject("Sign");
        sign.addComponent<Rotate>();
        auto& wheel = e.createObject("Wheel");
        wheel.addComponent<WheelMover>()->Y = true;
        if (touches) {
            auto& rim = e.createObject("Rim", &wheel.transform());
            rim.addComponent<ls::SphereCollider>(ls::SphereColliderDef{.isTrigger = true});
            sign.addComponent<ls::BoxCollider>(ls::BoxColliderDef{});
        }
        for (int i = 0; i < 3; ++i) e.advanceFrame();
        EXPECT_EQ(sign.transform().rotation() != ls::Quat(1, 0, 0, 0), touches)
            << "sign, touches " << touches;
        EXPECT_EQ(wheel.transform().rotation() != ls::Quat(1, 0, 0, 0), touches)
            << "wheel, touches " << touches;
    }
}

TEST_F(PropsTest, RespawnVolumeMovesItselfForMagnetsAndIgnoresMetal) {
    buildMatch(kStoredTimed);
    auto& ball = engine.createObject("BeachBall");
    ball.transform().setPosition(ls::Vec3(3, 0.6f, 7));
    ball.addComponent<ls::SphereCollider>(ls::SphereColliderDef{.isTrigger = true});
    ball.addComponent<RespawnOnTrigger>();
    auto* metal = addMetal(1, 0);
    auto* ai = addOpponent("Ana", 0);
    frames(1);
    // Capturing starts after the setup frame, so the log holds only what the two contacts cause:
    // nothing for the metal, one line for the opponent.
    ls::LogCapture log;
    enterTrigger(ball, *metal->gameObject());
    EXPECT_EQ(ball.transform().position(), ls::Vec3(3, 0.6f, 7));
    EXPECT_TRUE(log.lines().empty());
    const ls::Vec3 aiAt = ai->transform().position();
    enterTrigger(ball, *ai->gameObject());
    const ls::Vec3 p = ball.transform().position();
    EXPECT_EQ(p.y, 0.6f);
    EXPECT_EQ(std::fmod(p.x, 10.0f), 0.0f);
    EXPECT_EQ(std::fmod(p.z, 10.0f), 0.0f);
    EXPECT_EQ(ai->transform().position(), aiAt);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Out Of Bound: Reset Position"}));
}

TEST_F(PropsTest, RandomTextureGivesEachPropItsOwnCopy) {
    auto shared = ls::Material::create("Awning", ls::Color::white(), ls::Texture::solid(ls::Color::black()));
    std::vector<ls::TexturePtr> cloths;
    for (int i = 0; i < 8; ++i) cloths.push_back(ls::Texture::solid(ls::Color(i / 8.0f, 0, 0)));
    std::set<ls::Texture*> seen;
    // Twelve draws from 8 textures: the check is only that more than one turns up, as the draw is
    // random.
    for (int i = 0; i < 12; ++i) {
        auto& stall = engine.createObject("Stall");
        stall.addComponent<ls::MeshRenderer>(ls::Mesh::box(), shared);
        stall.addComponent<RandomTexture>()->textures = cloths;
        frames(1);
        seen.insert(stall.getComponent<ls::MeshRenderer>()->activeMaterial()->mainTexture.get());
    }
    EXPECT_GT(seen.size(), 1u);
    EXPECT_EQ(shared->mainTexture->pixel(0, 0), ls::Color::black());  // the shared one is untouched
    auto& bare = engine.createObject("Bare");
    bare.addComponent<ls::MeshRenderer>(ls::Mesh::box(), shared);
    // No textures are given, so the material keeps the shared one.
    bare.addComponent<RandomTexture>();
    frames(1);
    EXPECT_EQ(bare.getComponent<ls::MeshRenderer>()->activeMaterial()->mainTexture, shared->mainTexture);
}

TEST_F(PropsTest, HudPanelIsSizedByMode) {
    for (auto [mode, size] :
         {std::pair{kStoredTimed, ls::Vec2(310, 250)}, std::pair{kStoredSurvival, ls::Vec2(310, 175)}}) {
        // The mode is stored before the GameManager is created, and the panel gets its transform
        // before its first frame, as the size is settled in that frame.
        ls::PreferenceStore::current().setInt("GameMode", mode);
        engine.createObject("GM").addComponent<GameManager>();
        auto& panel = engine.createObject("Board");
        auto* rt = panel.addComponent<ls::RectTransform>();
        panel.addComponent<HUDScript>()->panelTransform = rt;
        frames(1);
        EXPECT_EQ(rt->sizeDelta(), size) << mode;
    }
}

}  // namespace
}  // namespace lodestone
