// Opening the store: the data folder, a file checked as ours (moved aside when damaged), and the
// fall back to memory when the file cannot be used.

#include "platform/core/page.h"
#include "platform/store/preference_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/store/store_files.h"
#include "platform/store/store_internal.h"

namespace fs = std::filesystem;

namespace ls {

using namespace store_detail;

namespace {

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

// The run's store: the current engine's, closed when the engine goes; with the run's notice and
// test hook.
struct InstanceSlot final : EngineSystem {
    explicit InstanceSlot(Engine&) {}
    std::mutex mutex;
    std::unique_ptr<PreferenceStore> store;
    std::function<void(const std::string&)> notice;
    bool noticeGiven = false;
    std::function<void(sqlite3*)> connectionHook;
};

InstanceSlot& instance() {
    return Engine::get().system<InstanceSlot>();
}
// Null for a store used with no engine at all: it has no notice and no hook.
InstanceSlot* instanceIfAny() {
    Engine* engine = Engine::current();
    return engine ? &engine->system<InstanceSlot>() : nullptr;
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
    InstanceSlot& slot = instance();
    slot.notice = std::move(notice);
    slot.noticeGiven = false;
}

void PreferenceStore::setConnectionHookForTests(std::function<void(sqlite3*)> hook) {
    instance().connectionHook = std::move(hook);
}

void PreferenceStore::fallBack(const std::string& text) {
    // A path may hold any byte; the notice and the log want one line.
    const std::string line = oneLine(text);
    Log::platform().error(line);
    if (InstanceSlot* slot = instanceIfAny(); slot && slot->notice && !slot->noticeGiven) {
        slot->noticeGiven = true;
        slot->notice(line);
    }
}

bool PreferenceStore::isPlainlyNotADatabase(const std::string& path) {
    const Header h = readHeader(path);
    return h.regular && !h.empty && !h.sqlite;
}

bool PreferenceStore::openFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    closeDb();
    commits_ = 0;
    exitAfterCommits_ = 0;
    if (const char* n = std::getenv("LODESTONE_TEST_EXIT_AFTER_COMMITS")) exitAfterCommits_ = std::atoll(n);
    startMemory();
    if (path.empty()) {
        fallBack("Preferences: no file to open; preferences will not be saved this session");
        return false;
    }
    path_ = path;
    std::string line;
    switch (attach(line, kStartBusyTimeoutMs)) {
        case Attach::Done:
            memStmts_.reset();
            sqlite3_close_v2(mem_);
            mem_ = nullptr;
            return true;
        case Attach::Later:
            waiting_ = true;
            lastRetry_ = std::chrono::steady_clock::now();
            break;
        case Attach::Never:
            path_.clear();
            break;
    }
    fallBack(line);
    return false;
}

void PreferenceStore::configure(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Nothing is checkpointed or deleted on close until the file is known to be ours: closing is
    // the last thing done to another program's database or a damaged one.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_wal_autocheckpoint(db, 0);
    sqlite3_wal_hook(db, &PreferenceStore::onWalCommit, this);
    if (InstanceSlot* slot = instanceIfAny(); slot && slot->connectionHook) slot->connectionHook(db);
}

PreferenceStore::Attach PreferenceStore::attach(std::string& line, int waitMs) {
    const std::string& path = path_;
    const std::string prefix = "Preferences: ";
    const std::string never = ", preferences will not be saved this session";
    const std::string later =
        "; playing on what is in memory, and trying it again: this session's changes are saved once it "
        "takes writes";
    {
        // Another program's database is told apart before anything could write to it or beside it.
        const Header header = readHeader(path);
        if (header.sqlite && header.applicationId != 0 && header.applicationId != kApplicationId) {
            line = prefix + "cannot use " + path + " (not a profile of this game); left it untouched" + never;
            return Attach::Never;
        }
        const bool readOnly = header.regular && ::access(path.c_str(), W_OK) != 0;
        if ((header.sqlite && header.applicationId == 0) || (header.empty && exists(path + "-wal")) ||
            readOnly) {
            int rc = SQLITE_OK;
            if (auto reading = openReading(path, rc, waitMs)) {
                const Identity id = identify(reading->db);
                if (id.kind == Kind::Foreign) {
                    line = prefix + "cannot use " + path + " (" + id.error + "); left it untouched" + never;
                    return Attach::Never;
                }
                if (readOnly && (id.kind == Kind::Ours || id.kind == Kind::Unmarked)) {
                    mergeIntoMemory(reading->db);
                    line = prefix + "cannot write to " + path +
                           " (the file is read-only); read it, and this session's changes are kept in memory "
                           "only";
                    return Attach::Never;
                }
                if (id.kind == Kind::Unreadable && isPassing(id.rc)) {
                    line = prefix + "cannot read " + path + " yet (" + id.error + ")" + later;
                    return Attach::Later;
                }
            }
            // Anything else is judged again below, on a connection that takes part in locking.
        }
    }

    bool existed = exists(path);
    std::string movedLine;  // set once a damaged file has been moved aside
    auto startOf = [&] { return movedLine.empty() ? prefix : movedLine + "; then "; };
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* db = nullptr;
        // Not URI mode, so the path is always taken literally.
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const std::string error = dbError(db, rc);
            sqlite3_close_v2(db);
            if (!existed) removeCreated(path);
            if (isPassing(rc)) {
                line = startOf() + "cannot open " + path + " yet (" + error + ")" + later;
                return Attach::Later;
            }
            line = prefix + "cannot open " + path + " (" + error + ")" +
                   (movedLine.empty() ? "" : " after moving the old one aside") + never;
            return Attach::Never;
        }
        configure(db);
        sqlite3_busy_timeout(db, waitMs);
        const Identity id = identify(db);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        if (id.kind == Kind::Damaged && attempt == 0) {
            // Closed as it is, its log and index go with it for whoever looks into it.
            sqlite3_close_v2(db);
            std::string moveError;
            const std::string moved = moveAside(path, moveError);
            if (moved.empty()) {
                line = prefix + path + " is unusable (" + id.error + ") and cannot be moved aside (" +
                       moveError + ")" + never;
                return Attach::Never;
            }
            movedLine = prefix + path + " is unusable (" + id.error + "); moved it to " + moved;
            existed = false;
            continue;
        }
        if (id.kind == Kind::Damaged || id.kind == Kind::Foreign || id.kind == Kind::Unreadable) {
            sqlite3_close_v2(db);
            if (!existed) removeCreated(path);
            if (id.kind == Kind::Unreadable && isPassing(id.rc)) {
                line = startOf() + "cannot read " + path + " yet (" + id.error + ")" + later;
                return Attach::Later;
            }
            const std::string left = id.kind == Kind::Foreign ? "left it untouched" : "left it where it is";
            line = startOf() + "cannot use " + path + " (" + id.error + "); " + left + never;
            return Attach::Never;
        }

        std::string error;
        // SQLite quietly opens a file it may not write read-only.
        const bool readOnly = sqlite3_db_readonly(db, "main") == 1;
        if (readOnly) {
            error = "the file is read-only";
            rc = SQLITE_READONLY;
        } else {
            // WAL with synchronous=NORMAL: a commit is one append, and survives the process dying (only a
            // power cut can lose the last few).
            rc = exec(db, "PRAGMA journal_mode=WAL", error);
            if (rc == SQLITE_OK) rc = exec(db, "PRAGMA synchronous=NORMAL", error);
            if (rc == SQLITE_OK) {
                const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kWalCheckpointBytes);
                rc = exec(db, limit.c_str(), error);
            }
            if (rc == SQLITE_OK && id.kind != Kind::Ours) {
                const std::string mark = std::string("BEGIN IMMEDIATE; ") + kCreateTable +
                                         "; PRAGMA application_id=" + std::to_string(kApplicationId) +
                                         "; PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                                         "; COMMIT";
                rc = exec(db, mark.c_str(), error);
                if (rc != SQLITE_OK && sqlite3_get_autocommit(db) == 0) {
                    std::string ignored;
                    exec(db, "ROLLBACK", ignored);
                }
            }
            std::unique_ptr<Statements> stmts;
            if (rc == SQLITE_OK) {
                stmts = prepareAll(db, error);
                if (!stmts) rc = SQLITE_ERROR;
            }
            if (rc == SQLITE_OK) {
                sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
                long long pageSize = 4096;
                int ignored = SQLITE_OK;
                queryInt(db, "PRAGMA page_size", pageSize, ignored);
                file_ = db;
                fileStmts_ = std::move(stmts);
                walFrames_ = 0;
                walLimit_ = kWalCheckpointBytes / std::max(pageSize, 512LL);
                checkpointAt_ = walLimit_;
                if (!movedLine.empty()) Log::platform().error(movedLine + " and started a new one");
                return Attach::Done;
            }
        }

        if (isPassing(rc)) {
            // Locked or full: what the file holds is read now, and it is tried again for writes.
            if (id.kind != Kind::Fresh && !readWhileWaiting_) readWhileWaiting_ = mergeIntoMemory(db);
            sqlite3_close_v2(db);
            if (!existed) removeCreated(path);
            line = startOf() + "cannot save to " + path + " yet (" + error + ")" + later;
            return Attach::Later;
        }
        // Readable but not writable: play on a copy, and leave the file as it is.
        if (existed && id.kind != Kind::Fresh) {
            mergeIntoMemory(db);
            sqlite3_close_v2(db);
            line = prefix + "cannot write to " + path + " (" + error +
                   "); read it, and this session's changes are kept in memory only";
        } else {
            sqlite3_close_v2(db);
            if (!existed) removeCreated(path);
            line = startOf() + "cannot start " + path + " (" + error + ")" + never;
        }
        return Attach::Never;
    }
    return Attach::Never;  // not reached: the second attempt always returns
}

int PreferenceStore::onWalCommit(void* self, sqlite3*, const char*, int frames) {
    auto* store = static_cast<PreferenceStore*>(self);
    // A log that started over after a checkpoint is measured afresh.
    if (frames < store->walFrames_) store->checkpointAt_ = store->walLimit_;
    store->walFrames_ = frames;
    return SQLITE_OK;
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

bool PreferenceStore::mergeIntoMemory(sqlite3* from) {
    // Everything the file held was deleted this session: there is nothing to take from it.
    if (heldAll_ && mem_) return true;
    sqlite3* copy = nullptr;
    if (sqlite3_open_v2(":memory:", &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close_v2(copy);
        return false;
    }
    bool copied = false;
    if (sqlite3_backup* backup = sqlite3_backup_init(copy, "main", from, "main")) {
        copied = sqlite3_backup_step(backup, -1) == SQLITE_DONE;
        copied = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
    }
    std::string error;
    std::unique_ptr<Statements> stmts;
    if (copied && exec(copy, kCreateTable, error) == SQLITE_OK) stmts = prepareAll(copy, error);
    if (!stmts) {
        sqlite3_close_v2(copy);
        return false;
    }
    if (!replay_.empty()) {
        // The session's changes, made again in order on what the file holds.
        memStmts_.reset();
        if (mem_) sqlite3_close_v2(mem_);
        mem_ = copy;
        memStmts_ = std::move(stmts);
        for (const Change& change : replay_) runChange(mem_, *memStmts_, change, error);
        return true;
    }
    // The session's own changes win over what the file held.
    for (const std::string& key : held_) {
        if (!memStmts_) break;
        StatementUse get{memStmts_->get};
        sqlite3_bind_text(get.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(get.stmt) == SQLITE_ROW) {
            StatementUse set{stmts->set};
            sqlite3_bind_text(set.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(set.stmt, 2, sqlite3_column_int(get.stmt, 0));
            sqlite3_bind_value(set.stmt, 3, sqlite3_column_value(get.stmt, 1));
            sqlite3_step(set.stmt);
        } else {
            StatementUse remove{stmts->remove};
            sqlite3_bind_text(remove.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_step(remove.stmt);
        }
    }
    memStmts_.reset();
    if (mem_) sqlite3_close_v2(mem_);
    mem_ = copy;
    memStmts_ = std::move(stmts);
    return true;
}

void PreferenceStore::closeDb() {
    if ((file_ && mem_) || waiting_) {
        retryHeldBack(true, true);
        if ((mem_ && file_) || (waiting_ && heldCount() > 0))
            Log::platform().error("Preferences: could not save " + std::to_string(heldCount()) +
                                  " change(s) to " + path_ + "; they are lost");
    }
    fileStmts_.reset();
    memStmts_.reset();
    if (file_) sqlite3_close_v2(file_);
    if (mem_) sqlite3_close_v2(mem_);
    file_ = nullptr;
    mem_ = nullptr;
    path_.clear();
    held_.clear();
    heldAll_ = false;
    replay_.clear();
    waiting_ = false;
    readWhileWaiting_ = false;
    walFrames_ = 0;
}

}  // namespace ls
