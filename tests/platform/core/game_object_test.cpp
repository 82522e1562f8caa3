// Transforms keep their world pose between reads: every change above a transform must reach it.
#include "platform/core/game_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/engine.h"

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
