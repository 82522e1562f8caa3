// Reading and writing values: prepared statements, batches in one transaction, and writes held
// back in memory while the file refuses them.

#include "platform/store/preference_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include "platform/core/log.h"
#include "platform/store/store_internal.h"

namespace ls {

using namespace store_detail;

// Runs preference reads and writes as prepared SQLite statements, on the file or on an in-memory
// store while the file cannot take writes. Public calls take mutex_ and then use private helpers
// that expect it held; single sets become one-operation batches that pass through write and apply
// to runOps. file_ alone means saving directly, both file_ and mem_ mean writes are held back, and
// mem_ alone means memory only or waiting for the file. Held-back work is noted as keys in held_
// or as ordered changes in replay_, and retryHeldBack moves it to the file in one transaction
// before dropping mem_.
PreferenceStore::Batch& PreferenceStore::Batch::setInt(const std::string& key, int value) {
    ops_.push_back({key, value});
    return *this;
}

PreferenceStore::Batch& PreferenceStore::Batch::setFloat(const std::string& key, float value) {
    ops_.push_back({key, value});
    return *this;
}

PreferenceStore::Batch& PreferenceStore::Batch::setString(const std::string& key, const std::string& value) {
    ops_.push_back({key, value});
    return *this;
}

PreferenceStore::Batch& PreferenceStore::Batch::deleteKey(const std::string& key) {
    ops_.push_back({key, std::monostate{}});
    return *this;
}

// Compiles the whole set for one connection, so the file and the memory store each need their own.
// One failure fails the set: the caller gets null and SQLite's message in error. The persistent
// flag tells SQLite that the statements will be kept and reused for long.
std::unique_ptr<PreferenceStore::Statements> PreferenceStore::prepareAll(sqlite3* db, std::string& error) {
    auto stmts = std::make_unique<Statements>();
    const std::pair<sqlite3_stmt**, const char*> sources[] = {
        {&stmts->get, "SELECT type, value FROM prefs WHERE key = ?1"},
        {&stmts->set, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)"},
        {&stmts->has, "SELECT 1 FROM prefs WHERE key = ?1"},
        {&stmts->remove, "DELETE FROM prefs WHERE key = ?1"},
        {&stmts->removeAll, "DELETE FROM prefs"},
    };
    for (const auto& [stmt, sql] : sources) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return nullptr;
        }
    }
    return stmts;
}

// Must choose the same side as db(), since error texts are read from that connection. Memory wins
// whenever it exists, except while a replay has set readFile_. The result is null when the chosen
// side has no statements, so callers test it.
PreferenceStore::Statements* PreferenceStore::stmts() const {
    return mem_ && !readFile_ ? memStmts_.get() : fileStmts_.get();
}

// On a match the statement is returned still on its row, for the caller to read column 1 and to
// hold in a StatementUse. SQLite keeps a pointer to the key's bytes rather than a copy, so key
// must outlive that use.
sqlite3_stmt* PreferenceStore::findValue(const std::string& key, ValueType type) {
    Statements* s = stmts();
    if (!s) return nullptr;
    sqlite3_stmt* stmt = s->get;
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(stmt);
    // A key of another type counts as missing, without a log line: a key saved by setInt has type
    // 1, so getFloat, asking for type 2, gets null here and returns its default.
    if (rc == SQLITE_ROW && sqlite3_column_int(stmt, 0) == static_cast<int>(type)) return stmt;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Log::platform().error("Preferences: cannot read \"" + key + "\": " + sqlite3_errmsg(db()));
    release(stmt);
    return nullptr;
}

int PreferenceStore::runOps(sqlite3* db, Statements& s, const std::vector<Batch::Op>& ops, std::string& error,
                            bool inTransaction) {
    // A lone statement is already atomic under SQLite's autocommit, so only two or more operations
    // need an explicit transaction. With inTransaction set the caller owns the transaction, and
    // must roll it back if this returns an error.
    const bool together = ops.size() > 1 && !inTransaction;
    int rc = together ? exec(db, "BEGIN IMMEDIATE", error) : SQLITE_OK;
    for (std::size_t i = 0; rc == SQLITE_OK && i < ops.size(); ++i) {
        const Batch::Op& op = ops[i];
        // The everything flag is tested first because a delete-all operation also carries
        // monostate, and would otherwise run as the deletion of one key.
        sqlite3_stmt* stmt = op.everything                                      ? s.removeAll
                             : std::holds_alternative<std::monostate>(op.value) ? s.remove
                                                                                : s.set;
        StatementUse use{stmt};
        if (!op.everything)
            sqlite3_bind_text(stmt, 1, op.key.data(), static_cast<int>(op.key.size()), SQLITE_STATIC);
        if (const int* v = std::get_if<int>(&op.value)) {
            sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::Int));
            sqlite3_bind_int(stmt, 3, *v);
        } else if (const float* f = std::get_if<float>(&op.value)) {
            sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::Float));
            // Widening a float to double is exact, so the cast back in readFloat gives the same
            // float.
            sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
        } else if (const std::string* t = std::get_if<std::string>(&op.value)) {
            sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::String));
            // data() is never null, so an empty string is stored as empty text, not NULL.
            sqlite3_bind_text(stmt, 3, t->data(), static_cast<int>(t->size()), SQLITE_STATIC);
        }
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            rc = SQLITE_OK;
        } else {
            error = sqlite3_errmsg(db);
        }
    }
    if (together && rc == SQLITE_OK) rc = exec(db, "COMMIT", error);
    // Some errors, a full disk among them, can make SQLite roll back by itself, and a second
    // ROLLBACK would then fail. Autocommit being off shows that the transaction is still open. The
    // text of this ROLLBACK goes to a separate string so that error keeps the first cause.
    if (together && rc != SQLITE_OK && sqlite3_get_autocommit(db) == 0) {
        std::string ignored;
        exec(db, "ROLLBACK", ignored);
    }
    return rc;
}

void PreferenceStore::holdBack(const std::string& error) {
    // Counts this failure as a try, so the next write does not go back to the refusing file until
    // kRetryEvery has passed.
    lastRetry_ = std::chrono::steady_clock::now();
    // Success here sets mem_ while file_ stays open, and that pair is what sends later reads and
    // writes to memory and lets retryHeldBack try the file again.
    if (mergeIntoMemory(file_)) {
        fallBack(
            "Preferences: cannot save to " + path_ + " (" + error +
            "); keeping this session's changes in memory and saving them once the file takes writes again");
        return;
    }
    // Without a copy of what the file holds, writing back later could overwrite progress with
    // defaults; play on in memory and leave the file alone.
    const std::string path = path_;
    fileStmts_.reset();
    sqlite3_close_v2(file_);
    file_ = nullptr;
    path_.clear();
    fallBack("Preferences: cannot save to or read " + path + " (" + error +
             "); left it where it is, this session's changes are kept in memory only");
}

// Counts entries, not single writes: deleteAll followed by sets of two keys gives 3, but once
// startReplay has folded them into one Change they count as 1.
std::size_t PreferenceStore::heldCount() const {
    return held_.size() + replay_.size() + (heldAll_ ? 1 : 0);
}

void PreferenceStore::startReplay() {
    if (!replay_.empty()) return;
    // What was held so far, as the values memory holds for it now.
    Change first;
    // The delete-all goes first because held_ then names only keys touched after it; placed later,
    // it would wipe them again.
    if (heldAll_) {
        Batch::Op all;
        all.everything = true;
        first.ops.push_back(all);
    }
    for (const std::string& key : held_) {
        // Starts out as a deletion and stays one if memory has no row for the key, which is how a
        // key deleted this session is carried over.
        Batch::Op op{key, std::monostate{}};
        StatementUse get{memStmts_ ? memStmts_->get : nullptr};
        if (get.stmt) {
            sqlite3_bind_text(get.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (sqlite3_step(get.stmt) == SQLITE_ROW) {
                switch (static_cast<ValueType>(sqlite3_column_int(get.stmt, 0))) {
                    case ValueType::Int:
                        op.value = sqlite3_column_int(get.stmt, 1);
                        break;
                    case ValueType::Float:
                        // A NaN is stored as NULL, which sqlite3_column_double would turn into
                        // 0.0.
                        op.value = sqlite3_column_type(get.stmt, 1) == SQLITE_NULL
                                       ? std::numeric_limits<float>::quiet_NaN()
                                       : static_cast<float>(sqlite3_column_double(get.stmt, 1));
                        break;
                    case ValueType::String: {
                        const auto* text = static_cast<const char*>(sqlite3_column_blob(get.stmt, 1));
                        op.value =
                            text ? std::string(text,
                                               static_cast<std::size_t>(sqlite3_column_bytes(get.stmt, 1)))
                                 : std::string();
                        break;
                    }
                }
            }
        }
        first.ops.push_back(std::move(op));
    }
    held_.clear();
    heldAll_ = false;
    replay_.push_back(std::move(first));
}

// An update is run afresh rather than replayed as stored values: one that adds 5 may have turned
// 10 into 15 in memory, but if it reads 20 here it writes 25. Its reads go through stmts(), so the
// caller must have made that point to the same store as db and s. Passing true keeps runOps from
// sending a second BEGIN, which SQLite refuses inside an open transaction.
int PreferenceStore::runChange(sqlite3* db, Statements& s, const Change& change, std::string& error) {
    if (!change.update) return runOps(db, s, change.ops, error, true);
    Values values(*this);
    Batch batch;
    change.update(values, batch);
    return runOps(db, s, batch.ops_, error, true);
}

void PreferenceStore::retryHeldBack(bool now, bool closing) {
    // There is work in two cases only: a file still waited for, or a file and a memory store both
    // open with their statements.
    if (!waiting_ && (!mem_ || !file_ || !memStmts_ || !fileStmts_)) return;
    const auto time = std::chrono::steady_clock::now();
    if (!now && time - lastRetry_ < kRetryEvery) return;
    lastRetry_ = time;

    // Read from memory while the file was waited for: only what the session changed is there.
    bool readNeeded = false;
    if (waiting_) {
        std::string line;
        const Attach result = attach(line, closing ? kStartBusyTimeoutMs : kBusyTimeoutMs);
        // Still locked or full: waiting_ stays set and everything held is kept for the next try.
        if (result == Attach::Later) return;
        waiting_ = false;
        // The file is given up for good. Memory stays as the store, and with no file and no
        // waiting, applyToMemory stops recording what to save.
        if (result == Attach::Never) {
            path_.clear();
            held_.clear();
            heldAll_ = false;
            replay_.clear();
            fallBack(line);
            return;
        }
        Log::platform().info("Preferences: opened " + path_ + " now that it can be used");
        readNeeded = !readWhileWaiting_;
        // Nothing to save, so memory can go at once; with mem_ null, reads and writes use the file
        // directly.
        if (heldCount() == 0) {
            memStmts_.reset();
            sqlite3_close_v2(mem_);
            mem_ = nullptr;
            return;
        }
        if (!mem_ || !memStmts_) return;
    }

    std::string error;
    if (closing) sqlite3_busy_timeout(file_, kStartBusyTimeoutMs);
    // Taking the write lock up front makes a locked file fail here, before any held change has
    // run.
    const int begun = exec(file_, "BEGIN IMMEDIATE", error);
    if (closing) sqlite3_busy_timeout(file_, kBusyTimeoutMs);
    if (begun != SQLITE_OK) {
        // The file is open but cannot be written yet. Its contents are brought into memory, so
        // that reads stop missing the values saved in earlier sessions.
        if (readNeeded) mergeIntoMemory(file_);
        return;
    }
    // From here on a failure only clears ok; the held changes are not touched until COMMIT has
    // succeeded, so a failed try can be repeated in full.
    bool ok = true;
    // The replay reads what the file holds inside this transaction.
    readFile_ = true;
    for (const Change& change : replay_)
        if (ok) ok = runChange(file_, *fileStmts_, change, error) == SQLITE_OK;
    readFile_ = false;
    // Emptying the file must come before the loop below. After deleteAll and then setInt("a", 1),
    // held_ is just "a": the file is cleared, then gets a = 1.
    if (heldAll_) {
        StatementUse use{fileStmts_->removeAll};
        ok = sqlite3_step(use.stmt) == SQLITE_DONE;
    }
    for (auto it = held_.begin(); ok && it != held_.end(); ++it) {
        const std::string& key = *it;
        StatementUse get{memStmts_->get};
        sqlite3_bind_text(get.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(get.stmt);
        if (rc == SQLITE_ROW) {
            StatementUse set{fileStmts_->set};
            sqlite3_bind_text(set.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(set.stmt, 2, sqlite3_column_int(get.stmt, 0));
            // Copies the value in its stored form, so a NaN kept as NULL passes through without a
            // conversion.
            sqlite3_bind_value(set.stmt, 3, sqlite3_column_value(get.stmt, 1));
            ok = sqlite3_step(set.stmt) == SQLITE_DONE;
        } else if (rc == SQLITE_DONE) {
            StatementUse remove{fileStmts_->remove};
            sqlite3_bind_text(remove.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            ok = sqlite3_step(remove.stmt) == SQLITE_DONE;
        } else {
            ok = false;
        }
    }
    if (ok) ok = exec(file_, "COMMIT", error) == SQLITE_OK;
    if (!ok) {
        if (sqlite3_get_autocommit(file_) == 0) exec(file_, "ROLLBACK", error);
        if (readNeeded) mergeIntoMemory(file_);
        return;
    }
    // Only safe to drop after the commit, as memory was the sole holder of these changes until
    // then.
    memStmts_.reset();
    sqlite3_close_v2(mem_);
    mem_ = nullptr;
    held_.clear();
    heldAll_ = false;
    replay_.clear();
    Log::platform().info("Preferences: saved the changes kept in memory to " + path_);
    committed();
}

void PreferenceStore::committed() {
    // A tester's switch for killing the game after every single save in turn.
    if (exitAfterCommits_ > 0 && ++commits_ >= exitAfterCommits_) _exit(kKilledStatus);
}

void PreferenceStore::checkpointIfLong() {
    // onWalCommit updates walFrames_ at each commit. With a limit of 1000 frames the first
    // checkpoint comes at 1000; if the log keeps growing, the next comes at 2000, and if it starts
    // over, the mark returns to 1000.
    if (walLimit_ <= 0 || walFrames_ < checkpointAt_) return;
    int log = 0, done = 0;
    sqlite3_wal_checkpoint_v2(file_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &done);
    // A reader may keep the log from starting over: wait for as much again before the next try.
    checkpointAt_ = walFrames_ + walLimit_;
}

void PreferenceStore::apply(const std::vector<Batch::Op>& ops) {
    if (ops.empty()) return;
    // Tried before the new write, so that older held changes reach the file first and this one can
    // then go straight to it.
    retryHeldBack(false);
    std::string error;
    if (file_ && !mem_) {
        if (runOps(file_, *fileStmts_, ops, error) == SQLITE_OK) {
            committed();
            checkpointIfLong();
            return;
        }
        holdBack(error);
    }
    // Reached with the operations not yet stored anywhere: either the file was not in use, or it
    // has just refused them.
    applyToMemory(ops);
}

bool PreferenceStore::applyToMemory(const std::vector<Batch::Op>& ops) {
    std::string error;
    Statements* s = stmts();
    if (!s || runOps(mem_, *s, ops, error) != SQLITE_OK) {
        const std::string key = ops.size() == 1 && !ops[0].everything ? " \"" + ops[0].key + "\"" : "";
        Log::platform().error("Preferences: cannot save" + key + ": " + (s ? error : "no store open"));
        return false;
    }
    // With no file open or expected, there is nothing to save to later and so nothing to record.
    if (!file_ && !waiting_) return true;
    if (!replay_.empty()) {
        // A run of saves of one key keeps only the last.
        Change& last = replay_.back();
        // Setting "x" to 1, 2 and 3 in a row leaves one entry, x = 3. An update in between ends
        // the run, because it may read x and must see the value that was current at its place in
        // the order.
        if (!last.update && last.ops.size() == 1 && ops.size() == 1 && !ops[0].everything &&
            !last.ops[0].everything && last.ops[0].key == ops[0].key)
            last.ops[0] = ops[0];
        else
            replay_.push_back({ops, {}});
        return true;
    }
    // Only key names are kept; the value is read from memory when saving, so a key set ten times
    // is written once. A delete-all makes the earlier names pointless, and later ones are added
    // after it.
    for (const Batch::Op& op : ops) {
        if (op.everything) {
            heldAll_ = true;
            held_.clear();
        } else {
            held_.insert(op.key);
        }
    }
    return true;
}

int PreferenceStore::readInt(const std::string& key, int def) {
    StatementUse use{findValue(key, ValueType::Int)};
    return use.stmt ? sqlite3_column_int(use.stmt, 1) : def;
}

float PreferenceStore::readFloat(const std::string& key, float def) {
    StatementUse use{findValue(key, ValueType::Float)};
    if (!use.stmt) return def;
    // SQLite stores a NaN as NULL.
    if (sqlite3_column_type(use.stmt, 1) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(sqlite3_column_double(use.stmt, 1));
}

std::string PreferenceStore::readString(const std::string& key, std::string def) {
    StatementUse use{findValue(key, ValueType::String)};
    if (!use.stmt) return def;
    const auto* text = static_cast<const char*>(sqlite3_column_blob(use.stmt, 1));
    const int size = sqlite3_column_bytes(use.stmt, 1);
    // The row exists at this point, so a null pointer means zero length, and the result is an
    // empty string, not def. Using the byte count keeps any zero bytes inside the value.
    return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

// While a file locked at the start is waited for, a read may be the first to find it free.
int PreferenceStore::getInt(const std::string& key, int def) {
    std::lock_guard lock(mutex_);
    // Not needed once writes are merely held back: holdBack has then put a copy of the file in
    // memory, and writes and checkpoint do the retrying.
    if (waiting_) retryHeldBack(false);
    return readInt(key, def);
}

float PreferenceStore::getFloat(const std::string& key, float def) {
    std::lock_guard lock(mutex_);
    if (waiting_) retryHeldBack(false);
    return readFloat(key, def);
}

std::string PreferenceStore::getString(const std::string& key, std::string def) {
    std::lock_guard lock(mutex_);
    if (waiting_) retryHeldBack(false);
    return readString(key, std::move(def));
}

// Uses readInt, not getInt, because update already holds mutex_ and a std::mutex cannot be locked
// twice by one thread. For the same reason a change must not call the store's public methods.
int PreferenceStore::Values::getInt(const std::string& key, int def) {
    return store_.readInt(key, def);
}

float PreferenceStore::Values::getFloat(const std::string& key, float def) {
    return store_.readFloat(key, def);
}

std::string PreferenceStore::Values::getString(const std::string& key, std::string def) {
    return store_.readString(key, std::move(def));
}

// Looks for the key whatever its type, so this can be true while getInt still returns its default
// because the key holds a string.
bool PreferenceStore::hasKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (waiting_) retryHeldBack(false);
    Statements* s = stmts();
    if (!s) return false;
    StatementUse use{s->has};
    sqlite3_bind_text(use.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(use.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        Log::platform().error("Preferences: cannot read \"" + key + "\": " + sqlite3_errmsg(db()));
    return rc == SQLITE_ROW;
}

void PreferenceStore::setInt(const std::string& key, int value) {
    // The lock is taken inside write, so it must not be taken here as well.
    write(Batch().setInt(key, value));
}

void PreferenceStore::setFloat(const std::string& key, float value) {
    write(Batch().setFloat(key, value));
}

void PreferenceStore::setString(const std::string& key, const std::string& value) {
    write(Batch().setString(key, value));
}

void PreferenceStore::deleteKey(const std::string& key) {
    write(Batch().deleteKey(key));
}

void PreferenceStore::deleteAll() {
    std::lock_guard lock(mutex_);
    Batch::Op op;
    op.everything = true;
    apply({op});
}

void PreferenceStore::write(const Batch& batch) {
    std::lock_guard lock(mutex_);
    apply(batch.ops_);
}

void PreferenceStore::update(const std::function<void(Values& read, Batch& write)>& change) {
    std::lock_guard lock(mutex_);
    retryHeldBack(false);
    Values values(*this);
    std::string error;
    if (file_ && !mem_) {
        // Immediate: the write lock is taken before the first read, so no other process can write
        // between what this change reads and what it writes.
        if (exec(file_, "BEGIN IMMEDIATE", error) == SQLITE_OK) {
            // Ends the transaction if change throws or a statement fails. It leaves scope before
            // holdBack runs, so the copy made there starts from committed contents; after a
            // successful COMMIT it does nothing.
            struct Rollback {
                sqlite3* db;
                ~Rollback() {
                    std::string ignored;
                    if (sqlite3_get_autocommit(db) == 0) exec(db, "ROLLBACK", ignored);
                }
            } rollback{file_};
            Batch batch;
            change(values, batch);
            if (runOps(file_, *fileStmts_, batch.ops_, error, true) == SQLITE_OK &&
                exec(file_, "COMMIT", error) == SQLITE_OK) {
                committed();
                checkpointIfLong();
                return;
            }
        }
        holdBack(error);
    }
    // In memory, the change is run again on what memory holds; while the file is only held back,
    // it is kept to be run once more on the file.
    Batch batch;
    // One call may run change twice, first on the file and then here after a rollback, so it
    // should have no effect beyond its batch.
    change(values, batch);
    if (!file_ && !waiting_) {
        if (!batch.empty()) applyToMemory(batch.ops_);
        return;
    }
    Statements* s = stmts();
    if (!s || runOps(mem_, *s, batch.ops_, error) != SQLITE_OK) {
        Log::platform().error("Preferences: cannot save a change: " +
                              (s ? error : std::string("no store open")));
        return;
    }
    startReplay();
    replay_.push_back({{}, change});
}

void PreferenceStore::checkpoint() {
    std::lock_guard lock(mutex_);
    // Passing true skips the kRetryEvery pause, so each call here makes a real try at the file.
    retryHeldBack(true);
    if (!file_ || mem_) return;
    const int rc = sqlite3_wal_checkpoint_v2(file_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // Busy only means another connection is mid-checkpoint; the next call catches up.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
        Log::platform().error("Preferences: cannot checkpoint " + path_ + ": " + sqlite3_errmsg(file_));
}

}  // namespace ls
