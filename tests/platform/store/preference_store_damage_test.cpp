// Files that are not a profile of ours: damaged ones moved aside, other programs' databases left
// alone, paths that cannot be opened.
#include "platform/store/preference_store_fixture.h"

namespace ls {
namespace {

// Each case spoils the file at path_, opens it, and expects a working empty store there, with the
// damaged file kept whole under another name and one log line saying why.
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
                 // The inner scope closes the store before the file is overwritten, so its own
                 // writes cannot land on top of the damage. The 2000 keys make the file long
                 // enough to have a page at the offset hit below.
                 PreferenceStore store;
                 ASSERT_TRUE(store.openFile(path));
                 for (int i = 0; i < 2000; ++i) store.setInt("key" + std::to_string(i), i);
             }
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             // Offset 12288 is where the fourth page starts when pages are 4096 bytes. The file
             // header and first page stay whole, which is why the file still opens.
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
                 // SQLite normally folds the log into the database when the last connection
                 // closes. Turning that off leaves the 'late' row in the -wal file, so the case
                 // starts with a log that matters.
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
             // Replacing the table leaves the application id as it was. The file therefore still
             // claims to be ours and is moved aside, whereas the same table without the mark is
             // left alone in AnotherProgramsDatabaseIsLeftUntouched.
             ASSERT_EQ(raw.exec("DROP TABLE prefs; CREATE TABLE prefs(k, v)"), SQLITE_OK);
         },
         "a table that is not ours"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(path_);
        // Size and log are noted before the opening, since that is what moves the files away.
        const auto size = fs::file_size(path_);
        const bool hadLog = fs::exists(path_ + "-wal");
        const std::string log0 = bytesOf(path_ + "-wal");
        LogCapture log(Log::platform());
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        EXPECT_TRUE(store.isPersistent());

        std::vector<std::string> copies;
        // A moved -wal or -shm carries the copy's name plus its suffix, so these are filtered out
        // to count databases only.
        for (const std::string& name : corruptCopies())
            if (!name.ends_with("-wal") && !name.ends_with("-shm")) copies.push_back(name);
        ASSERT_EQ(copies.size(), 1u);
        const std::string moved = dir_ + "/" + copies[0];
        EXPECT_EQ(fs::file_size(moved), size);
        // Its side files went with it, as they were; none is left to be replayed into the new file.
        if (hadLog) {
            EXPECT_EQ(bytesOf(moved + "-wal"), log0);
            // The new store may keep a log of its own at this path; it just must not be the old
            // one.
            EXPECT_NE(bytesOf(path_ + "-wal"), log0);
        }

        ASSERT_EQ(log.errorLines().size(), 1u);
        const std::string line = log.errorLines()[0];
        EXPECT_NE(line.find(path_), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;

        // The damaged-page cases had saved 5 under this key, so the default coming back shows that
        // the new file took over nothing.
        EXPECT_EQ(store.getInt("key5", -1), -1);
        store.setInt("key5", 6);
        // A second store opens the same file while the first is still open, and must find the
        // value saved and nothing more to report.
        PreferenceStore reopened;
        ASSERT_TRUE(reopened.openFile(path_));
        EXPECT_EQ(reopened.getInt("key5"), 6);
        EXPECT_EQ(log.errorLines().size(), 1u);

        // Clearing the copies, side files included, lets the next case count exactly one again.
        // The healthy file at path_ stays and is what the next case spoils.
        for (const std::string& name : corruptCopies()) fs::remove(dir_ + "/" + name);
    }
}

TEST_F(PreferenceStoreTest, AMoveAsideNeverOverwritesAnEarlierCopy) {
    // Copies from earlier damage, under every name this second (or the next) could give.
    const long long now = static_cast<long long>(std::time(nullptr));
    std::vector<std::string> earlier;
    // If now were 100, the taken names would end in 100, 100.2, 101 and 101.2. A move in either
    // second finds both its plain name and its ".2" name in use and has to go on to another.
    for (long long t : {now, now + 1})
        for (const char* suffix : {"", ".2"}) {
            const std::string name = dir_ + "/profile.db.corrupt-" + std::to_string(t) + suffix;
            // Each file holds its own name, so an overwritten or swapped copy shows up in the
            // comparison below.
            std::ofstream(name, std::ios::binary) << "earlier " << name;
            earlier.push_back(name);
        }
    std::ofstream(path_, std::ios::binary) << std::string(4096, 'x');
    LogCapture log(Log::platform());
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    for (const std::string& name : earlier) EXPECT_EQ(bytesOf(name), "earlier " + name);

    // The new copy is found by its content, because its name depends on the second in which the
    // move happened.
    std::vector<std::string> moved;
    for (const std::string& name : corruptCopies())
        if (bytesOf(dir_ + "/" + name) == std::string(4096, 'x')) moved.push_back(dir_ + "/" + name);
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(log.errorLines().size(), 1u);
    // The log line must say where the file went, so that a player's data can be found again.
    EXPECT_NE(log.errorLines()[0].find(moved[0]), std::string::npos) << log.errorLines()[0];
}

TEST_F(PreferenceStoreTest, AnotherProgramsDatabaseIsLeftUntouched) {
    struct Case {
        const char* sql;
        bool logLeftBeside;      // the other program in WAL mode, its log not yet checkpointed
        bool indexGone = false;  // and its -shm removed since
    };
    // The refused files include near misses: our table with a second one beside it, our table
    // under another application id, and a table named prefs with other columns. The WAL cases add
    // a database whose latest rows may be only in its log.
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
        // Side files go too, or a log left by the previous case would lie beside the new database.
        for (const char* side : {"", "-wal", "-shm"}) fs::remove(path_ + side);
        {
            RawDb other(path_);
            ASSERT_EQ(other.exec(c.sql), SQLITE_OK);
            // This must be set before the scope ends, because closing the connection is what would
            // fold in the log and delete it.
            if (c.logLeftBeside) sqlite3_db_config(other.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        if (c.indexGone) fs::remove(path_ + "-shm");
        // Checks the setup itself: a log must be there in just the cases meant to have one.
        ASSERT_EQ(fs::exists(path_ + "-wal"), c.logLeftBeside);
        const std::string before = bytesOf(path_), logBefore = bytesOf(path_ + "-wal");
        LogCapture log(Log::platform());
        PreferenceStore store;
        EXPECT_FALSE(store.openFile(path_));
        ASSERT_EQ(log.errorLines().size(), 1u);
        EXPECT_NE(log.errorLines()[0].find(path_), std::string::npos) << log.errorLines()[0];
        // A refused store still works, but from memory; the byte comparisons below show that this
        // value never reaches the other program's file.
        store.setInt("coins", 1);
        EXPECT_EQ(store.getInt("coins"), 1);
        EXPECT_EQ(bytesOf(path_), before);
        EXPECT_EQ(fs::exists(path_ + "-wal"), c.logLeftBeside);
        EXPECT_EQ(bytesOf(path_ + "-wal"), logBefore);
        // The index file must be neither created nor removed. In the last case it was gone
        // beforehand, so it must still be missing, even though reading a WAL database normally
        // creates one.
        EXPECT_EQ(fs::exists(path_ + "-shm"), c.logLeftBeside && !c.indexGone);
        EXPECT_TRUE(corruptCopies().empty());
    }
}

TEST_F(PreferenceStoreTest, OnlyAFileThatIsPlainlyNoDatabaseIsCalledOne) {
    {
        // Creates a real profile first, as the table below copies its bytes.
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
    }
    struct Case {
        const char* name;
        std::string bytes;  // written to the file; "-" for no file at all
        bool plainlyNot;
    };
    // The answer is yes only when there are bytes and they do not begin like a database. A missing
    // file and an empty one give no, as SQLite can start a new database from either. The damaged
    // profile keeps the first 100 bytes, the length of SQLite's header, so it also gives no and
    // its damage is left for the opening to find.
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
        // Without this, the "no file" case would find the bytes of the case before it.
        fs::remove(other);
        if (c.bytes != "-") std::ofstream(other, std::ios::binary) << c.bytes;
        EXPECT_EQ(PreferenceStore::isPlainlyNotADatabase(other), c.plainlyNot);
    }
    EXPECT_FALSE(PreferenceStore::isPlainlyNotADatabase(dir_)) << "a folder is left to the opening";
}

// Reads the mark a new file gets, wipes it to imitate an older file, and expects the next opening
// to accept the file and put the same mark back.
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
        // With both ids at 0, only the table layout can show that the file is ours. It must open
        // with its coins intact and without an error line, unlike an unmarked file holding other
        // tables.
        LogCapture log(Log::platform());
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        EXPECT_EQ(store.getInt("coins"), 9);
        EXPECT_TRUE(log.errorLines().empty());
    }
    // Read only after the store has closed, through a separate connection, so this is what was
    // really written to the file.
    RawDb raw(path_);
    EXPECT_EQ(raw.value("PRAGMA application_id"), mark);
}

TEST_F(PreferenceStoreTest, AnUnopenablePathFallsBackToMemory) {
    struct Case {
        const char* name;
        std::string path;
    };
    // A folder at the profile's own path makes the first case fail to open as a file.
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

        // Saving and reading must go on working for the session even though nothing is kept.
        store.setInt("coins", 3);
        EXPECT_EQ(store.getInt("coins"), 3);
    }
    EXPECT_TRUE(fs::is_directory(path_));  // never moved: it is not ours
    EXPECT_TRUE(corruptCopies().empty());

    // Any byte may be in a path; the line stays one line.
    LogCapture log(Log::platform());
    PreferenceStore store;
    // The folder does not exist, so the opening fails and its path is logged. The line break in
    // the name must appear there as a backslash and an n, two characters, to keep one error on one
    // line.
    EXPECT_FALSE(store.openFile(dir_ + "/two\nlines/profile.db"));
    ASSERT_EQ(log.errorLines().size(), 1u);
    EXPECT_NE(log.errorLines()[0].find("/two\\nlines/profile.db"), std::string::npos) << log.errorLines()[0];
}

}  // namespace
}  // namespace ls
