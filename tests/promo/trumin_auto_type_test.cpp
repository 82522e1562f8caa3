#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/ui/text.h"
#include "promo/trumin_auto_type.h"

namespace lodestone::test {
namespace {

class TypewriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        typer = engine.createObject("Typer").addComponent<TruminAutoType>();
        label = engine.createObject("Line").addComponent<ls::Text>();
        engine.advanceFrame();
    }

    // Steps frames until the label changes (or `limit` seconds of running time pass); returns the
    // game time that went by.
    double untilChange(double limit = 5) {
        const std::string before = label->text();
        const double t0 = engine.time(), r0 = engine.runningTime();
        while (label->text() == before && engine.runningTime() - r0 < limit) engine.advanceFrame();
        return engine.time() - t0;
    }

    static constexpr double kFrame = 1.0 / 60.0;
    ls::Engine engine;
    TruminAutoType* typer = nullptr;
    ls::Text* label = nullptr;
};

TEST_F(TypewriterTest, EachLetterFollowsOneFrameAndThePauseOfTheOneBefore) {
    label->setText("old");
    typer->typeText(label, "abc");
    EXPECT_EQ(label->text(), "a");  // the first letter at once
    for (const char* expected : {"ab", "abc"}) {
        const double waited = untilChange();
        EXPECT_EQ(label->text(), expected);
        EXPECT_GE(waited, 0.2 + kFrame - 1e-6);
        EXPECT_LE(waited, 0.2 + 2 * kFrame + 1e-6);
    }
    // The routine lasts through the pause after the last letter, then ends.
    EXPECT_EQ(engine.runningRoutines(), 1u);
    for (int i = 0; i < 15; ++i) engine.advanceFrame();
    EXPECT_EQ(engine.runningRoutines(), 0u);
    EXPECT_EQ(label->text(), "abc");
}

TEST_F(TypewriterTest, TimeScaleZeroHoldsTheTextAfterTheCurrentLetter) {
    typer->letterPause = 0.5f;
    typer->typeText(label, "xyz");
    engine.setTimeScale(0);
    for (int i = 0; i < 180; ++i) engine.advanceFrame();
    EXPECT_EQ(label->text(), "x");
    engine.setTimeScale(1);
    const double waited = untilChange();
    EXPECT_EQ(label->text(), "xy");
    EXPECT_NEAR(waited, 0.5, 2 * kFrame + 1e-6);  // the pause resumes where it stopped
}

TEST_F(TypewriterTest, MultiByteCharactersAreTypedWhole) {
    typer->letterPause = 0;
    typer->typeText(label, "\u00e9\u2713");
    EXPECT_EQ(label->text(), "\u00e9");
    untilChange();
    EXPECT_EQ(label->text(), "\u00e9\u2713");
}

TEST_F(TypewriterTest, ASecondCallClearsTheLabelAndBothRunsInterleave) {
    typer->typeText(label, "ab");
    engine.advanceFrame();
    typer->typeText(label, "XY");
    EXPECT_EQ(label->text(), "X");
    for (int i = 0; i < 60; ++i) engine.advanceFrame();
    // The first run's "b" lands after the second run's "X", read back from the label.
    EXPECT_EQ(label->text(), "XbY");
}

TEST_F(TypewriterTest, AnEmptyMessageClearsTheLabelAndEndsAtOnce) {
    label->setText("old");
    typer->typeText(label, "");
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(engine.runningRoutines(), 0u);
}

TEST_F(TypewriterTest, ALabelDestroyedMidwayEndsTheRoutine) {
    typer->typeText(label, "abc");
    engine.destroy(label->gameObject());
    for (int i = 0; i < 60; ++i) engine.advanceFrame();
    EXPECT_EQ(engine.runningRoutines(), 0u);
}

}  // namespace
}  // namespace lodestone::test
