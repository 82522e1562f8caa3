#pragma once
// What the parts of the preference store share (preference_store_file.cpp opens and falls back,
// store_files.cpp tells what a file is, preference_store.cpp reads and writes values). Included by
// those files only.

#include <sqlite3.h>

#include <chrono>
#include <string>

#include "platform/store/preference_store.h"

namespace ls::store_detail {

// Long enough to ride out another process's checkpoint, short enough not to stall a frame: a save
// that still finds the file locked goes to memory and is retried later.
inline constexpr int kBusyTimeoutMs = 20;
// At the start, before any scene has read a value, a lock is waited out longer: a session begun on
// defaults would write some of them back (a name field echoing "You") over the real profile.
inline constexpr int kStartBusyTimeoutMs = 1500;
// How often writes held back in memory are tried on the file again.
inline constexpr auto kRetryEvery = std::chrono::seconds(1);
// Marks the game's own files; any other database is left alone.
inline constexpr int kApplicationId = 0x4c4f4453;  // "LODS"
inline constexpr int kSchemaVersion = 1;
// What the tester's kill switch ends the process with.
inline constexpr int kKilledStatus = 86;

// Saves never checkpoint (that took 10 ms and more at times); scene loads do, and a save does only
// once the log has grown past this, which a session of play does not reach.
inline constexpr long long kWalCheckpointBytes = 16LL << 20;

// The value column is ANY in a STRICT table, so SQLite stores exactly the storage class it is given
// (a float 2.0 stays REAL); the type column is still what reads check, so a read never converts.
inline constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value ANY) STRICT";

// Resets a statement and drops its bindings when a call is done with it, so no statement holds a
// read transaction open or points at a caller's string afterwards.
inline void release(sqlite3_stmt* stmt) {
    if (!stmt) return;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

struct StatementUse {
    sqlite3_stmt* stmt;
    ~StatementUse() { release(stmt); }
};

// Only these say the file itself is bad; anything else (locked, full, read-only, an I/O error) is
// the machine's trouble and the file is left where it is.
inline bool isDamage(int rc) {
    return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
}

// The machine's passing trouble, worth trying again: a lock, a full disk, an I/O error.
inline bool isPassing(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_FULL ||
           primary == SQLITE_IOERR;
}

inline std::string dbError(sqlite3* db, int rc) {
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// Runs statements that return nothing the caller needs.
inline int exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return rc;
}

}  // namespace ls::store_detail

namespace ls {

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

}  // namespace ls
