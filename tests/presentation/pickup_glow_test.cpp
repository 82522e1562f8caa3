#include "presentation/pickup_glow.h"

#include <vector>

#include "match/match_fixture.h"
#include "platform/render/mesh_renderer.h"

namespace lodestone {
namespace {

struct PickupGlowTest : test::MatchFixture {
    ls::MeshRenderer* ringOn(AttractorObjectScript* metal) {
        if (!PickupGlows::instance) engine.createObject("Glows").addComponent<PickupGlows>();
        auto& ring = engine.createObject("Ring", &metal->transform());
        auto* r = ring.addComponent<ls::MeshRenderer>(ls::Mesh::torus(), ls::Material::create("Ring"));
        auto* glow = metal->gameObject()->addComponent<PickupGlow>();
        glow->metal = metal;
        glow->ring = r;
        return r;
    }
};

TEST_F(PickupGlowTest, TheRingMarksMetalOnlyWhileThePlayerCanTakeIt) {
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
TEST_F(PickupGlowTest, ALevelUpLightsTheRingsItOpensAndEveryRingFollowsItsOwnMetal) {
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
TEST_F(PickupGlowTest, ARingPutInPlaceOfAnotherIsDecidedAtOnce) {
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

}  // namespace
}  // namespace lodestone
