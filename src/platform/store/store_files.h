#pragma once
// What the store tells of a file before it uses it, and how it moves a damaged one aside
// (store_files.cpp). Included by the store's own files only.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace ls::store_detail {

// Removes `p` if it is there; true when nothing is left at that name.
bool removeIfPresent(const std::filesystem::path& p);
// Moves the file and its journal side files to "<path>.corrupt-<unix seconds>" (a counter appended
// if that is taken). Returns the new name, or "" with `error` set.
std::string moveAside(const std::string& path, std::string& error);
// One int from a pragma or query; false on an error, with `rc` set.
bool queryInt(sqlite3* db, const char* sql, long long& out, int& rc);

enum class Kind { Ours, Fresh, Unmarked, Foreign, Damaged, Unreadable };

struct Identity {
    Kind kind = Kind::Unreadable;
    int rc = SQLITE_OK;  // what made it Damaged or Unreadable
    std::string error;
};

// The first bytes of a file, read directly: what it is can be told before SQLite opens it.
struct Header {
    bool regular = false;  // a regular file that could be read
    bool empty = false;
    bool sqlite = false;  // starts as every SQLite database does
    std::int32_t applicationId = 0;
};

// A file opened only to be read, and the side files it may make, removed after it is closed.
struct Reading {
    sqlite3* db = nullptr;
    std::string path;
    bool hadShm = true;

    ~Reading() {
        sqlite3_close_v2(db);
        // With a log to read SQLite needs the index beside it; one it made for us goes again.
        if (!hadShm) removeIfPresent(path + "-shm");
    }
};

// Reads what the file is without writing to it.
Identity identify(sqlite3* db);
Header readHeader(const std::string& path);
bool exists(const std::string& path);
// Opens `path` without writing anything to it or beside it; null with `rc` set when it cannot.
std::unique_ptr<Reading> openReading(const std::string& path, int& rc, int waitMs);
// Removes a file the store made and its side files.
void removeCreated(const std::string& path);

}  // namespace ls::store_detail
