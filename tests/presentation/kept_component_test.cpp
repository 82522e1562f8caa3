#include "presentation/kept_component.h"

#include "match/match_fixture.h"
#include "platform/ui/rect_transform.h"

namespace lodestone {
namespace {

using KeptComponentTest = test::MatchFixture;

// A kept component answers as a search would: the first of its kind, found again once it is gone,
// and each object's own.
TEST_F(KeptComponentTest, AKeptComponentIsTheOneASearchWouldFind) {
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

}  // namespace
}  // namespace lodestone
