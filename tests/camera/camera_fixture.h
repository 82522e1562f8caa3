#pragma once
// A bare engine for camera tests, with the match events and the profile cleared around each test.

#include <gtest/gtest.h>

#include "match/event_manager.h"
#include "platform/core/engine.h"
#include "platform/store/preference_store.h"

namespace lodestone::test {

struct CameraTest : testing::Test {
    void SetUp() override {
        ls::PreferenceStore::current().openMemory();
        EventManager::clearAll();
    }
    void TearDown() override {
        EventManager::clearAll();
        ls::PreferenceStore::close();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.advanceFrame();
    }
    ls::Engine engine;
};

}  // namespace lodestone::test
