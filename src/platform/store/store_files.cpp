// What a profile file is, told without writing to it; a damaged one moved aside with its side
// files; a file opened only to be read.

#include "platform/store/store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <system_error>

#include "platform/store/store_internal.h"

namespace fs = std::filesystem;

namespace ls::store_detail {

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

// One int from a pragma or query; false on an error, with `rc` set.
bool queryInt(sqlite3* db, const char* sql, long long& out, int& rc) {
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) out = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        rc = SQLITE_OK;
        return true;
    }
    return false;
}

namespace {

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
        if (n >= std::size(expected) || !name || !type || std::string_view(name) != expected[n][0] ||
            std::string_view(type) != expected[n][1] || (sqlite3_column_int(stmt, 2) == 1) != (n == 0))
            ok = false;
        ++n;
    }
    sqlite3_finalize(stmt);
    return ok && n == std::size(expected);
}

}  // namespace

// Reads what the file is without writing to it. Garbage only shows up at the first read.
Identity identify(sqlite3* db) {
    Identity id;
    long long appId = 0, objects = 0, others = 0;
    int rc = SQLITE_OK;
    if (!queryInt(db, "PRAGMA application_id", appId, rc) ||
        !queryInt(db, "SELECT count(*) FROM sqlite_schema", objects, rc) ||
        !queryInt(
            db, "SELECT count(*) FROM sqlite_schema WHERE name NOT IN ('prefs', 'sqlite_autoindex_prefs_1')",
            others, rc)) {
        id.kind = isDamage(rc) ? Kind::Damaged : Kind::Unreadable;
        id.rc = rc;
        id.error = sqlite3_errmsg(db);
        return id;
    }
    if (appId != kApplicationId) {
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
        id.kind = Kind::Damaged;
        id.error = "it holds a table that is not ours";
        return id;
    } else {
        id.kind = Kind::Ours;
    }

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
        id.rc = rc;
        id.error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(check);
    return id;
}

Header readHeader(const std::string& path) {
    Header h;
    // Non-blocking, so a FIFO in the way cannot hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return h;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        unsigned char bytes[100];
        std::size_t got = 0;
        while (got < sizeof bytes) {
            const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        h.regular = true;
        h.empty = got == 0;
        h.sqlite = got >= 16 && std::memcmp(bytes, "SQLite format 3", 16) == 0;
        if (h.sqlite && got >= 72)
            h.applicationId = static_cast<std::int32_t>((std::uint32_t{bytes[68]} << 24) |
                                                        (std::uint32_t{bytes[69]} << 16) |
                                                        (std::uint32_t{bytes[70]} << 8) | bytes[71]);
    }
    ::close(fd);
    return h;
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Opens `path` without writing anything to it or beside it: as immutable when there is no log
// beside it (the file then holds everything), else read-only and never checkpointing on close.
std::unique_ptr<Reading> openReading(const std::string& path, int& rc, int waitMs) {
    auto r = std::make_unique<Reading>();
    r->path = path;
    if (!exists(path + "-wal")) {
        std::string uri = "file:";
        static const char* kHex = "0123456789ABCDEF";
        for (const char c : path) {
            const auto u = static_cast<unsigned char>(c);
            if (std::isalnum(u) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
                uri += c;
            } else {
                uri += '%';
                uri += kHex[u >> 4];
                uri += kHex[u & 15];
            }
        }
        uri += "?immutable=1";
        rc = sqlite3_open_v2(uri.c_str(), &r->db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    } else {
        r->hadShm = exists(path + "-shm");
        rc = sqlite3_open_v2(path.c_str(), &r->db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (r->db) sqlite3_db_config(r->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    if (rc != SQLITE_OK) return nullptr;
    sqlite3_busy_timeout(r->db, waitMs);
    return r;
}

void removeCreated(const std::string& path) {
    for (const char* side : {"", "-wal", "-shm", "-journal"}) removeIfPresent(path + side);
}

}  // namespace ls::store_detail
