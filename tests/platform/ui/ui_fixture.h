#pragma once
// A tiny UI world: a headless engine (1280x720, so one canvas unit is one pixel) with one canvas,
// and helpers to place elements by their screen rectangle.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace ls::testing {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override { canvas = makeCanvas("Canvas", 0); }

    Canvas* makeCanvas(std::string name, int sortingOrder) {
        auto& o = engine.createObject(std::move(name));
        auto* c = o.addComponent<Canvas>();
        c->setSortingOrder(sortingOrder);
        return c;
    }

    // An element whose screen rectangle is (x, y) to (x + w, y + h), pixels from the top left.
    GameObject& element(std::string name, Vec2 topLeft, Vec2 size, Component* parent = nullptr) {
        Transform* p = parent ? &parent->transform() : &canvas->transform();
        auto& o = engine.createObject(std::move(name), p);
        auto* rt = o.addComponent<RectTransform>();
        // Anchored at the parent's top left, pivot top left: y up, so the offset is negative.
        rt->place({0, 1}, {topLeft.x, -topLeft.y}, size);
        return o;
    }

    Image* panel(std::string name, Vec2 topLeft, Vec2 size, Color c, Component* parent = nullptr) {
        auto* img = element(std::move(name), topLeft, size, parent).addComponent<Image>();
        img->setColor(c);
        return img;
    }

    UiDrawList draw() {
        UiDrawList list;
        ui.buildDrawList(list);
        return list;
    }

    void tap(Vec2 p, int id = 0) {
        ui.pointerDown(id, p);
        ui.pointerUp(id, p);
    }

    Engine engine;
    UiSystem& ui = engine.system<UiSystem>();
    Canvas* canvas = nullptr;
};

}  // namespace ls::testing
