// The store's values: defaults, types, reopening, deletion, batches and updates, the current
// store and the data folder.
#include "platform/store/preference_store_fixture.h"

namespace ls {
namespace {

// Runs the same reads on a store that was never opened and on one with a new file behind it, so
// both answer a missing key alike. The key is checked last, because a read that falls back to its
// default must not create it.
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

    // An empty optional means the read must give back the fallback passed in the loop.
    struct Case {
        const char* key;
        std::optional<int> asInt;
        std::optional<float> asFloat;
        std::optional<std::string> asString;
    };
    // The three values all stand for two, so a store that converted between types would be caught:
    // reading "string" as an int must give -1, not 2.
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
    // The earlier int 2 must not show through: a key has one value of one type, so the int read
    // now falls back to -1.
    EXPECT_EQ(store.getInt("int", -1), -1);
    EXPECT_EQ(store.getString("int"), "now text");
}

TEST_F(PreferenceStoreTest, ValuesSurviveReopeningExactly) {
    // Values that a detour through text or a narrower range would change: 0.1f has no exact binary
    // form, and the largest, the smallest denormal and infinity sit at the edges. They are
    // compared with plain equality after reopening.
    const float floats[] = {2.0f,
                            0.1f,
                            -3.25f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity()};
    // The length is given because the constructor would otherwise stop at the embedded null and
    // keep just "a". The last byte is not valid UTF-8, so the value must be stored as raw bytes.
    const std::string bytes("a\0b\xff", 4);
    {
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        for (std::size_t i = 0; i < std::size(floats); ++i)
            store.setFloat("f" + std::to_string(i), floats[i]);
        // NaN is kept out of the array because it never equals itself, and the loop below compares
        // with equality. SQLite turns a bound NaN into NULL, so it does not come back through a
        // plain REAL column by itself.
        store.setFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store.setInt("min", std::numeric_limits<int>::min());
        store.setInt("max", std::numeric_limits<int>::max());
        store.setString("empty", "");
        store.setString("bytes", bytes);
        // The quote would end a string literal if the key were pasted into the SQL text. Reading
        // it back under the same name shows that it was treated as data.
        store.setString("quote'); DROP TABLE prefs; --", "still a key");
    }
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    for (std::size_t i = 0; i < std::size(floats); ++i) {
        EXPECT_EQ(store.getFloat("f" + std::to_string(i), -1.0f), floats[i]);
        // Even 2.0f, a whole number, must still be a float after reopening, so the int read gives
        // -1.
        EXPECT_EQ(store.getInt("f" + std::to_string(i), -1), -1);
    }
    EXPECT_TRUE(std::isnan(store.getFloat("nan", 1.0f)));
    EXPECT_EQ(store.getInt("min"), std::numeric_limits<int>::min());
    EXPECT_EQ(store.getInt("max"), std::numeric_limits<int>::max());
    // An empty string is a stored value, not a missing one: the key exists and the fallback is not
    // used.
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
    // Deleting a key that does not exist is allowed and leaves the others alone.
    store.deleteKey("never set");
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_EQ(store.getInt("a", -1), -1);
    EXPECT_TRUE(store.hasKey("b"));

    store.deleteAll();
    EXPECT_FALSE(store.hasKey("b"));
    EXPECT_FALSE(store.hasKey("c"));

    store.setInt("a", 4);  // still writable afterwards, and the deletions were saved
    // Opened while the first store is still open, so what it reads had already been committed and
    // did not wait for a close.
    PreferenceStore reopened;
    ASSERT_TRUE(reopened.openFile(path_));
    EXPECT_EQ(reopened.getInt("a"), 4);
    EXPECT_FALSE(reopened.hasKey("b"));
}

// The child saves and then kills itself with SIGKILL, which runs no destructors, so nothing can
// flush or close the store for it. The parent then opens the same file and must find 1234.
TEST_F(PreferenceStoreTest, AWriteSurvivesTheProcessBeingKilledRightAfter) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        PreferenceStore store;
        // The child leaves through _exit, since a failed assertion would return into the test
        // runner and carry on as a second copy of it. Code 2 means the open failed, 3 that the
        // kill did not end the process.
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

TEST_F(PreferenceStoreTest, AnUpdateReadsAndWritesInOneTransaction) {
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    store.setInt("points", 5);
    // Reads through one argument and collects its writes in the other. It is used again further
    // down, where it has to run a second time on a newer value.
    auto addTen = [](PreferenceStore::Values& read, PreferenceStore::Batch& write) {
        write.setInt("points", read.getInt("points") + 10).setString("by", "update");
    };
    store.update(addTen);
    EXPECT_EQ(store.getInt("points"), 15);
    {
        // Another writer waits for the transaction: it could not have slipped in between.
        RawDb other(path_);
        store.update([&](PreferenceStore::Values& read, PreferenceStore::Batch& write) {
            // This connection sets no busy timeout, so the insert fails at once instead of waiting
            // for the transaction around it. The update then takes 15 to 16.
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
        // In memory this makes 16 + 10 = 26. The other program commits 100 meanwhile, so the
        // checkpoint runs the function again on that and saves 110. The writes before and after it
        // keep their order: "by" ends as "update" and "after" as 2.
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
    // The hook runs while the new connection is being set up, so it counts the descriptors at the
    // moment when an old one could still overlap. A result of -1 would mean that it never ran.
    PreferenceStore::setConnectionHookForTests([&](sqlite3*) { duringReopen = descriptorsOn(path_); });
    ASSERT_TRUE(PreferenceStore::open(path_));
    // The hook refers to a local variable of this test and is shared by all stores, so it is
    // cleared before anything else opens.
    PreferenceStore::setConnectionHookForTests(nullptr);
    EXPECT_EQ(duringReopen, 1) << "the old connection was still open while the new one started";
    EXPECT_EQ(descriptorsOn(path_), 1);
    EXPECT_EQ(PreferenceStore::current().getInt("coins"), 1);

    ASSERT_TRUE(PreferenceStore::open(second));
    EXPECT_EQ(descriptorsOn(path_), 0);
    EXPECT_FALSE(fs::exists(path_ + "-wal")) << "the last connection closes and tidies up";
    // Opening another file on the current store itself must let go of the previous one, just as
    // the static open does.
    ASSERT_TRUE(PreferenceStore::current().openFile(path_));
    EXPECT_EQ(descriptorsOn(second), 0);
    PreferenceStore::close();
    EXPECT_EQ(descriptorsOn(path_), 0);
}

TEST_F(PreferenceStoreTest, ABatchIsSavedWhole) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.openFile(path_));
        // Saved beforehand so that the batch's deletion has something to remove.
        store.setInt("gone", 1);
        store.write(PreferenceStore::Batch().setInt("a", 1).setFloat("b", 2.5f).setString("c", "3").deleteKey(
            "gone"));
        // An empty batch is accepted and changes nothing.
        store.write(PreferenceStore::Batch());
    }
    PreferenceStore store;
    ASSERT_TRUE(store.openFile(path_));
    EXPECT_EQ(store.getInt("a"), 1);
    EXPECT_EQ(store.getFloat("b"), 2.5f);
    EXPECT_EQ(store.getString("c"), "3");
    EXPECT_FALSE(store.hasKey("gone"));
}

TEST_F(PreferenceStoreTest, TheProcessWideStore) {
    PreferenceStore::current().setInt("coins", 1);  // in memory until opened
    EXPECT_FALSE(PreferenceStore::current().isPersistent());

    ASSERT_TRUE(PreferenceStore::open(path_));
    EXPECT_TRUE(PreferenceStore::current().isPersistent());
    // Opening replaces the store in memory, and what was set there is not carried into the file.
    EXPECT_FALSE(PreferenceStore::current().hasKey("coins"));
    PreferenceStore::current().setInt("coins", 2);
    PreferenceStore::current().checkpoint();

    PreferenceStore::close();
    EXPECT_FALSE(PreferenceStore::current().isPersistent());
    // After the close the current store is an empty one in memory, so the 2 saved in the file is
    // out of reach until the next open.
    EXPECT_EQ(PreferenceStore::current().getInt("coins", -1), -1);

    ASSERT_TRUE(PreferenceStore::open(path_));
    EXPECT_EQ(PreferenceStore::current().getInt("coins"), 2);
}

// Points the environment somewhere for one test.
class PreferenceStoreDefaultPathTest : public PreferenceStoreTest {
protected:
    // Remembers both variables before a test changes them. An unset variable is kept as an empty
    // optional, so that it differs from one set to an empty string.
    void SetUp() override {
        PreferenceStoreTest::SetUp();
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // The environment belongs to the whole process, so later tests would see the changes. A
    // variable that was unset is removed again, not set to an empty string.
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

    // A relative XDG_DATA_HOME is passed over, and the path is built from HOME with .local/share
    // below it.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(PreferenceStore::defaultPath(), dir_ + "/.local/share/lodestone/profile.db");
    EXPECT_TRUE(fs::is_directory(dir_ + "/.local/share/lodestone"));
}

TEST_F(PreferenceStoreDefaultPathTest, ARelativeHomeIsIgnored) {
    // Taken literally, a relative HOME would put the profile wherever the game was started from.
    const fs::path startedIn = fs::current_path();
    // Moves into the temporary folder so that a wrongly made relative folder would land where the
    // last check looks, and would be removed with the fixture.
    fs::current_path(dir_);
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "relative-home", 1);
    const std::string path = PreferenceStore::defaultPath();
    // Restored before the checks, since the working directory is shared by the process and the
    // fixture deletes this folder at the end.
    fs::current_path(startedIn);
    // Either no path or an absolute one passes.
    EXPECT_TRUE(path.empty() || path.starts_with("/")) << path;
    EXPECT_FALSE(fs::exists(dir_ + "/relative-home"));
}

TEST_F(PreferenceStoreDefaultPathTest, AFolderThatCannotBeMadeGivesNoPath) {
    // A plain file stands where the parent folder should be, so making a folder inside it fails
    // even for root, which file modes would not stop. The result is an empty path and one logged
    // error.
    std::ofstream(dir_ + "/file") << "in the way";
    setenv("XDG_DATA_HOME", (dir_ + "/file").c_str(), 1);
    LogCapture log(Log::platform());
    EXPECT_EQ(PreferenceStore::defaultPath(), "");
    EXPECT_EQ(log.errorLines().size(), 1u);
}

}  // namespace
}  // namespace ls
