#pragma once
// A bare engine for camera tests: a fresh engine brings clean match events and profile.

#include <gtest/gtest.h>

#include "match/event_manager.h"
#include "platform/core/engine.h"

namespace lodestone::test {

struct CameraTest : testing::Test {
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.advanceFrame();
    }
    ls::Engine engine;
};

}  // namespace lodestone::test
