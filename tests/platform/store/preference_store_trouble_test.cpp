// A profile the machine gets in the way of: locked, read-only or on a full disk; saves held back
// in memory land once the file takes them.
#include "platform/store/preference_store_fixture.h"

namespace ls {
namespace {

TEST_F(PreferenceStoreTest, AProfileLockedAtTheStartIsReadOnceFreeAndTakesTheSessionsChanges) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        store.setInt("coins", 7);
        store.setInt("rank", 1);
    }
    RawDb other(path_);
    // An old-style journal lets a writer shut readers out.
    ASSERT_EQ(other.exec("PRAGMA journal_mode=DELETE"), SQLITE_OK);
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE; INSERT OR REPLACE INTO prefs VALUES('gems', 1, 2)"), SQLITE_OK);
    LogCapture log(Log::platform());
    PreferenceStore store;
    EXPECT_FALSE(store.openFile(path_));
    EXPECT_FALSE(store.isPersistent());
    EXPECT_EQ(log.errorLines().size(), 1u);
    EXPECT_TRUE(corruptCopies().empty()) << "a busy file is not a damaged one";
    store.setInt("rank", 2);  // the session's own changes, made while the file is locked
    store.deleteKey("coins");
    store.update([](PreferenceStore::Values& read, PreferenceStore::Batch& write) {
        write.setInt("gems", read.getInt("gems") + 1);
    });
    store.checkpoint();  // a scene load while it is still locked changes nothing
    EXPECT_FALSE(store.isPersistent());

    ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
    store.checkpoint();
    EXPECT_TRUE(store.isPersistent());
    EXPECT_EQ(store.getInt("gems"), 3) << "the file is read once it is free, and the update made on it";
    EXPECT_EQ(store.getInt("rank"), 2);
    EXPECT_FALSE(store.hasKey("coins"));
    EXPECT_EQ(other.value("SELECT value FROM prefs WHERE key = 'rank'"), 2);
    EXPECT_EQ(other.value("SELECT count(*) FROM prefs WHERE key = 'coins'"), 0);
    store.setInt("rank", 3);
    EXPECT_EQ(other.value("SELECT value FROM prefs WHERE key = 'rank'"), 3);
    EXPECT_EQ(log.errorLines().size(), 1u);

    // A lock of half a second at the start is waited out before anything is read, so no screen
    // starts on defaults (and writes them back over the real profile).
    store.openMemory();
    ASSERT_EQ(other.text("PRAGMA journal_mode=DELETE"), "delete");
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE; INSERT OR REPLACE INTO prefs VALUES('gems', 1, 5)"), SQLITE_OK);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        other.exec("COMMIT");
    });
    PreferenceStore second;
    EXPECT_TRUE(second.openFile(path_));
    release.join();
    EXPECT_EQ(second.getInt("gems"), 5);
    EXPECT_EQ(log.errorLines().size(), 1u);
}

TEST_F(PreferenceStoreTest, AProfileThatCanBeReadBeforeItTakesWritesShowsItUnderTheSessionsChanges) {
    for (const bool withUpdate : {false, true}) {
        SCOPED_TRACE(withUpdate ? "saves and an update" : "saves");
        for (const char* side : {"", "-wal", "-shm"}) fs::remove(path_ + side);
        {
            PreferenceStore store;
            ASSERT_TRUE(store.openFile(path_));
            store.write(PreferenceStore::Batch().setInt("coins", 7).setInt("rank", 1).setInt("gems", 2));
        }
        RawDb other(path_);
        ASSERT_EQ(other.exec("PRAGMA journal_mode=DELETE"), SQLITE_OK);
        ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        PreferenceStore store;
        EXPECT_FALSE(store.openFile(path_));
        store.setInt("rank", 5);
        if (withUpdate)
            store.update([](PreferenceStore::Values& read, PreferenceStore::Batch& write) {
                write.setInt("gems", read.getInt("gems") + 1);
            });
        // Readers may come in now, writers not yet.
        ASSERT_EQ(other.exec("COMMIT; BEGIN IMMEDIATE"), SQLITE_OK);
        store.checkpoint();
        const int gems = withUpdate ? 3 : 2;
        EXPECT_FALSE(store.isPersistent());
        EXPECT_EQ(store.getInt("coins"), 7) << "what the file holds is read as soon as it can be";
        EXPECT_EQ(store.getInt("rank"), 5) << "under what the session changed";
        EXPECT_EQ(store.getInt("gems"), gems);

        ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
        store.checkpoint();
        EXPECT_TRUE(store.isPersistent());
        EXPECT_EQ(other.value("SELECT value FROM prefs WHERE key = 'rank'"), 5);
        EXPECT_EQ(other.value("SELECT value FROM prefs WHERE key = 'gems'"), gems);
        EXPECT_EQ(other.value("SELECT value FROM prefs WHERE key = 'coins'"), 7);
    }
}

TEST_F(PreferenceStoreTest, TheFileIsKeptInWalModeAndLocksAreWaitedOutBriefly) {
    int busyTimeout = -1;
    PreferenceStore::setConnectionHookForTests([&](sqlite3* db) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA busy_timeout", -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW) busyTimeout = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    });
    PreferenceStore store;
    const bool opened = store.openFile(path_);
    PreferenceStore::setConnectionHookForTests(nullptr);
    ASSERT_TRUE(opened);
    // Long enough for another program's checkpoint, short enough never to stall a frame.
    EXPECT_GT(busyTimeout, 0);
    EXPECT_LE(busyTimeout, 50);
    store.setInt("coins", 1);
    RawDb raw(path_);
    EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
}

TEST_F(PreferenceStoreTest, AFileThatCannotBeWrittenIsReadAndLeftInPlace) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        store.setInt("coins", 7);
    }
    // As root, file modes do not stop writes: the check runs as another user, as after a launch
    // with sudo. The folder stays writable, as the player's own folder is.
    const bool root = geteuid() == 0;
    if (root) chmod(dir_.c_str(), 0777);
    struct Case {
        const char* name;
        mode_t mode;
        int coins;  // what the session reads
    };
    const Case cases[] = {{"read-only", 0444, 7}, {"unreadable", 0000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = bytesOf(path_);
        chmod(path_.c_str(), c.mode);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
            LogCapture log(Log::platform());
            PreferenceStore store;
            if (store.openFile(path_)) _exit(11);
            if (store.isPersistent()) _exit(12);
            if (store.getInt("coins") != c.coins) _exit(13);
            store.setInt("coins", 8);
            if (store.getInt("coins") != 8) _exit(14);
            if (log.errorLines().size() != 1 || log.errorLines()[0].find(path_) == std::string::npos)
                _exit(15);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        chmod(path_.c_str(), 0644);
        EXPECT_TRUE(corruptCopies().empty());
        EXPECT_EQ(bytesOf(path_), before);
        EXPECT_FALSE(fs::exists(path_ + "-wal")) << "nothing is left beside a file only read";
        EXPECT_FALSE(fs::exists(path_ + "-shm"));
    }
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    EXPECT_EQ(store.getInt("coins"), 7);
}

TEST_F(PreferenceStoreTest, AFullDiskNeitherLosesNorLeavesAnything) {
    // A fresh profile on a full disk: nothing left behind, the session runs in memory.
    PreferenceStore::setConnectionHookForTests(
        [](sqlite3* db) { sqlite3_exec(db, "PRAGMA max_page_count=1", nullptr, nullptr, nullptr); });
    {
        LogCapture log(Log::platform());
        PreferenceStore store;
        EXPECT_FALSE(store.openFile(path_));
        EXPECT_EQ(log.errorLines().size(), 1u);
        store.setInt("coins", 3);
        EXPECT_EQ(store.getInt("coins"), 3);
    }
    EXPECT_FALSE(fs::exists(path_));
    // Room is made during the session: the file is started and takes what the session changed.
    {
        PreferenceStore store;
        EXPECT_FALSE(store.openFile(path_));
        store.setInt("coins", 4);
        PreferenceStore::setConnectionHookForTests(nullptr);
        store.checkpoint();
        EXPECT_TRUE(store.isPersistent());
        EXPECT_EQ(store.getInt("coins"), 4);
    }
    {
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        EXPECT_EQ(store.getInt("coins"), 4);
    }
    fs::remove(path_);

    // A disk that fills up during a session: the saves it refuses stay readable, the file keeps
    // what it had and is not taken for corrupt.
    PreferenceStore::setConnectionHookForTests(nullptr);
    {
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        store.setInt("coins", 5);
    }
    PreferenceStore::setConnectionHookForTests([](sqlite3* db) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        const std::string sql = "PRAGMA max_page_count=" + std::to_string(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    });
    {
        LogCapture log(Log::platform());
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        const std::string big(64 * 1024, 'x');
        store.setString("big", big);
        store.setInt("coins", 6);
        EXPECT_FALSE(store.isPersistent());
        EXPECT_EQ(store.getString("big"), big);
        EXPECT_EQ(store.getInt("coins"), 6);
        EXPECT_EQ(log.errorLines().size(), 1u);
    }
    PreferenceStore::setConnectionHookForTests(nullptr);
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    EXPECT_EQ(store.getInt("coins"), 5);
    EXPECT_TRUE(corruptCopies().empty());
}

TEST_F(PreferenceStoreTest, SavesWhileAnotherProgramHoldsTheLockWaitInMemoryAndLandLater) {
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    store.setInt("coins", 1);
    RawDb other(path_);
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    {
        LogCapture log(Log::platform());
        for (int i = 2; i <= 50; ++i) store.setInt("coins", i);
        store.write(PreferenceStore::Batch().setInt("rank", 3).setString("name", "Ana"));
        store.deleteKey("gone");
        EXPECT_EQ(log.errorLines().size(), 1u);  // one line, not one per save
        EXPECT_FALSE(store.isPersistent());
        EXPECT_EQ(store.getInt("coins"), 50);
        EXPECT_EQ(store.getInt("rank"), 3);
        store.checkpoint();  // a scene load while still locked: nothing written, nothing dropped
        EXPECT_FALSE(store.isPersistent());
        EXPECT_EQ(store.getInt("coins"), 50);
    }
    EXPECT_EQ(other.value("SELECT value FROM prefs WHERE key = 'coins'"), 1);
    ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);

    store.checkpoint();  // a scene load: the lock is gone, the held saves land
    EXPECT_TRUE(store.isPersistent());
    EXPECT_EQ(valueInMainFile(path_, "coins"), 50) << "and are checkpointed";
    EXPECT_EQ(other.value("SELECT value FROM prefs WHERE key = 'coins'"), 50);
    EXPECT_EQ(other.value("SELECT value FROM prefs WHERE key = 'rank'"), 3);
    store.setInt("coins", 51);
    EXPECT_EQ(other.value("SELECT value FROM prefs WHERE key = 'coins'"), 51);
}

TEST_F(PreferenceStoreTest, SavesNeverCheckpointUntilTheLogPassesItsSize) {
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    store.setInt("coins", 0);
    store.checkpoint();
    ASSERT_EQ(valueInMainFile(path_, "coins"), 0);
    // More saves than SQLite's own automatic checkpoint would let pass.
    for (int i = 1; i <= 1500; ++i) store.setInt("coins", i);
    EXPECT_EQ(valueInMainFile(path_, "coins"), 0) << "a save paid for a checkpoint";
    store.checkpoint();
    EXPECT_EQ(valueInMainFile(path_, "coins"), 1500);

    // A session that never loads a scene still keeps the log bounded.
    const auto logLimit = 16u << 20;
    int i = 0;
    for (; i < 10000 && valueInMainFile(path_, "coins") == 1500; ++i) store.setInt("coins", 2000 + i);
    EXPECT_LT(i, 10000);
    EXPECT_LE(fs::file_size(path_ + "-wal"), logLimit + logLimit / 100 + 64u * 1024);  // frame headers
}

}  // namespace
}  // namespace ls
