/*
 * Drives one slider, 200 pixels wide from x = 100, through its setters and through pointer events
 * sent to the UI system. SetUp attaches a listener that appends each notified value to changes, so
 * tests can check both the value and how often it was announced. The last test reads the draw list
 * instead.
 */
#include "platform/ui/slider.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui_fixture.h"

namespace ls::testing {
namespace {

class SliderTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        slider = element("Slider", {100, 100}, {200, 20}).addComponent<Slider>();
        slider->onValueChanged.addListener([this](float v) { changes.push_back(v); });
    }
    Slider* slider = nullptr;
    std::vector<float> changes;
};

TEST_F(SliderTest, ValueIsClampedToTheRangeAndRoundedForWholeNumbers) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, 2, 1},     {0, 1, false, -3, 0},
        {10, 50, false, 5, 10},      {10, 50, false, 60, 50}, {0, 50, true, 20.4f, 20},
        {0, 50, true, 20.6f, 21},    {0, 50, true, 99, 50},   {5, 5, false, 7, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "[" << c.min << "," << c.max << "] set " << c.set);
        slider->setWholeNumbers(c.whole);
        // The slider is reused between rows, so going from {0, 1} to {10, 50} puts the minimum at
        // 10 while the maximum is still 1. The value is set only after both ends are in place.
        slider->setMinValue(c.min);
        slider->setMaxValue(c.max);
        slider->setValue(c.set);
        EXPECT_FLOAT_EQ(slider->value(), c.expected);
    }
}

TEST_F(SliderTest, ShrinkingTheRangeClampsTheValueAndNotifiesOncePerChange) {
    slider->setMaxValue(100);
    slider->setValue(80);
    slider->setValue(80);
    slider->setMaxValue(50);
    slider->setMaxValue(60);
    // The repeated 80 is silent, the maximum of 50 clamps and notifies, and widening to 60 leaves
    // 50 alone.
    EXPECT_EQ(changes, (std::vector<float>{80, 50}));
    slider->setValueWithoutNotify(10);
    EXPECT_EQ(changes.size(), 2u);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 10.0f / 60.0f);
}

TEST_F(SliderTest, DraggingSetsTheValueFromThePointerUnlessNotInteractable) {
    slider->setMaxValue(10);
    ui.pointerDown(0, {150, 110});
    // (150 - 100) / 200 is 0.25 of the width, and 0.25 of the range 0 to 10 is 2.5.
    EXPECT_FLOAT_EQ(slider->value(), 2.5f);
    ui.pointerMove(0, {500, 110});
    EXPECT_FLOAT_EQ(slider->value(), 10);
    ui.pointerUp(0, {500, 110});
    slider->setInteractable(false);
    tap({100, 110});
    // A tap at the left edge would have set 0 if it had been accepted.
    EXPECT_FLOAT_EQ(slider->value(), 10);
}

TEST_F(SliderTest, FillIsDrawnUpToTheValue) {
    slider->setHandleVisible(false);
    slider->setValue(0.25f);
    const UiDrawList list = draw();
    ASSERT_EQ(list.quads.size(), 2u);
    EXPECT_EQ(list.quads[0].min, Vec2(100, 100));
    EXPECT_EQ(list.quads[0].max, Vec2(300, 120));
    // The fill is the second quad, over the background: 100 + 0.25 * 200 = 150.
    EXPECT_EQ(list.quads[1].max, Vec2(150, 120));
    EXPECT_EQ(list.quads[1].color, slider->fillColor);
    slider->setHandleVisible(true);
    EXPECT_EQ(draw().quads.size(), 3u);
}

}  // namespace
}  // namespace ls::testing
