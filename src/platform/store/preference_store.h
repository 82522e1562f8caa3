#pragma once
// The player's persistent preferences: ints, floats and strings by key, in one SQLite file.
// Every write is committed on its own, so a value set survives the process being killed just after;
// values that change together are written as one batch in one transaction, and a change that reads
// what it writes (an award added to a total) is one immediate transaction.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ls {

class PreferenceStore {
public:
    // Writes that are saved together or not at all.
    class Batch {
    public:
        Batch& setInt(const std::string& key, int value);
        Batch& setFloat(const std::string& key, float value);
        Batch& setString(const std::string& key, const std::string& value);
        Batch& deleteKey(const std::string& key);
        bool empty() const { return ops_.empty(); }

    private:
        friend class PreferenceStore;
        struct Op {
            std::string key;
            std::variant<std::monostate, int, float, std::string> value;  // monostate: delete
            bool everything = false;                                      // delete every key
        };
        std::vector<Op> ops_;
    };

    // What an update reads: the values as they stand inside its transaction.
    class Values {
    public:
        int getInt(const std::string& key, int def = 0);
        float getFloat(const std::string& key, float def = 0.0f);
        std::string getString(const std::string& key, std::string def = "");

    private:
        friend class PreferenceStore;
        explicit Values(PreferenceStore& store) : store_(store) {}
        PreferenceStore& store_;
    };

    // An in-memory store until openFile or openMemory is called; reads give defaults.
    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The game's folder for its files: "$XDG_DATA_HOME/lodestone", else "~/.local/share/lodestone";
    // creates it. Returns "" (with an error line in the platform log) if there is none.
    static std::string dataFolder();
    // "<dataFolder>/profile.db", or "" when there is no data folder.
    static std::string defaultPath();

    // The current store belongs to the current engine (engine.h: run state): a new engine starts
    // with an in-memory one, and destroying the engine closes it. A store made on its own (tests)
    // needs no engine.
    // Opens `path` as the current store, replacing any previous one. Returns true if the store is
    // backed by that file (a corrupt one having been moved aside), false if it fell back to memory.
    // Main thread only; invalidates references obtained from current().
    static bool open(const std::string& path = defaultPath());
    // The current store; an in-memory one if none was opened. The reference stays valid until the
    // next open() or close(), or the engine's end.
    static PreferenceStore& current();
    // Closes the current store; current() then gives a fresh in-memory one. Main thread only.
    static void close();

    // Called once per run (engine), with one line, the first time a store falls back to memory (so
    // the player hears of it even when the log goes to a file). Empty by default.
    static void setFallbackNotice(std::function<void(const std::string&)> notice);
    // Called on every new file connection before it is used; lets tests stand in for a full disk
    // (PRAGMA max_page_count). Empty by default; the current engine's, as the notice is.
    static void setConnectionHookForTests(std::function<void(sqlite3*)> hook);

    // Whether `path` is a file with bytes that do not start as a SQLite database does (an empty or
    // missing file, a folder or an unreadable file is not plainly anything).
    static bool isPlainlyNotADatabase(const std::string& path);

    // Closes what this store had open and opens `path`. Only a file that is not a database, fails
    // its integrity check or holds a table that is not ours is renamed (with its side files) to
    // "<path>.corrupt-<unix seconds>" and a fresh one started. Another program's database is left
    // untouched: it is told from its header and read, if at all, without writing. A file that can
    // be read but not written is copied into memory. A file that is locked or on a full disk is
    // tried again as held-back writes are: read as soon as it can be, and the session's changes
    // saved to it once it takes writes. Each fallback is one error line in the platform log.
    // Returns true if backed by a file at `path` now, false if the session runs in memory for now
    // or for good. Never throws.
    bool openFile(const std::string& path);
    // Closes what this store had open and starts an empty in-memory store.
    void openMemory();
    // Whether values are being saved to a file right now (false in memory, and while saves are
    // held back because the file is locked or full).
    bool isPersistent() const;

    // Reads give `def` if the key is missing or holds another type, or the read fails.
    int getInt(const std::string& key, int def = 0);
    float getFloat(const std::string& key, float def = 0.0f);
    std::string getString(const std::string& key, std::string def = "");
    bool hasKey(const std::string& key);

    // Writes replace the key's value and type and are committed before they return. A write the
    // file refuses (locked, full, an I/O error) is kept in memory, with one error line, and saved
    // when the file takes writes again.
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    // Any bytes, including none: an empty string reads back as empty, not as the default.
    void setString(const std::string& key, const std::string& value);
    void deleteKey(const std::string& key);
    void deleteAll();
    // All of the batch's writes in one transaction.
    void write(const Batch& batch);
    // Runs `change` inside one immediate transaction: what it reads from `read` is what the file
    // holds until its `write` batch is committed, even with another process on the same profile.
    // While the file refuses writes, `change` is run on memory and kept, to be run again on the
    // file once it takes them (so it adds to what another process wrote meanwhile): it must hold
    // what it needs by value.
    void update(const std::function<void(Values& read, Batch& write)>& change);

    // Copies the write-ahead log into the database without waiting for readers, saves writes held
    // back in memory if the file takes them again, and opens a file that was locked or full at the
    // start. Call at a scene load: saves never checkpoint, unless the log passes a size.
    void checkpoint();

private:
    enum class ValueType : int { Int = 1, Float = 2, String = 3 };
    struct Statements;
    // One held-back change: a batch, or an update to run again on the file.
    struct Change {
        std::vector<Batch::Op> ops;
        std::function<void(Values&, Batch&)> update;
    };

    enum class Attach { Done, Later, Never };

    void startMemory();
    bool mergeIntoMemory(sqlite3* from);
    // One try at opening path_; `waitMs` is how long a lock on reading it is waited out.
    Attach attach(std::string& line, int waitMs);
    void configure(sqlite3* db);
    static int onWalCommit(void* self, sqlite3* db, const char* name, int frames);
    void checkpointIfLong();
    void closeDb();
    void fallBack(const std::string& line);
    std::unique_ptr<Statements> prepareAll(sqlite3* db, std::string& error);
    sqlite3* db() const { return mem_ && !readFile_ ? mem_ : file_; }
    Statements* stmts() const;
    sqlite3_stmt* findValue(const std::string& key, ValueType type);
    int readInt(const std::string& key, int def);
    float readFloat(const std::string& key, float def);
    std::string readString(const std::string& key, std::string def);
    void apply(const std::vector<Batch::Op>& ops);
    bool applyToMemory(const std::vector<Batch::Op>& ops);
    int runOps(sqlite3* db, Statements& s, const std::vector<Batch::Op>& ops, std::string& error,
               bool inTransaction = false);
    void holdBack(const std::string& error);
    // `closing`: the last chance, so a lock is waited out longer.
    void retryHeldBack(bool now, bool closing = false);
    void startReplay();
    int runChange(sqlite3* db, Statements& s, const Change& change, std::string& error);
    std::size_t heldCount() const;
    void committed();

    mutable std::mutex mutex_;
    sqlite3* file_ = nullptr;  // the profile file; null when running in memory only
    sqlite3* mem_ = nullptr;   // the in-memory store, or the copy writes go to while held back
    std::unique_ptr<Statements> fileStmts_;
    std::unique_ptr<Statements> memStmts_;
    std::string path_;               // the file, while file_ is open or while it is waited for
    bool waiting_ = false;           // the file was locked or full at the start and is tried again
    bool readWhileWaiting_ = false;  // what it held has been read into memory meanwhile
    long long walFrames_ = 0;        // frames in the write-ahead log after the last commit
    long long checkpointAt_ = 0;     // how many frames make a save checkpoint
    long long walLimit_ = 0;         // kWalCheckpointBytes in frames of this file
    // Keys written to memory while the file refused writes; deleteAll() sets everything.
    std::set<std::string> held_;
    bool heldAll_ = false;
    // Once an update is held back, every change from then on, in order (held_ and heldAll_ folded
    // into the first): replayed on the file, so an update adds to what the file holds by then
    // rather than overwriting what another process wrote meanwhile.
    std::vector<Change> replay_;
    bool readFile_ = false;  // reads go to the file while the replay runs on it
    std::chrono::steady_clock::time_point lastRetry_{};
    long long exitAfterCommits_ = 0;  // a tester's kill switch; 0 off
    long long commits_ = 0;
};

}  // namespace ls
