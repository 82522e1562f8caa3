#pragma once
// The player's persistent preferences: ints, floats and strings by key, in one SQLite file.
// Every write is committed on its own, so a value set survives the process being killed just after.

#include <memory>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace ls {

class PreferenceStore {
public:
    // An in-memory store until openFile or openMemory is called; reads give defaults.
    PreferenceStore();
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // "$XDG_DATA_HOME/lodestone/profile.db", else "~/.local/share/lodestone/profile.db"; creates the
    // folder. Returns "" (with an error line in the platform log) if no data folder can be found.
    static std::string defaultPath();

    // Opens `path` as the process-wide current store, replacing any previous one. Returns true if the
    // store is backed by that file (a corrupt one having been moved aside), false if it fell back to
    // memory. Main thread only; invalidates references obtained from current().
    static bool open(const std::string& path = defaultPath());
    // The process-wide store; an in-memory one if none was opened. The reference stays valid until
    // the next open() or close().
    static PreferenceStore& current();
    // Closes the process-wide store; current() then gives a fresh in-memory one. Main thread only.
    static void close();

    // Closes what this store had open and opens `path`. An unopenable or corrupt file is renamed to
    // "<path>.corrupt-<unix seconds>" and a fresh one started, with an error line in the platform
    // log. Returns true if backed by a file at `path`, false if it fell back to memory. Never throws.
    bool openFile(const std::string& path);
    // Closes what this store had open and starts an empty in-memory store.
    void openMemory();
    // Whether values are saved to a file (false when in memory).
    bool isPersistent() const;

    // Reads give `def` if the key is missing or holds another type, or the read fails.
    int getInt(const std::string& key, int def = 0);
    float getFloat(const std::string& key, float def = 0.0f);
    std::string getString(const std::string& key, std::string def = "");
    bool hasKey(const std::string& key);

    // Writes replace the key's value and type and are committed before they return; a failure is
    // an error line in the platform log.
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    // Any bytes, including none: an empty string reads back as empty, not as the default.
    void setString(const std::string& key, const std::string& value);
    void deleteKey(const std::string& key);
    void deleteAll();

    // Copies the write-ahead log into the database without waiting for readers. Call at a scene
    // load, so the automatic checkpoint seldom lands on a write during play.
    void checkpoint();

private:
    enum class ValueType : int { Int = 1, Float = 2, String = 3 };
    struct Statements;

    // `transient` is set when the failure is not the file's fault (locked by another process, disk
    // full, out of memory), so the file must not be moved aside.
    bool initialise(const std::string& path, std::string& error, bool& transient);
    void startMemory();
    void closeDb();
    bool prepareAll(std::string& error);
    sqlite3_stmt* findValue(const std::string& key, ValueType type);
    void runWrite(sqlite3_stmt* stmt, const char* what, const std::string& key);

    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Statements> stmts_;
    std::string path_;  // empty when in memory
};

}  // namespace ls
