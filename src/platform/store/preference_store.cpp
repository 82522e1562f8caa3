#include "platform/store/preference_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/app/browser.h"
#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace ls {

namespace {

// Long enough to ride out another process's checkpoint, short enough not to stall a frame for long.
constexpr int kBusyTimeoutMs = 250;

// The value column is ANY in a STRICT table, so SQLite stores exactly the storage class it is given
// (a float 2.0 stays REAL); the type column is still what reads check, so a read never converts.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value ANY) STRICT";

// Resets a statement and drops its bindings when a call is done with it, so no statement holds a
// read transaction open or points at a caller's string afterwards.
void release(sqlite3_stmt* stmt) {
    if (!stmt) return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

struct StatementUse {
    sqlite3_stmt* stmt;
    ~StatementUse() { release(stmt); }
};

bool isTransient(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

std::string dbError(sqlite3* db, int rc) {
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// Runs statements that return nothing the caller needs.
int exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc;
}

bool removeIfPresent(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    return !fs::exists(fs::symlink_status(p, ec));
}

// Moves the file and its journal side files to "<path>.corrupt-<unix seconds>" (a counter appended
// if that is taken). Side files must not stay behind: SQLite would replay a stale WAL or hot journal
// into the fresh file. Returns the new name, or "" with `error` set.
std::string moveAside(const std::string& path, std::string& error) {
    const std::string stamp = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) target = stamp + "." + std::to_string(n);

    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return "";
    }
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        const fs::path from = path + side;
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, target + side, ec);
        if (ec && !removeIfPresent(from)) {
            error = "moved it to " + target + " but cannot move " + from.string() + ": " + ec.message();
            return "";
        }
    }
    return target;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "";
}

struct InstanceSlot {
    std::mutex mutex;
    std::unique_ptr<PreferenceStore> store;
};

InstanceSlot& instance() {
    static InstanceSlot slot;
    return slot;
}

}  // namespace

struct PreferenceStore::Statements {
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;

    ~Statements() {
        for (sqlite3_stmt* s : {get, set, has, remove, removeAll}) sqlite3_finalize(s);
    }
};

PreferenceStore::PreferenceStore() {
    startMemory();
}

PreferenceStore::~PreferenceStore() {
    closeDb();
}

std::string PreferenceStore::defaultPath() {
    // A page has no user folder; its persistent folder survives reloads.
    if (const std::string kept = persistentFolder(); !kept.empty()) return kept + "/profile.db";
    fs::path base;
    // Per XDG, a relative XDG_DATA_HOME is invalid and ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const std::string home = homeFolder();
        if (home.empty()) {
            Log::platform().error(
                "Preferences: no data folder (neither XDG_DATA_HOME nor a home folder is set)");
            return "";
        }
        base = fs::path(home) / ".local" / "share";
    }
    const fs::path folder = base / "lodestone";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        Log::platform().error("Preferences: cannot create " + folder.string() + ": " + ec.message());
        return "";
    }
    return (folder / "profile.db").string();
}

bool PreferenceStore::open(const std::string& path) {
    InstanceSlot& slot = instance();
    std::lock_guard lock(slot.mutex);
    // Close the old store first so reopening the same file never has two connections on it.
    slot.store.reset();
    slot.store = std::make_unique<PreferenceStore>();
    return slot.store->openFile(path);
}

PreferenceStore& PreferenceStore::current() {
    InstanceSlot& slot = instance();
    std::lock_guard lock(slot.mutex);
    if (!slot.store) slot.store = std::make_unique<PreferenceStore>();
    return *slot.store;
}

void PreferenceStore::close() {
    InstanceSlot& slot = instance();
    std::lock_guard lock(slot.mutex);
    slot.store.reset();
}

bool PreferenceStore::openFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    closeDb();
    if (path.empty()) {
        Log::platform().error("Preferences: no file to open; preferences will not be saved this session");
        startMemory();
        return false;
    }

    std::string error;
    bool transient = false;
    if (initialise(path, error, transient)) return true;
    closeDb();

    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (transient || !fs::is_regular_file(status)) {
        // Not the file's fault, or nothing of ours to move (a folder in the way, a missing parent).
        Log::platform().error("Preferences: cannot open " + path + " (" + error +
                              "); preferences will not be saved this session");
        startMemory();
        return false;
    }

    std::string moveError;
    const std::string moved = moveAside(path, moveError);
    if (moved.empty()) {
        Log::platform().error("Preferences: " + path + " is unusable (" + error +
                              ") and cannot be moved aside (" + moveError +
                              "); preferences will not be saved this session");
        startMemory();
        return false;
    }

    std::string freshError;
    if (initialise(path, freshError, transient)) {
        Log::platform().error("Preferences: " + path + " is unusable (" + error + "); moved it to " + moved +
                              " and started a new one");
        return true;
    }
    closeDb();
    Log::platform().error("Preferences: " + path + " is unusable (" + error + "); moved it to " + moved +
                          " but cannot start a new one (" + freshError +
                          "); preferences will not be saved this session");
    startMemory();
    return false;
}

void PreferenceStore::openMemory() {
    std::lock_guard lock(mutex_);
    closeDb();
    startMemory();
}

bool PreferenceStore::isPersistent() const {
    std::lock_guard lock(mutex_);
    return !path_.empty();
}

bool PreferenceStore::initialise(const std::string& path, std::string& error, bool& transient) {
    transient = false;
    // Not URI mode, so the path is always taken literally.
    int rc = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = dbError(db_, rc);
        transient = isTransient(rc);
        return false;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // SQLite quietly opens an unwritable file read-only; every write would then fail.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        error = "the file is read-only";
        return false;
    }

    // Garbage only shows up at the first read, so read before anything else.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        const auto* result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        if (!result || std::string_view(result) != "ok") {
            // The report spans lines; the log wants one.
            error = std::string("integrity check failed: ") + (result ? result : "no result");
            std::replace(error.begin(), error.end(), '\n', ' ');
            sqlite3_finalize(check);
            return false;
        }
    } else {
        error = dbError(db_, rc);
        transient = isTransient(rc);
        sqlite3_finalize(check);
        return false;
    }
    sqlite3_finalize(check);

    // WAL with synchronous=NORMAL: a commit is one append, and survives the process dying (only a
    // power cut can lose the last few).
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", kCreateTable}) {
        rc = exec(db_, sql, error);
        if (rc != SQLITE_OK) {
            transient = isTransient(rc);
            return false;
        }
    }
    if (!prepareAll(error)) return false;
    path_ = path;
    return true;
}

void PreferenceStore::startMemory() {
    std::string error;
    int rc = sqlite3_open_v2(":memory:", &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = dbError(db_, rc);
    } else if (exec(db_, kCreateTable, error) == SQLITE_OK && prepareAll(error)) {
        return;
    }
    // Only out of memory gets here; reads then give defaults and writes log.
    Log::platform().error("Preferences: cannot start an in-memory store (" + error + ")");
    closeDb();
}

void PreferenceStore::closeDb() {
    stmts_.reset();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    path_.clear();
}

bool PreferenceStore::prepareAll(std::string& error) {
    auto stmts = std::make_unique<Statements>();
    const std::pair<sqlite3_stmt**, const char*> sources[] = {
        {&stmts->get, "SELECT type, value FROM prefs WHERE key = ?1"},
        {&stmts->set, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"},
        {&stmts->has, "SELECT 1 FROM prefs WHERE key = ?1"},
        {&stmts->remove, "DELETE FROM prefs WHERE key = ?1"},
        {&stmts->removeAll, "DELETE FROM prefs"},
    };
    for (const auto& [stmt, sql] : sources) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
    }
    stmts_ = std::move(stmts);
    return true;
}

sqlite3_stmt* PreferenceStore::findValue(const std::string& key, ValueType type) {
    if (!stmts_) return nullptr;
    sqlite3_stmt* stmt = stmts_->get;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && sqlite3_column_int(stmt, 0) == static_cast<int>(type)) return stmt;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Log::platform().error("Preferences: cannot read \"" + key + "\": " + sqlite3_errmsg(db_));
    release(stmt);
    return nullptr;
}

void PreferenceStore::runWrite(sqlite3_stmt* stmt, const char* what, const std::string& key) {
    StatementUse use{stmt};
    const int rc = stmt ? sqlite3_step(stmt) : SQLITE_MISUSE;
    if (rc == SQLITE_DONE) return;
    std::string line = std::string("Preferences: cannot ") + what;
    if (!key.empty()) line += " \"" + key + "\"";
    line += std::string(": ") + (stmt ? sqlite3_errmsg(db_) : "no store open");
    Log::platform().error(line);
}

int PreferenceStore::getInt(const std::string& key, int def) {
    std::lock_guard lock(mutex_);
    StatementUse use{findValue(key, ValueType::Int)};
    return use.stmt ? sqlite3_column_int(use.stmt, 1) : def;
}

float PreferenceStore::getFloat(const std::string& key, float def) {
    std::lock_guard lock(mutex_);
    StatementUse use{findValue(key, ValueType::Float)};
    if (!use.stmt) return def;
    // SQLite stores a NaN as NULL.
    if (sqlite3_column_type(use.stmt, 1) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(sqlite3_column_double(use.stmt, 1));
}

std::string PreferenceStore::getString(const std::string& key, std::string def) {
    std::lock_guard lock(mutex_);
    StatementUse use{findValue(key, ValueType::String)};
    if (!use.stmt) return def;
    const auto* text = static_cast<const char*>(sqlite3_column_blob(use.stmt, 1));
    const int size = sqlite3_column_bytes(use.stmt, 1);
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

bool PreferenceStore::hasKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (!stmts_) return false;
    StatementUse use{stmts_->has};
    sqlite3_bind_text(use.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(use.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Log::platform().error("Preferences: cannot read \"" + key + "\": " + sqlite3_errmsg(db_));
    return rc == SQLITE_ROW;
}

void PreferenceStore::setInt(const std::string& key, int value) {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* stmt = stmts_ ? stmts_->set : nullptr;
    if (stmt) {
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::Int));
        sqlite3_bind_int(stmt, 3, value);
    }
    runWrite(stmt, "save", key);
}

void PreferenceStore::setFloat(const std::string& key, float value) {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* stmt = stmts_ ? stmts_->set : nullptr;
    if (stmt) {
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::Float));
        sqlite3_bind_double(stmt, 3, static_cast<double>(value));
    }
    runWrite(stmt, "save", key);
}

void PreferenceStore::setString(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* stmt = stmts_ ? stmts_->set : nullptr;
    if (stmt) {
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::String));
        // data() is never null, so an empty string is stored as empty text, not NULL.
        sqlite3_bind_text(stmt, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    }
    runWrite(stmt, "save", key);
}

void PreferenceStore::deleteKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* stmt = stmts_ ? stmts_->remove : nullptr;
    if (stmt) sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    runWrite(stmt, "delete", key);
}

void PreferenceStore::deleteAll() {
    std::lock_guard lock(mutex_);
    runWrite(stmts_ ? stmts_->removeAll : nullptr, "delete all keys", "");
}

void PreferenceStore::checkpoint() {
    std::lock_guard lock(mutex_);
    if (!db_ || path_.empty()) return;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Busy only means another connection is mid-checkpoint; the next call catches up.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        Log::platform().error("Preferences: cannot checkpoint " + path_ + ": " + sqlite3_errmsg(db_));
}

}  // namespace ls
