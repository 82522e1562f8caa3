// The store is checkpointed at scene loads, so its write-ahead log starts over instead of growing
// until SQLite checkpoints in the middle of play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/store/preference_store.h"

namespace ls {
namespace {

// The log's size after the first batch is the yardstick: a second batch of the same 150 writes,
// made after a scene load, must not push the file beyond it.
TEST(StoreCheckpoint, ASceneLoadLetsTheLogStartOver) {
    const std::string path = testing::TempDir() + "/checkpoint_" + std::to_string(getpid()) + ".db";
    // A database or side file left by an earlier run with the same process id would distort the
    // sizes, so all three go first; a missing file is no error here.
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    auto writeMany = [](int from) {
        for (int i = from; i < from + 150; ++i)
            PreferenceStore::current().setInt("key" + std::to_string(i), i);
    };
    auto walSize = [&] { return std::filesystem::file_size(path + "-wal"); };
    {
        Engine engine;
        ASSERT_TRUE(PreferenceStore::open(path));
        SceneRegistry registry;
        engine.setSceneRegistry(&registry);
        registry.add({0, "menu", [](Engine&) {}});
        // The system has to exist before the load below, since it is what the test exercises.
        engine.system<StoreCheckpoint>();
        engine.buildScene(*registry.find(0));
        writeMany(0);
        const auto grown = walSize();
        // The frame runs between the load request and the second batch, so the load is done before
        // key150 is written.
        engine.loadScene(0);
        engine.advanceFrame();
        writeMany(150);
        EXPECT_LE(walSize(), grown) << "the log kept growing past a scene load";
        EXPECT_EQ(PreferenceStore::current().getInt("key299", 0), 299);
    }
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

}  // namespace
}  // namespace ls
