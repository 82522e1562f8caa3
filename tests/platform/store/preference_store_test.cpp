#include "platform/store/preference_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace ls {
namespace {

// A fresh folder, removed with everything in it at the end.
struct TempFolder {
    std::string path;
    TempFolder() {
        char pattern[] = "/tmp/lodestone-prefs-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

class PreferenceStoreTest : public ::testing::Test {
protected:
    std::vector<std::string> corruptCopies() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("profile.db.corrupt-")) found.push_back(name);
        }
        return found;
    }

    std::string bytesOf(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    TempFolder folder_;
    Engine engine_;  // holds the current store, which it closes before the folder goes
    std::string dir_ = folder_.path;
    std::string path_ = dir_ + "/profile.db";
};

// Runs SQL on its own connection, as another program would.
struct RawDb {
    sqlite3* db = nullptr;
    explicit RawDb(const std::string& path) { sqlite3_open(path.c_str(), &db); }
    ~RawDb() { sqlite3_close(db); }
    int exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
    long long value(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        long long v = -1;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            v = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return v;
    }
    std::string text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string v;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            v = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return v;
    }
};

// What the database file itself holds, the write-ahead log left out.
long long valueInMainFile(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    long long v = -1;
    if (sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT value FROM prefs WHERE key = '" + key + "'").c_str(), -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            v = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return v;
}

// How many descriptors this process has open on `path`.
int descriptorsOn(const std::string& path) {
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    int n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code linkEc;
        if (fs::read_symlink(entry.path(), linkEc) == target) ++n;
    }
    return n;
}

TEST_F(PreferenceStoreTest, MissingKeysReadTheDefault) {
    PreferenceStore memory;
    PreferenceStore file;
    ASSERT_TRUE(file.openFile(path_));
    EXPECT_FALSE(memory.isPersistent());
    EXPECT_TRUE(file.isPersistent());
    for (PreferenceStore* store : {&memory, &file}) {
        EXPECT_EQ(store->getInt("missing", 7), 7);
        EXPECT_EQ(store->getFloat("missing", 1.5f), 1.5f);
        EXPECT_EQ(store->getString("missing", "fallback"), "fallback");
        EXPECT_EQ(store->getInt("missing"), 0);
        EXPECT_EQ(store->getString("missing"), "");
        EXPECT_FALSE(store->hasKey("missing"));
    }
}

TEST_F(PreferenceStoreTest, AReadOfAnotherTypeGivesTheDefault) {
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    store.setInt("int", 2);
    store.setFloat("float", 2.0f);
    store.setString("string", "2");

    struct Case {
        const char* key;
        std::optional<int> asInt;
        std::optional<float> asFloat;
        std::optional<std::string> asString;
    };
    const Case cases[] = {
        {"int", 2, std::nullopt, std::nullopt},
        {"float", std::nullopt, 2.0f, std::nullopt},
        {"string", std::nullopt, std::nullopt, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(store.hasKey(c.key));
        EXPECT_EQ(store.getInt(c.key, -1), c.asInt.value_or(-1));
        EXPECT_EQ(store.getFloat(c.key, -1.0f), c.asFloat.value_or(-1.0f));
        EXPECT_EQ(store.getString(c.key, "default"), c.asString.value_or("default"));
    }

    // A write replaces the type as well as the value.
    store.setString("int", "now text");
    EXPECT_EQ(store.getInt("int", -1), -1);
    EXPECT_EQ(store.getString("int"), "now text");
}

TEST_F(PreferenceStoreTest, ValuesSurviveReopeningExactly) {
    const float floats[] = {2.0f,
                            0.1f,
                            -3.25f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity()};
    const std::string bytes("a\0b\xff", 4);
    {
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        for (std::size_t i = 0; i < std::size(floats); ++i)
            store.setFloat("f" + std::to_string(i), floats[i]);
        store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.setInt("min", std::numeric_limits<int>::min());
        store.setInt("max", std::numeric_limits<int>::max());
        store.setString("empty", "");
        store.setString("bytes", bytes);
        store.setString("quote'); DROP TABLE prefs; --", "still a key");
    }
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        EXPECT_EQ(store.getFloat("f" + std::to_string(i), -1.0f), floats[i]);
        EXPECT_EQ(store.getInt("f" + std::to_string(i), -1), -1);
    }
    EXPECT_TRUE(std::isnan(store.getFloat("nan", 1.0f)));
    EXPECT_EQ(store.getInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(store.getInt("max"), std::numeric_limits<int>::max());
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_EQ(store.getString("empty", "default"), "");
    EXPECT_EQ(store.getString("bytes"), bytes);
    EXPECT_EQ(store.getString("quote'); DROP TABLE prefs; --"), "still a key");
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAll) {
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    store.setInt("a", 1);
    store.setFloat("b", 2.0f);
    store.setString("c", "3");

    store.deleteKey("a");
    store.deleteKey("never set");
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_EQ(store.getInt("a", -1), -1);
    EXPECT_TRUE(store.hasKey("b"));

    store.deleteAll();
    EXPECT_FALSE(store.hasKey("b"));
    EXPECT_FALSE(store.hasKey("c"));

    store.setInt("a", 4);  // still writable afterwards, and the deletions were saved
    PreferenceStore reopened;
    ASSERT_TRUE(reopened.openFile(path_));
    EXPECT_EQ(reopened.getInt("a"), 4);
    EXPECT_FALSE(reopened.hasKey("b"));
}

TEST_F(PreferenceStoreTest, AWriteSurvivesTheProcessBeingKilledRightAfter) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        PreferenceStore store;
        if (!store.openFile(path_)) _exit(2);
        store.setInt("coins", 1234);
        kill(getpid(), SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    EXPECT_EQ(store.getInt("coins"), 1234);
}

TEST_F(PreferenceStoreTest, ACorruptFileIsMovedAsideAndAFreshOneStarted) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
        const char* reason;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << std::string(4096, 'x');
             std::ofstream(path + "-wal", std::ios::binary) << std::string(100, 'y');
         },
         "not a database"},
        // Opens fine; only the integrity check finds the damage.
        {"a damaged page",
         [](const std::string& path) {
             {
                 PreferenceStore store;
                 ASSERT_TRUE(store.openFile(path));
                 for (int i = 0; i < 2000; ++i) store.setInt("key" + std::to_string(i), i);
             }
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(3 * 4096);
             file << '\x0d' << std::string(200, '\xff');
         },
         "integrity check failed"},
        // The log of a damaged file may hold its latest saves: it goes with the file, never into it.
        {"a damaged page with its log beside it",
         [](const std::string& path) {
             {
                 PreferenceStore store;
                 ASSERT_TRUE(store.openFile(path));
                 for (int i = 0; i < 2000; ++i) store.setInt("key" + std::to_string(i), i);
             }
             {
                 RawDb raw(path);
                 sqlite3_db_config(raw.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                 ASSERT_EQ(raw.exec("INSERT OR REPLACE INTO prefs VALUES('late', 1, 1)"), SQLITE_OK);
             }
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(3 * 4096);
             file << '\x0d' << std::string(200, '\xff');
         },
         "integrity check failed"},
        {"our mark on a table that is not ours",
         [](const std::string& path) {
             {
                 PreferenceStore store;
                 ASSERT_TRUE(store.openFile(path));
             }
             RawDb raw(path);
             ASSERT_EQ(raw.exec("DROP TABLE prefs; CREATE TABLE prefs(k, v)"), SQLITE_OK);
         },
         "a table that is not ours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(path_);
        const auto size = fs::file_size(path_);
        const bool hadLog = fs::exists(path_ + "-wal");
        const std::string log0 = bytesOf(path_ + "-wal");
        LogCapture log(Log::platform());
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        EXPECT_TRUE(store.isPersistent());

        std::vector<std::string> copies;
        for (const std::string& name : corruptCopies())
            if (!name.ends_with("-wal") && !name.ends_with("-shm")) copies.push_back(name);
        ASSERT_EQ(copies.size(), 1u);
        const std::string moved = dir_ + "/" + copies[0];
        EXPECT_EQ(fs::file_size(moved), size);
        // Its side files went with it, as they were; none is left to be replayed into the new file.
        if (hadLog) {
            EXPECT_EQ(bytesOf(moved + "-wal"), log0);
            EXPECT_NE(bytesOf(path_ + "-wal"), log0);
        }

        ASSERT_EQ(log.errorLines().size(), 1u);
        const std::string line = log.errorLines()[0];
        EXPECT_NE(line.find(path_), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;

        EXPECT_EQ(store.getInt("key5", -1), -1);
        store.setInt("key5", 6);
        PreferenceStore reopened;
        ASSERT_TRUE(reopened.openFile(path_));
        EXPECT_EQ(reopened.getInt("key5"), 6);
        EXPECT_EQ(log.errorLines().size(), 1u);

        for (const std::string& name : corruptCopies()) fs::remove(dir_ + "/" + name);
    }
}

TEST_F(PreferenceStoreTest, AMoveAsideNeverOverwritesAnEarlierCopy) {
    // Copies from earlier damage, under every name this second (or the next) could give.
    const long long now = static_cast<long long>(std::time(nullptr));
    std::vector<std::string> earlier;
    for (long long t : {now, now + 1})
        for (const char* suffix : {"", ".2"}) {
            const std::string name = dir_ + "/profile.db.corrupt-" + std::to_string(t) + suffix;
            std::ofstream(name, std::ios::binary) << "earlier " << name;
            earlier.push_back(name);
        }
    std::ofstream(path_, std::ios::binary) << std::string(4096, 'x');
    LogCapture log(Log::platform());
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    for (const std::string& name : earlier) EXPECT_EQ(bytesOf(name), "earlier " + name);

    std::vector<std::string> moved;
    for (const std::string& name : corruptCopies())
        if (bytesOf(dir_ + "/" + name) == std::string(4096, 'x')) moved.push_back(dir_ + "/" + name);
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(log.errorLines().size(), 1u);
    EXPECT_NE(log.errorLines()[0].find(moved[0]), std::string::npos) << log.errorLines()[0];
}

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

TEST_F(PreferenceStoreTest, AnotherProgramsDatabaseIsLeftUntouched) {
    struct Case {
        const char* sql;
        bool logLeftBeside;      // the other program in WAL mode, its log not yet checkpointed
        bool indexGone = false;  // and its -shm removed since
    };
    const Case cases[] = {
        {"CREATE TABLE notes(body TEXT)", false},
        {"CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value ANY) STRICT; "
         "CREATE TABLE notes(body TEXT)",
         false},
        {"PRAGMA application_id=1234; "
         "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value ANY) STRICT",
         false},
        {"CREATE TABLE prefs(k, v)", false},
        {"PRAGMA journal_mode=WAL; CREATE TABLE notes(body TEXT)", false},
        {"PRAGMA journal_mode=WAL; CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('kept')", true},
        {"PRAGMA journal_mode=WAL; PRAGMA application_id=1234; CREATE TABLE notes(body TEXT)", true},
        {"PRAGMA journal_mode=WAL; CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('no index')", true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        for (const char* side : {"", "-wal", "-shm"}) fs::remove(path_ + side);
        {
            RawDb other(path_);
            ASSERT_EQ(other.exec(c.sql), SQLITE_OK);
            if (c.logLeftBeside) sqlite3_db_config(other.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        if (c.indexGone) fs::remove(path_ + "-shm");
        ASSERT_EQ(fs::exists(path_ + "-wal"), c.logLeftBeside);
        const std::string before = bytesOf(path_), logBefore = bytesOf(path_ + "-wal");
        LogCapture log(Log::platform());
        PreferenceStore store;
        EXPECT_FALSE(store.openFile(path_));
        ASSERT_EQ(log.errorLines().size(), 1u);
        EXPECT_NE(log.errorLines()[0].find(path_), std::string::npos) << log.errorLines()[0];
        store.setInt("coins", 1);
        EXPECT_EQ(store.getInt("coins"), 1);
        EXPECT_EQ(bytesOf(path_), before);
        EXPECT_EQ(fs::exists(path_ + "-wal"), c.logLeftBeside);
        EXPECT_EQ(bytesOf(path_ + "-wal"), logBefore);
        EXPECT_EQ(fs::exists(path_ + "-shm"), c.logLeftBeside && !c.indexGone);
        EXPECT_TRUE(corruptCopies().empty());
    }
}

TEST_F(PreferenceStoreTest, OnlyAFileThatIsPlainlyNoDatabaseIsCalledOne) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
    }
    struct Case {
        const char* name;
        std::string bytes;  // written to the file; "-" for no file at all
        bool plainlyNot;
    };
    const Case cases[] = {
        {"notes", "shopping: milk, eggs\n", true},
        {"a damaged header", std::string(4096, 'x'), true},
        {"no file", "-", false},
        {"an empty file", "", false},
        {"our own profile", bytesOf(path_), false},
        {"our own profile, its pages damaged", bytesOf(path_).substr(0, 100) + std::string(4000, '\xff'),
         false},
    };
    const std::string other = dir_ + "/other";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(other);
        if (c.bytes != "-") std::ofstream(other, std::ios::binary) << c.bytes;
        EXPECT_EQ(PreferenceStore::isPlainlyNotADatabase(other), c.plainlyNot);
    }
    EXPECT_FALSE(PreferenceStore::isPlainlyNotADatabase(dir_)) << "a folder is left to the opening";
}

TEST_F(PreferenceStoreTest, OwnFilesAreMarkedAndEarlierUnmarkedOnesAdopted) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
    }
    long long mark = 0;
    {
        RawDb raw(path_);
        mark = raw.value("PRAGMA application_id");
        EXPECT_NE(mark, 0);
        EXPECT_EQ(raw.value("PRAGMA user_version"), 1);
        // As the game wrote its files before it marked them.
        ASSERT_EQ(raw.exec("PRAGMA application_id=0; PRAGMA user_version=0; "
                           "INSERT INTO prefs VALUES('coins', 1, 9)"),
                  SQLITE_OK);
    }
    {
        LogCapture log(Log::platform());
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        EXPECT_EQ(store.getInt("coins"), 9);
        EXPECT_TRUE(log.errorLines().empty());
    }
    RawDb raw(path_);
    EXPECT_EQ(raw.value("PRAGMA application_id"), mark);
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

TEST_F(PreferenceStoreTest, AnUpdateReadsAndWritesInOneTransaction) {
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    store.setInt("points", 5);
    auto addTen = [](PreferenceStore::Values& read, PreferenceStore::Batch& write) {
        write.setInt("points", read.getInt("points") + 10).setString("by", "update");
    };
    store.update(addTen);
    EXPECT_EQ(store.getInt("points"), 15);
    {
        // Another writer waits for the transaction: it could not have slipped in between.
        RawDb other(path_);
        store.update([&](PreferenceStore::Values& read, PreferenceStore::Batch& write) {
            EXPECT_NE(other.exec("INSERT OR REPLACE INTO prefs VALUES('points', 1, 0)"), SQLITE_OK);
            write.setInt("points", read.getInt("points") + 1);
        });
        EXPECT_EQ(other.value("SELECT value FROM prefs WHERE key = 'points'"), 16);

        // Held back while another program holds the lock and writes the value: memory shows the
        // change at once, and once the file is free it is made again on what the file holds then,
        // not written over the other program's value.
        ASSERT_EQ(other.exec("BEGIN IMMEDIATE; INSERT OR REPLACE INTO prefs VALUES('points', 1, 100)"),
                  SQLITE_OK);
        store.setString("by", "before");
        store.update(addTen);
        store.setInt("after", 1);
        store.setInt("after", 2);
        EXPECT_FALSE(store.isPersistent());
        EXPECT_EQ(store.getInt("points"), 26);
        ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
    }
    store.checkpoint();
    EXPECT_TRUE(store.isPersistent());
    EXPECT_EQ(store.getInt("points"), 110);
    PreferenceStore reopened;
    ASSERT_TRUE(reopened.openFile(path_));
    EXPECT_EQ(reopened.getInt("points"), 110);
    EXPECT_EQ(reopened.getString("by"), "update");  // the later write of the two
    EXPECT_EQ(reopened.getInt("after"), 2);
}

TEST_F(PreferenceStoreTest, AReopenLeavesNoOldConnectionBehind) {
    const std::string second = dir_ + "/second.db";
    ASSERT_TRUE(PreferenceStore::open(path_));
    PreferenceStore::current().setInt("coins", 1);
    int duringReopen = -1;
    PreferenceStore::setConnectionHookForTests([&](sqlite3*) { duringReopen = descriptorsOn(path_); });
    ASSERT_TRUE(PreferenceStore::open(path_));
    PreferenceStore::setConnectionHookForTests(nullptr);
    EXPECT_EQ(duringReopen, 1) << "the old connection was still open while the new one started";
    EXPECT_EQ(descriptorsOn(path_), 1);
    EXPECT_EQ(PreferenceStore::current().getInt("coins"), 1);

    ASSERT_TRUE(PreferenceStore::open(second));
    EXPECT_EQ(descriptorsOn(path_), 0);
    EXPECT_FALSE(fs::exists(path_ + "-wal")) << "the last connection closes and tidies up";
    ASSERT_TRUE(PreferenceStore::current().openFile(path_));
    EXPECT_EQ(descriptorsOn(second), 0);
    PreferenceStore::close();
    EXPECT_EQ(descriptorsOn(path_), 0);
}

TEST_F(PreferenceStoreTest, ABatchIsSavedWhole) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        store.setInt("gone", 1);
        store.write(PreferenceStore::Batch().setInt("a", 1).setFloat("b", 2.5f).setString("c", "3").deleteKey(
            "gone"));
        store.write(PreferenceStore::Batch());
    }
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    EXPECT_EQ(store.getInt("a"), 1);
    EXPECT_EQ(store.getFloat("b"), 2.5f);
    EXPECT_EQ(store.getString("c"), "3");
    EXPECT_FALSE(store.hasKey("gone"));
}

TEST_F(PreferenceStoreTest, AnUnopenablePathFallsBackToMemory) {
    struct Case {
        const char* name;
        std::string path;
    };
    fs::create_directory(path_);
    const Case cases[] = {
        {"a folder in the way", path_},
        {"a missing folder", dir_ + "/missing/profile.db"},
        {"no path at all", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log(Log::platform());
        PreferenceStore store;
        EXPECT_FALSE(store.openFile(c.path));
        EXPECT_FALSE(store.isPersistent());
        ASSERT_EQ(log.errorLines().size(), 1u);
        EXPECT_NE(log.errorLines()[0].find(c.path), std::string::npos) << log.errorLines()[0];

        store.setInt("coins", 3);
        EXPECT_EQ(store.getInt("coins"), 3);
    }
    EXPECT_TRUE(fs::is_directory(path_));  // never moved: it is not ours
    EXPECT_TRUE(corruptCopies().empty());

    // Any byte may be in a path; the line stays one line.
    LogCapture log(Log::platform());
    PreferenceStore store;
    EXPECT_FALSE(store.openFile(dir_ + "/two\nlines/profile.db"));
    ASSERT_EQ(log.errorLines().size(), 1u);
    EXPECT_NE(log.errorLines()[0].find("/two\\nlines/profile.db"), std::string::npos) << log.errorLines()[0];
}

TEST_F(PreferenceStoreTest, TheProcessWideStore) {
    PreferenceStore::current().setInt("coins", 1);  // in memory until opened
    EXPECT_FALSE(PreferenceStore::current().isPersistent());

    ASSERT_TRUE(PreferenceStore::open(path_));
    EXPECT_TRUE(PreferenceStore::current().isPersistent());
    EXPECT_FALSE(PreferenceStore::current().hasKey("coins"));
    PreferenceStore::current().setInt("coins", 2);
    PreferenceStore::current().checkpoint();

    PreferenceStore::close();
    EXPECT_FALSE(PreferenceStore::current().isPersistent());
    EXPECT_EQ(PreferenceStore::current().getInt("coins", -1), -1);

    ASSERT_TRUE(PreferenceStore::open(path_));
    EXPECT_EQ(PreferenceStore::current().getInt("coins"), 2);
}

// Points the environment somewhere for one test.
class PreferenceStoreDefaultPathTest : public PreferenceStoreTest {
protected:
    void SetUp() override {
        PreferenceStoreTest::SetUp();
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        PreferenceStoreTest::TearDown();
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PreferenceStoreDefaultPathTest, UsesXdgDataHomeElseHomeAndCreatesTheFolder) {
    setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
    EXPECT_EQ(PreferenceStore::defaultPath(), dir_ + "/data/lodestone/profile.db");
    EXPECT_TRUE(fs::is_directory(dir_ + "/data/lodestone"));

    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(PreferenceStore::defaultPath(), dir_ + "/.local/share/lodestone/profile.db");
    EXPECT_TRUE(fs::is_directory(dir_ + "/.local/share/lodestone"));
}

TEST_F(PreferenceStoreDefaultPathTest, ARelativeHomeIsIgnored) {
    // Taken literally, a relative HOME would put the profile wherever the game was started from.
    const fs::path startedIn = fs::current_path();
    fs::current_path(dir_);
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "relative-home", 1);
    const std::string path = PreferenceStore::defaultPath();
    fs::current_path(startedIn);
    EXPECT_TRUE(path.empty() || path.starts_with("/")) << path;
    EXPECT_FALSE(fs::exists(dir_ + "/relative-home"));
}

TEST_F(PreferenceStoreDefaultPathTest, AFolderThatCannotBeMadeGivesNoPath) {
    std::ofstream(dir_ + "/file") << "in the way";
    setenv("XDG_DATA_HOME", (dir_ + "/file").c_str(), 1);
    LogCapture log(Log::platform());
    EXPECT_EQ(PreferenceStore::defaultPath(), "");
    EXPECT_EQ(log.errorLines().size(), 1u);
}

}  // namespace
}  // namespace ls
