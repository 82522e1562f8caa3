// Opening the store: the data folder, a file checked as ours (moved aside when damaged), and the
// fall back to memory when the file cannot be used.

#include "platform/app/browser.h"
#include "platform/store/preference_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/store_internal.h"

namespace fs = std::filesystem;

namespace ls {

using namespace store_detail;

namespace {

// Success is judged by the path being gone afterwards, so a file that was never there also counts
// as removed. symlink_status makes a dangling link count as present.
bool removeIfPresent(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
    return !fs::exists(fs::symlink_status(p, ec));
}

// Moves the file and its journal side files to "<path>.corrupt-<unix seconds>" (a counter appended
// if that is taken). Side files must not stay behind: SQLite would replay a stale WAL or hot journal
// into the fresh file. Returns the new name, or "" with `error` set.
std::string moveAside(const std::string& path, std::string& error) {
    // With path "/d/profile.db" at second 1700000000 the target is
    // "/d/profile.db.corrupt-1700000000"; if that name is taken, ".2" is appended, then ".3" and
    // so on.
    const std::string stamp = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = stamp;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) target = stamp + "." + std::to_string(n);

    // The main file goes first: if this rename fails, nothing has been moved yet and the caller
    // can leave everything in place.
    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return "";
    }
    for (const char* side : {"-wal", "-shm", "-journal"}) {
        const fs::path from = path + side;
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, target + side, ec);
        // A side file that cannot be renamed is deleted instead, and only failing at both is an
        // error. removeIfPresent uses its own error code, so `ec` still holds the reason the
        // rename failed.
        if (ec && !removeIfPresent(from)) {
            error = "moved it to " + target + " but cannot move " + from.string() + ": " + ec.message();
            return "";
        }
    }
    return target;
}

std::string homeFolder() {
    // Only an absolute HOME is used; an unset, empty or relative one falls through to the user's
    // passwd entry.
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with `found` null when the user has no entry, so both are checked. The
    // strings of the entry live in `buffer`, so pw_dir has to be copied into the returned string
    // before the buffer goes away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return "";
}

// This and the two functions below keep process-wide state in function statics, so the notice and
// hook stay set while stores are opened, replaced and closed.
std::function<void(const std::string&)>& fallbackNotice() {
    static std::function<void(const std::string&)> notice;
    return notice;
}
bool& fallbackNoticeGiven() {
    static bool given = false;
    return given;
}
std::function<void(sqlite3*)>& connectionHook() {
    static std::function<void(sqlite3*)> hook;
    return hook;
}

// One int from a pragma or query; false on an error, with `rc` set.
bool queryInt(sqlite3* db, const char* sql, long long& out, int& rc) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) out = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    // A query without a row also succeeds and leaves `out` as it was, so callers must initialise
    // it.
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        rc = SQLITE_OK;
        return true;
    }
    return false;
}

// The kind decides what openFile does: Ours is used as it is, Fresh and Unmarked get the table and
// the marks, Damaged is moved aside once, and Foreign and Unreadable stay where they are while the
// session runs in memory.
enum class Kind { Ours, Fresh, Unmarked, Foreign, Damaged, Unreadable };

struct Identity {
    Kind kind = Kind::Unreadable;
    std::string error;
};

// Whether `prefs` has exactly our columns.
bool prefsTableIsOurs(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info('prefs') ORDER BY cid", -1,
                           &stmt, nullptr) != SQLITE_OK)
        return false;
    const char* expected[][2] = {{"key", "TEXT"}, {"type", "INTEGER"}, {"value", "ANY"}};
    std::size_t n = 0;
    bool ok = true;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        // The bound on n is tested first, so a fourth column fails without reading past
        // `expected`. Only the first column may be the primary key: "key" needs pk 1 at n = 0, the
        // others need pk 0. A missing table yields no rows, and the count check at the end rejects
        // it.
        if (n >= std::size(expected) || !name || !type || std::string_view(name) != expected[n][0] ||
            std::string_view(type) != expected[n][1] || (sqlite3_column_int(stmt, 2) == 1) != (n == 0))
            ok = false;
        ++n;
    }
    sqlite3_finalize(stmt);
    return ok && n == std::size(expected);
}

// Reads what the file is without writing to it. Garbage only shows up at the first read.
Identity identify(sqlite3* db) {
    Identity id;
    long long appId = 0, objects = 0, others = 0;
    int rc = SQLITE_OK;
    // The chain stops at the first failing query, so rc and the connection's error message both
    // belong to that one. `others` leaves out the table and the index SQLite creates for its text
    // primary key.
    if (!queryInt(db, "PRAGMA application_id", appId, rc) ||
        !queryInt(db, "SELECT count(*) FROM sqlite_schema", objects, rc) ||
        !queryInt(
            db, "SELECT count(*) FROM sqlite_schema WHERE name NOT IN ('prefs', 'sqlite_autoindex_prefs_1')",
            others, rc)) {
        id.kind = isDamage(rc) ? Kind::Damaged : Kind::Unreadable;
        id.error = sqlite3_errmsg(db);
        return id;
    }
    if (appId != kApplicationId) {
        // Zero is what SQLite reports when no application id was ever set; together with an empty
        // schema it means a new or empty database.
        if (appId == 0 && objects == 0) {
            id.kind = Kind::Fresh;
        } else if (appId == 0 && others == 0 && prefsTableIsOurs(db)) {
            id.kind = Kind::Unmarked;  // written before the files were marked
        } else {
            id.kind = Kind::Foreign;
            id.error = "not a profile of this game";
            return id;
        }
    } else if (!prefsTableIsOurs(db)) {
        // The same mismatch is Foreign without our id but Damaged with it, because a marked file
        // may be moved aside and replaced while an unmarked one may not.
        id.kind = Kind::Damaged;
        id.error = "it holds a table that is not ours";
        return id;
    } else {
        id.kind = Kind::Ours;
    }

    // Only files accepted so far reach this scan. A sound database gives the single row "ok";
    // otherwise the rows describe problems, and the first one is enough to reject the file.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        const auto* result = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        if (!result || std::string_view(result) != "ok") {
            id.kind = Kind::Damaged;
            // The report spans lines; the log wants one.
            id.error = std::string("integrity check failed: ") + (result ? result : "no result");
            std::replace(id.error.begin(), id.error.end(), '\n', ' ');
        }
    } else {
        id.kind = isDamage(rc) ? Kind::Damaged : Kind::Unreadable;
        id.error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(check);
    return id;
}

// The empty suffix stands for the main file itself. Call this only when the path held nothing
// before opening, since SQLITE_OPEN_CREATE may have left a new file there but an existing one must
// survive.
void removeCreated(const std::string& path) {
    for (const char* side : {"", "-wal", "-shm", "-journal"}) removeIfPresent(path + side);
}

// The mutex guards the pointer, not the store behind it; the store has its own mutex_.
struct InstanceSlot {
    std::mutex mutex;
    std::unique_ptr<PreferenceStore> store;
};

InstanceSlot& instance() {
    static InstanceSlot slot;
    return slot;
}

}  // namespace

// A new store works in memory at once, so current() can hand one out before any file is opened.
// openFile drops this database first.
PreferenceStore::PreferenceStore() {
    startMemory();
}

PreferenceStore::~PreferenceStore() {
    std::lock_guard lock(mutex_);
    closeDb();
}

// Tries the persistent folder, then XDG_DATA_HOME, then ".local/share" under the home folder, and
// creates the result when needed. An empty string means no folder could be found or created;
// defaultPath passes it on and openFile answers it with a memory store.
std::string PreferenceStore::dataFolder() {
    // A page has no user folder; its persistent folder survives reloads.
    if (const std::string kept = persistentFolder(); !kept.empty()) return kept;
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
    return folder.string();
}

std::string PreferenceStore::defaultPath() {
    const std::string folder = dataFolder();
    return folder.empty() ? "" : (fs::path(folder) / "profile.db").string();
}

// False means the file is not being written, not that there is no store: the slot then holds one
// that fell back to memory.
bool PreferenceStore::open(const std::string& path) {
    InstanceSlot& slot = instance();
    std::lock_guard lock(slot.mutex);
    // Close the old store first so reopening the same file never has two connections on it.
    slot.store.reset();
    slot.store = std::make_unique<PreferenceStore>();
    return slot.store->openFile(path);
}

// The lock ends on return, so the reference is good only until the next open() or close(), which
// destroy the store.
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

void PreferenceStore::setFallbackNotice(std::function<void(const std::string&)> notice) {
    fallbackNotice() = std::move(notice);
    // Setting a notice rearms it, so it can fire once more even if an earlier one was already
    // given.
    fallbackNoticeGiven() = false;
}

void PreferenceStore::setConnectionHookForTests(std::function<void(sqlite3*)> hook) {
    connectionHook() = std::move(hook);
}

// Each fallback is logged, but the notice runs once. It is called with the store's mutex_ held by
// openFile, and the slot's too when reached through open(), so it must not call back into the
// store.
void PreferenceStore::fallBack(const std::string& line) {
    Log::platform().error(line);
    if (fallbackNotice() && !fallbackNoticeGiven()) {
        fallbackNoticeGiven() = true;
        fallbackNotice()(line);
    }
}

bool PreferenceStore::openFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    closeDb();
    commits_ = 0;
    exitAfterCommits_ = 0;
    if (const char* n = std::getenv("LODESTONE_TEST_EXIT_AFTER_COMMITS")) exitAfterCommits_ = std::atoll(n);
    if (path.empty()) {
        fallBack("Preferences: no file to open; preferences will not be saved this session");
        startMemory();
        return false;
    }

    std::error_code ec;
    // Decides whether a failed opening may delete what is at the path. A dangling link counts as
    // existing and is therefore kept.
    bool existed = fs::exists(fs::symlink_status(path, ec));
    std::string movedLine;  // set once a damaged file has been moved aside
    // The first attempt may find damage and move the file aside; the second then starts a new
    // file, and damage found there is final.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        // Not URI mode, so the path is always taken literally.
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const std::string error = dbError(db, rc);
            // SQLite can return a handle even when opening fails, so it is closed here, after the
            // error text has been copied from it.
            sqlite3_close_v2(db);
            if (!existed) removeCreated(path);
            fallBack("Preferences: cannot open " + path + " (" + error + ")" +
                     (movedLine.empty() ? "" : " after moving the old one aside") +
                     "; preferences will not be saved this session");
            startMemory();
            return false;
        }
        // Set before identify, whose reads can already meet another process's lock.
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        if (connectionHook()) connectionHook()(db);

        const Identity id = identify(db);
        if (id.kind == Kind::Damaged && attempt == 0) {
            // Closed before the renames, so no connection of ours still uses the files while they
            // move.
            sqlite3_close_v2(db);
            std::string moveError;
            const std::string moved = moveAside(path, moveError);
            if (moved.empty()) {
                fallBack("Preferences: " + path + " is unusable (" + id.error +
                         ") and cannot be moved aside (" + moveError +
                         "); preferences will not be saved this session");
                startMemory();
                return false;
            }
            movedLine = "Preferences: " + path + " is unusable (" + id.error + "); moved it to " + moved;
            // The path is empty now, so a failing second attempt may remove whatever it creates.
            existed = false;
            continue;
        }
        if (id.kind == Kind::Damaged || id.kind == Kind::Foreign || id.kind == Kind::Unreadable) {
            sqlite3_close_v2(db);
            if (!existed) removeCreated(path);
            const std::string left = id.kind == Kind::Foreign ? "left it untouched" : "left it where it is";
            fallBack((movedLine.empty() ? "Preferences: " : movedLine + "; then ") + "cannot use " + path +
                     " (" + id.error + "); " + left + ", preferences will not be saved this session");
            startMemory();
            return false;
        }

        std::string error;
        // SQLite quietly opens a file it may not write read-only.
        const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
        if (readOnly) {
            error = "the file is read-only";
        } else {
            // WAL with synchronous=NORMAL: a commit is one append, and survives the process dying (only a
            // power cut can lose the last few).
            rc = exec(db, "PRAGMA journal_mode=WAL", error);
            if (rc == SQLITE_OK) rc = exec(db, "PRAGMA synchronous=NORMAL", error);
            if (rc == SQLITE_OK && id.kind != Kind::Ours) {
                // One transaction makes the table, the id and the version appear together, so a
                // process that dies midway cannot leave a marked file without its table. For an
                // Unmarked file, IF NOT EXISTS keeps the table and its values.
                const std::string mark = std::string("BEGIN IMMEDIATE; ") + kCreateTable +
                                         "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                                         "; PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                                         "; COMMIT";
                rc = exec(db, mark.c_str(), error);
                // sqlite3_exec stops at the first failing statement, which can leave the
                // transaction open; autocommit is 0 in that case. The rollback reports into
                // `ignored` so that `error` keeps the first cause.
                if (rc != SQLITE_OK && sqlite3_get_autocommit(db) == 0) {
                    std::string ignored;
                    exec(db, "ROLLBACK", ignored);
                }
            }
            if (rc == SQLITE_OK) {
                fileStmts_ = prepareAll(db, error);
                if (!fileStmts_) rc = SQLITE_ERROR;
            }
            if (rc == SQLITE_OK) {
                // From here the store owns the connection and closeDb closes it. mem_ is still
                // null from the closeDb above, which makes isPersistent() true.
                file_ = db;
                path_ = path;
                // Logged directly instead of through fallBack, because this session does save.
                if (!movedLine.empty()) Log::platform().error(movedLine + " and started a new one");
                return true;
            }
        }

        // Readable but not writable: play on a copy, and leave the file as it is.
        if (existed && id.kind != Kind::Fresh) {
            // file_ stays null on this path, so closeDb will not try to write the session's
            // changes back.
            copyToMemory(db);
            sqlite3_close_v2(db);
            fallBack("Preferences: cannot write to " + path + " (" + error +
                     "); read it, and this session's changes are kept in memory only");
        } else {
            sqlite3_close_v2(db);
            if (!existed) removeCreated(path);
            fallBack((movedLine.empty() ? "Preferences: " : movedLine + "; then ") + "cannot start " + path +
                     " (" + error + "); preferences will not be saved this session");
            startMemory();
        }
        return false;
    }
    return false;  // not reached: the second attempt always returns
}

void PreferenceStore::openMemory() {
    std::lock_guard lock(mutex_);
    closeDb();
    startMemory();
}

// Both connections are open while writes are held back in memory waiting for the file, and that
// does not count as persistent.
bool PreferenceStore::isPersistent() const {
    std::lock_guard lock(mutex_);
    return file_ && !mem_;
}

// Overwrites mem_ and memStmts_, so any earlier memory connection must be closed first.
void PreferenceStore::startMemory() {
    std::string error;
    int rc = sqlite3_open_v2(":memory:", &mem_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = dbError(mem_, rc);
    } else if (exec(mem_, kCreateTable, error) == SQLITE_OK && (memStmts_ = prepareAll(mem_, error))) {
        return;
    }
    // Only out of memory gets here; reads then give defaults and writes log.
    Log::platform().error("Preferences: cannot start an in-memory store (" + error + ")");
    memStmts_.reset();
    if (mem_) sqlite3_close_v2(mem_);
    mem_ = nullptr;
}

bool PreferenceStore::copyToMemory(sqlite3* from) {
    startMemory();
    if (!mem_) return false;
    memStmts_.reset();  // the copy replaces the schema the statements were made for
    bool copied = false;
    if (sqlite3_backup* backup = sqlite3_backup_init(mem_, "main", from, "main")) {
        // -1 copies all pages in one step. The finish call stands left of && so that it runs, and
        // frees the backup, even when the step failed.
        copied = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
    }
    std::string error;
    // A copy that brought no table gets an empty one, while a copied table is kept. If statements
    // still cannot be prepared, the store starts over with an empty memory database.
    if (exec(mem_, kCreateTable, error) == SQLITE_OK) memStmts_ = prepareAll(mem_, error);
    if (!memStmts_) {
        sqlite3_close_v2(mem_);
        mem_ = nullptr;
        startMemory();
        return false;
    }
    return copied;
}

void PreferenceStore::closeDb() {
    if (file_ && mem_) {
        // Last chance for held-back writes. If mem_ is still set afterwards they did not reach the
        // file, and the log says how many keys are lost, so this must run before path_ and held_
        // are cleared.
        retryHeldBack(true);
        if (mem_)
            Log::platform().error("Preferences: could not save " +
                                  (heldAll_ ? std::string("every") : std::to_string(held_.size())) +
                                  " changed key(s) to " + path_ + "; they are lost");
    }
    // Statements are finalised before their connections close; sqlite3_close_v2 would otherwise
    // keep a connection alive until its last statement is gone.
    fileStmts_.reset();
    memStmts_.reset();
    if (file_) sqlite3_close_v2(file_);
    if (mem_) sqlite3_close_v2(mem_);
    file_ = nullptr;
    mem_ = nullptr;
    path_.clear();
    held_.clear();
    heldAll_ = false;
}

}  // namespace ls
