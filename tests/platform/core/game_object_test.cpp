// Transforms keep their world pose between reads: every change above a transform must reach it.
#include "platform/core/game_object.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"

namespace ls {
namespace {

// The world pose worked out from the local values up the chain, as no cache would.
struct Pose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};
Pose walk(const Transform& t) {
    if (!t.parent()) return {t.localPosition(), t.localRotation(), t.localScale()};
    const Pose up = walk(*t.parent());
    return {t.parent()->transformPoint(t.localPosition()), up.rotation * t.localRotation(),
            up.scale * t.localScale()};
}

void expectPose(const Transform& t, const char* what) {
    const Pose p = walk(t);
    // Bit for bit: a seeded match must not move by a rounding.
    EXPECT_EQ(t.position(), p.position) << what;
    EXPECT_EQ(t.rotation(), p.rotation) << what;
    EXPECT_EQ(t.lossyScale(), p.scale) << what;
}

TEST(TransformWorldPose, AChangeAnywhereUpTheChainReachesTheLeaf) {
    Engine engine;
    auto& root = engine.createObject("Root");
    auto& mid = engine.createObject("Mid", &root.transform());
    auto& leaf = engine.createObject("Leaf", &mid.transform());
    auto& other = engine.createObject("Other");
    root.transform().setPosition(Vec3(1, 2, 3));
    mid.transform().setLocalPosition(Vec3(0, 1, 4));
    mid.transform().setLocalRotation(eulerDegrees(Vec3(0, 30, 0)));
    leaf.transform().setLocalPosition(Vec3(2, 0, 0));
    other.transform().setPosition(Vec3(-7, 0, 5));
    other.transform().setLocalScale(Vec3(3));

    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"root moved", [&] { root.transform().setLocalPosition(Vec3(5, 0, -2)); }},
        {"root turned", [&] { root.transform().setLocalRotation(eulerDegrees(Vec3(10, 45, 0))); }},
        {"root scaled", [&] { root.transform().setLocalScale(Vec3(2, 1, 0.5f)); }},
        {"middle placed in world", [&] { mid.transform().setPosition(Vec3(9, 9, 9)); }},
        {"middle turned in world", [&] { mid.transform().setRotation(eulerDegrees(Vec3(0, -60, 0))); }},
        {"leaf moved itself", [&] { leaf.transform().translate(Vec3(0, 0, 1)); }},
        {"middle moved under another parent", [&] { mid.transform().setParent(&other.transform()); }},
        {"new parent moved", [&] { other.transform().setLocalPosition(Vec3(0, 3, 0)); }},
        {"new parent turned", [&] { other.transform().rotate(Vec3(0, 90, 0)); }},
        {"middle to the top, local pose kept", [&] { mid.transform().setParent(nullptr, false); }},
        {"middle back under root, local pose kept",
         [&] { mid.transform().setParent(&root.transform(), false); }},
        {"root moved again", [&] { root.transform().setPosition(Vec3(-1, -1, -1)); }},
    };
    for (const Case& c : cases) {
        // Read first, so every case starts from a kept pose.
        expectPose(leaf.transform(), "before");
        const std::uint64_t seen = leaf.transform().worldVersion();
        c.change();
        EXPECT_NE(leaf.transform().worldVersion(), seen) << c.what;
        expectPose(leaf.transform(), c.what);
        expectPose(mid.transform(), c.what);
    }
}

TEST(TransformWorldPose, TheWorldVersionStaysWhileNothingAboveChanges) {
    Engine engine;
    auto& root = engine.createObject("Root");
    auto& leaf = engine.createObject("Leaf", &root.transform());
    auto& sibling = engine.createObject("Sibling", &root.transform());
    auto& stranger = engine.createObject("Stranger");
    leaf.transform().setLocalPosition(Vec3(1, 0, 0));
    const std::uint64_t seen = leaf.transform().worldVersion();
    sibling.transform().setLocalPosition(Vec3(0, 5, 0));
    stranger.transform().setLocalScale(Vec3(4));
    EXPECT_EQ(leaf.transform().worldVersion(), seen);
    // Two changes between reads are one new version; the pose is still the latest.
    root.transform().setLocalPosition(Vec3(0, 1, 0));
    root.transform().setLocalPosition(Vec3(0, 2, 0));
    EXPECT_NE(leaf.transform().worldVersion(), seen);
    EXPECT_EQ(leaf.transform().position(), Vec3(1, 2, 0));
}

// A keeper that only asks for the version (the pose is never read) is told of every later move,
// however far up it starts, and once per ask.
TEST(TransformWorldPose, AskingTheVersionOfAStalePoseHearsTheNextMoveFromAnyAncestor) {
    Engine engine;
    auto& root = engine.createObject("Root");
    auto& mid = engine.createObject("Mid", &root.transform());
    auto& leaf = engine.createObject("Leaf", &mid.transform());
    leaf.transform().setLocalPosition(Vec3(1, 0, 0));
    std::vector<std::uint32_t> told;
    leaf.transform().setWatch(&told, 7);
    std::uint64_t seen = leaf.transform().worldVersion();
    struct Step {
        const char* what;
        std::function<void()> change;
        std::size_t toldAfter;
    } steps[] = {
        {"root moved", [&] { root.transform().setLocalPosition(Vec3(0, 1, 0)); }, 1},
        {"root moved again", [&] { root.transform().setLocalPosition(Vec3(0, 2, 0)); }, 2},
        {"mid turned before an ask", [&] { mid.transform().setLocalRotation(eulerDegrees(Vec3(0, 90, 0))); },
         2},
        {"root moved", [&] { root.transform().setLocalPosition(Vec3(0, 3, 0)); }, 3},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change();
        EXPECT_EQ(told.size(), steps[i].toldAfter) << steps[i].what;
        if (i == 1) continue;  // not asked: the next move is not told again
        EXPECT_NE(leaf.transform().worldVersion(), seen) << steps[i].what;
        seen = leaf.transform().worldVersion();
    }
    leaf.transform().setWatch(nullptr, 0);
    const Vec3 p = leaf.transform().position();
    EXPECT_NEAR(p.x, 0, 1e-5f);
    EXPECT_NEAR(p.y, 3, 1e-5f);
    EXPECT_NEAR(p.z, -1, 1e-5f);
}

// The matrix as walking the chain would make it, with nothing kept.
Mat4 walkMatrix(const Transform& t) {
    const Mat4 local = glm::translate(Mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                       glm::scale(Mat4(1), t.localScale());
    return t.parent() ? walkMatrix(*t.parent()) * local : local;
}

// The kept matrix has a dirty flag apart from the pose's: a matrix read while the pose is not (or
// the other way round) must not leave either stale when something above moves.
TEST(TransformWorldMatrix, IsTheChainsProductAfterEveryChangeHoweverItWasRead) {
    Engine engine;
    auto& root = engine.createObject("Root");
    auto& mid = engine.createObject("Mid", &root.transform());
    auto& leaf = engine.createObject("Leaf", &mid.transform());
    auto& other = engine.createObject("Other");
    mid.transform().setLocalPosition(Vec3(0, 1, 4));
    leaf.transform().setLocalPosition(Vec3(2, 0, 0));
    leaf.transform().setLocalScale(Vec3(0.5f));
    const std::function<void()> reads[] = {
        [&] { (void)leaf.transform().localToWorldMatrix(); },
        [&] { (void)leaf.transform().position(); },
        [&] {
            (void)mid.transform().localToWorldMatrix();
            (void)leaf.transform().worldVersion();
        },
        [] {},
    };
    const std::function<void()> changes[] = {
        [&] { root.transform().setLocalPosition(Vec3(5, 0, -2)); },
        [&] { mid.transform().setLocalRotation(eulerDegrees(Vec3(10, 45, 0))); },
        [&] { root.transform().setLocalScale(Vec3(2, 1, 0.5f)); },
        [&] { mid.transform().setParent(&other.transform()); },
        [&] { other.transform().setPosition(Vec3(0, 3, 0)); },
        [&] { mid.transform().setParent(&root.transform(), false); },
        [&] { leaf.transform().translate(Vec3(0, 0, 1)); },
    };
    int step = 0;
    for (const auto& read : reads)
        for (const auto& change : changes) {
            read();
            change();
            // Twice above the leaf before it is read again: the second must reach it as well.
            root.transform().rotate(Vec3(0, 7, 0));
            EXPECT_EQ(leaf.transform().localToWorldMatrix(), walkMatrix(leaf.transform())) << "step " << step;
            EXPECT_EQ(mid.transform().localToWorldMatrix(), walkMatrix(mid.transform())) << "step " << step;
            ++step;
        }
}

// Children leave holes that are closed later, so their order, finds by name and a parent's moves
// reaching them must all hold through any mix of re-parenting and destruction.
TEST(TransformChildren, KeepTheirJoinOrderThroughMovesAndDestruction) {
    Engine engine;
    GameObject& p = engine.createObject("P");
    GameObject& q = engine.createObject("Q");
    std::vector<GameObject*> kids;
    for (int i = 0; i < 30; ++i)
        kids.push_back(&engine.createObject("K" + std::to_string(i), &p.transform()));
    std::vector<Transform*> underP, underQ;
    for (GameObject* k : kids) underP.push_back(&k->transform());
    std::uint32_t x = 99;
    for (int round = 0; round < 300; ++round) {
        x = x * 1664525u + 1013904223u;
        GameObject* k = kids[(x >> 8) % kids.size()];
        Transform* t = &k->transform();
        const unsigned move = (x >> 20) % 4;
        if ((move == 0 && t->parent() == &p.transform()) || (move == 1 && t->parent() == &q.transform()))
            continue;  // no move: it keeps its place
        std::erase(underP, t);
        std::erase(underQ, t);
        switch (move) {
            case 0:
                t->setParent(&p.transform());
                underP.push_back(t);
                break;
            case 1:
                t->setParent(&q.transform());
                underQ.push_back(t);
                break;
            case 2:
                t->setParent(nullptr);
                break;
            default:
                engine.destroy(k);
                engine.advanceFrame(0.02);
                std::erase(kids, k);
                if (kids.size() < 5) {
                    kids.push_back(&engine.createObject("New", &q.transform()));
                    underQ.push_back(&kids.back()->transform());
                }
        }
        if (round % 5 == 0) {
            // Moves reach every child past the holes, also while holes are still open.
            p.transform().setPosition(Vec3(0, static_cast<float>(round), 0));
            q.transform().setEulerAngles(Vec3(0, static_cast<float>(round), 0));
            for (GameObject* o : kids) expectPose(o->transform(), "a child after its parent moved");
        }
        if (round % 7 == 6) {  // reads close the holes, so not every round
            ASSERT_EQ(p.transform().children(), underP) << "round " << round;
            ASSERT_EQ(q.transform().childCount(), underQ.size());
            ASSERT_EQ(q.transform().children(), underQ) << "round " << round;
        }
    }
    EXPECT_EQ(p.transform().children(), underP);
    EXPECT_EQ(q.transform().children(), underQ);
}

// Contact hooks go to the components live when delivery starts, in order, however many there are;
// one added or disabled by an earlier one's hook is left out.
TEST(ContactHooks, ReachEveryLiveComponentInOrderAndNotOnesAddedOnTheWay) {
    struct Hit : Component {
        std::vector<int>* log = nullptr;
        int id = 0;
        std::function<void()> action;
        void onCollisionEnter(const Collision&) override {
            log->push_back(id);
            if (action) std::exchange(action, nullptr)();
        }
    };
    Engine engine;
    GameObject& o = engine.createObject("O");
    std::vector<int> log;
    std::vector<Hit*> hits;
    for (int i = 0; i < 12; ++i) {
        hits.push_back(o.addComponent<Hit>());
        hits.back()->log = &log;
        hits.back()->id = i;
    }
    hits[4]->setEnabled(false);
    hits[2]->action = [&] {
        hits[10]->setEnabled(false);
        Hit* late = o.addComponent<Hit>();
        late->log = &log;
        late->id = 99;
    };
    o.sendCollisionEnter(Collision{});
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9, 11}));
}

TEST(TransformWatch, EachSlotIsToldOncePerStalePoseAndAgainAfterARead) {
    Engine engine;
    auto& root = engine.createObject("Root");
    auto& mid = engine.createObject("Mid", &root.transform());
    auto& leaf = engine.createObject("Leaf", &mid.transform());
    std::vector<std::uint32_t> game, physics;
    Transform& t = leaf.transform();
    (void)t.position();
    t.setWatch(&game, 7);
    t.setWatch(&physics, 3, Transform::kPhysicsWatch);
    EXPECT_EQ(t.watch(), &game);
    EXPECT_EQ(t.watch(Transform::kPhysicsWatch), &physics);

    root.transform().setLocalPosition(Vec3(1, 0, 0));
    mid.transform().setLocalPosition(Vec3(0, 1, 0));  // stale already: not told again
    EXPECT_EQ(game, std::vector<std::uint32_t>{7});
    EXPECT_EQ(physics, std::vector<std::uint32_t>{3});

    EXPECT_EQ(t.position(), Vec3(1, 1, 0));
    mid.transform().setParent(nullptr);
    EXPECT_EQ(game, (std::vector<std::uint32_t>{7, 7}));
    EXPECT_EQ(physics, (std::vector<std::uint32_t>{3, 3}));

    // One slot cleared leaves the other.
    (void)t.position();
    t.setWatch(nullptr, 0);
    t.setLocalPosition(Vec3(0, 0, 2));
    EXPECT_EQ(game.size(), 2u);
    EXPECT_EQ(physics, (std::vector<std::uint32_t>{3, 3, 3}));
}

}  // namespace
}  // namespace ls
