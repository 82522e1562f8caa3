/*
 * Follows metal through its life: pulled by a magnet, stuck to it, dropped, and back home after a
 * delay. Further tests cover the scripts that scatter metal and switch on buildings. Entering a
 * trigger starts the pull, a collision attaches the piece and scores, and deactivation starts the
 * return. The collider mirrors these stages, being a trigger while free, solid while pulled and
 * disabled once attached, so the main test sends its contacts in that order.
 */
#include "match/attractor_object_script.h"

#include "match/match_fixture.h"

namespace lodestone {
namespace {

struct MetalTest : test::MatchFixture {};

TEST_F(MetalTest, PullStickAndReturnHomeAtScaleOne) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(2);
    auto* metal = addMetal(3, 2, ls::Vec3(5, 0.3f, 5));
    frames(1);
    EXPECT_EQ(metal->gameObject()->tag(), "Metal");
    EXPECT_TRUE(metal->coll->isTrigger());
    enterTrigger(*metal->gameObject(), *p->gameObject());
    EXPECT_TRUE(metal->IsMagnetTrigger);
    EXPECT_FALSE(metal->isAvailable);
    // Solid during the pull, so the arrival at the magnet comes as a collision.
    EXPECT_FALSE(metal->coll->isTrigger());
    const float before = glm::length(metal->transform().position() - p->transform().position());
    frames(1);
    EXPECT_LT(glm::length(metal->transform().position() - p->transform().position()), before);

    // The last argument is the contact point, and the metal is placed exactly there. It becomes a
    // child of the magnet's attach object and so travels with it.
    collide(*metal->gameObject(), *p->gameObject(), ls::Vec3(1, 2, 3));
    EXPECT_EQ(metal->transform().parent(), &p->attachParent->transform());
    EXPECT_EQ(metal->transform().position(), ls::Vec3(1, 2, 3));
    EXPECT_FALSE(metal->coll->enabled());
    EXPECT_EQ(p->totalPoints, 3);

    // Leaves the metal as a dropped piece ends up, shrunk to nothing and inactive, so the return
    // has to restore both.
    metal->transform().setLocalScale(ls::Vec3(0));
    metal->gameObject()->setActive(false);  // dropped
    // The return takes ten seconds, 600 frames. It must not have happened after 599, and two more
    // frames carry it past the limit.
    frames(599);
    EXPECT_FALSE(metal->gameObject()->activeSelf());
    frames(2);
    EXPECT_TRUE(metal->gameObject()->activeSelf());
    EXPECT_EQ(metal->transform().position(), ls::Vec3(5, 0.3f, 5));
    EXPECT_EQ(metal->transform().localScale(), ls::Vec3(1));
    // Back under the container it came from, no longer under the magnet.
    EXPECT_EQ(metal->transform().parent(), &container->transform());
    EXPECT_TRUE(metal->isAvailable);
    EXPECT_TRUE(metal->coll->isTrigger());
}

TEST_F(MetalTest, TooSmallMagnetLeavesItAloneAndALargerOpponentPullsIt) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(2);
    auto* ai = addOpponent("Ana", 3);
    // It requires level 3, so the player at 2 is refused and the opponent at 3 just qualifies.
    auto* metal = addMetal(3, 3);
    frames(1);
    enterTrigger(*metal->gameObject(), *p->gameObject());
    EXPECT_FALSE(metal->IsMagnetTrigger);
    enterTrigger(*metal->gameObject(), *ai->gameObject());
    EXPECT_TRUE(metal->IsMagnetTrigger);
    // temp holds the magnet that is pulling.
    EXPECT_EQ(metal->temp.get(), ai->gameObject());
}

TEST_F(MetalTest, AnyMagnetLeavingEndsThePull) {
    buildMatch(kStoredTimed);
    auto* p = addPlayer(0);
    auto* ai = addOpponent("Ana", 5);
    auto* metal = addMetal(3, 4);
    frames(1);
    enterTrigger(*metal->gameObject(), *ai->gameObject());
    // Leaving is not checked against level or puller: a level 0 player, too small to have pulled
    // this piece, still sets it free.
    exitTrigger(*metal->gameObject(), *p->gameObject());  // not the puller
    EXPECT_FALSE(metal->IsMagnetTrigger);
    EXPECT_TRUE(metal->isAvailable);
    EXPECT_TRUE(metal->coll->isTrigger());
    EXPECT_FALSE(metal->temp);
}

TEST_F(MetalTest, NothingComesBackWhileTheTimeScaleIsZero) {
    buildMatch(kStoredTimed);
    auto* metal = addMetal(1, 0);
    frames(1);
    metal->gameObject()->setActive(false);
    engine.setTimeScale(0);
    // Twenty seconds of frames, twice the usual delay. The return counts scaled time, which stands
    // still here.
    frames(60 * 20);
    EXPECT_FALSE(metal->gameObject()->activeSelf());
}

TEST_F(MetalTest, DropMarkerDestroysTheObject) {
    buildMatch(kStoredTimed);
    auto* metal = addMetal(1, 0);
    // With this script added, disabling the object destroys it, so it does not wait to return.
    metal->gameObject()->addComponent<OnObjectDisable>();
    // The reference turns false once the object is destroyed, where a plain pointer would dangle
    // and could not be tested.
    ls::Ref<ls::GameObject> ref = metal->gameObject();
    frames(1);
    ref->setActive(false);
    frames(1);
    EXPECT_FALSE(ref);
}

TEST_F(MetalTest, ScatterMakesOneCopyMoreThanTheMaximum) {
    struct Case {
        int max, copies;
    };
    // A maximum of 0 still makes one copy, and 3 makes four.
    for (const Case c : {Case{0, 1}, Case{3, 4}}) {
        auto& o = engine.createObject("Scatter");
        auto* om = o.addComponent<ObjectManager>();
        // Copies become children of the scatter object, which lets the test count them and walk
        // through them.
        om->isMakeChild = true;
        om->maxObjectsToSpawn = c.max;
        om->ObjectsToSpawn.push_back(ls::Prefab{"Can", [](ls::GameObject& root) {
                                                    root.addComponent<ls::BoxCollider>();
                                                    root.addComponent<AttractorObjectScript>(1, 0);
                                                }});
        frames(1);
        EXPECT_EQ(o.transform().childCount(), static_cast<std::size_t>(c.copies));
        for (auto* child : o.transform().children()) {
            const ls::Vec3 pos = child->position();
            EXPECT_EQ(pos.y, 0.3f);
            // Places lie on a grid of 8 from -64 to 56, so the highest is one step short of
            // mirroring the lowest.
            EXPECT_GE(pos.x, -64);
            EXPECT_LE(pos.x, 56);
            EXPECT_EQ(std::fmod(pos.x, 8.0f), 0.0f);
            // A copy records its home position when it starts, so a frame passes before the two
            // are compared.
            frames(1);
            EXPECT_EQ(child->gameObject()->getComponent<AttractorObjectScript>()->DefaultPosition, pos);
        }
    }
}

TEST_F(MetalTest, BuildingListNamesItsBuildingsByIndex) {
    auto& city = engine.createObject("City");
    // Inactive while the list is filled, because the buildings are named when the city is
    // activated.
    city.setActive(false);
    auto* list = city.addComponent<EnableBuildings>();
    for (int i = 0; i < 3; ++i) {
        auto* b = addMetal(50, 17);
        // Disabled buildings do not act as metal yet. EnableAttraction switches them on, and after
        // one frame the tag "Metal" shows that their start code has run.
        b->setEnabled(false);
        list->buildings.emplace_back(b);
    }
    city.setActive(true);
    EXPECT_EQ(list->buildings[2]->name(), "2");
    list->EnableAttraction();
    frames(1);
    EXPECT_EQ(list->buildings[0]->gameObject()->tag(), "Metal");
}

}  // namespace
}  // namespace lodestone
