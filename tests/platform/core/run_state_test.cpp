// The state of a run lives in its engine: a new engine starts clean, an engine keeps its own while a
// newer one runs, and destroying an engine releases what it held (its store closes).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/app/app_info.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/services/service_hub.h"
#include "platform/store/preference_store.h"

namespace ls {
namespace {

// Every write below goes through a static call that must land in whichever engine is current, and
// each sets something the newer engine is then checked not to have. The same reads are repeated
// once the inner scope has ended.
TEST(RunState, ANewEngineStartsCleanAndTheOlderOneKeepsItsOwn) {
    Engine first;
    Input::injectKey(Key::W, true);
    AppInfo::setBundleIdentifier("io.example.first");
    AppInfo::vibrate();
    Audio::play(nullptr);
    services::serviceSettings().loadSeconds = 3;
    PreferenceStore::current().setInt("coins", 5);
    SceneRegistry::current().add({0, "Menu", [](Engine&) {}});
    {
        Engine second;
        EXPECT_FALSE(Input::getKey(Key::W));
        EXPECT_EQ(AppInfo::bundleIdentifier(), "io.lodestone.arena");
        EXPECT_EQ(AppInfo::vibrationCount(), 0);
        EXPECT_EQ(Audio::requests(), 0);
        EXPECT_EQ(services::serviceSettings().loadSeconds, 1.0);
        // The fallback of -1 differs from the stored 5, so it can only come back if the key is
        // absent here.
        EXPECT_EQ(PreferenceStore::current().getInt("coins", -1), -1);
        EXPECT_EQ(SceneRegistry::current().count(), 0);
        // An empty registry could still be the wrong one, so the address is compared too.
        EXPECT_EQ(&SceneRegistry::current(), &second.scenes());
    }
    EXPECT_TRUE(Input::getKey(Key::W));
    EXPECT_EQ(AppInfo::bundleIdentifier(), "io.example.first");
    EXPECT_EQ(AppInfo::vibrationCount(), 1);
    EXPECT_EQ(Audio::requests(), 1);
    EXPECT_EQ(services::serviceSettings().loadSeconds, 3.0);
    EXPECT_EQ(PreferenceStore::current().getInt("coins", -1), 5);
    EXPECT_EQ(SceneRegistry::current().count(), 1);
}

TEST(RunState, DestroyingTheEngineClosesItsStore) {
    // The process id keeps test processes running at the same time off each other's database.
    const std::string path = testing::TempDir() + "/run_state_" + std::to_string(getpid()) + ".db";
    auto removeAll = [&] {
        for (const char* side : {"", "-wal", "-shm"}) std::remove((path + side).c_str());
    };
    // A run that died half way may have left files under the same name. Removing one that does not
    // exist merely fails, and the result is ignored.
    removeAll();
    {
        Engine engine;
        ASSERT_TRUE(PreferenceStore::open(path));
        PreferenceStore::current().setInt("coins", 7);
        // Without seeing the log while the store is open, its absence after the scope would prove
        // nothing.
        EXPECT_TRUE(std::filesystem::exists(path + "-wal"));
    }
    EXPECT_FALSE(std::filesystem::exists(path + "-wal")) << "the last connection closes and tidies up";
    {
        // Reading 7 through a fresh engine shows that closing kept the value and did not just
        // delete the log.
        Engine engine;
        ASSERT_TRUE(PreferenceStore::open(path));
        EXPECT_EQ(PreferenceStore::current().getInt("coins"), 7);
    }
    removeAll();
}

TEST(RunState, AnEngineEndedBeforeANewerOneLeavesTheCurrentOneInPlace) {
    // Whatever was current beforehand, possibly null, is what must come back at the end.
    Engine* outer = Engine::current();
    auto older = std::make_unique<Engine>();
    auto newer = std::make_unique<Engine>();
    // Ends out of nesting order on purpose: when the newer engine goes, current must skip this
    // destroyed one and fall back to the outer.
    older.reset();
    EXPECT_EQ(Engine::current(), newer.get());
    newer.reset();
    EXPECT_EQ(Engine::current(), outer);
}

}  // namespace
}  // namespace ls
