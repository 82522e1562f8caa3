#pragma once
// The --events file: one JSON line per call to an outside service, appended to what the file
// already holds and flushed line by line, so a run that is killed keeps every line written.

#include <cstdio>
#include <string>

namespace ls::services {

class EventsFile {
public:
    EventsFile() = default;
    ~EventsFile();
    EventsFile(const EventsFile&) = delete;
    EventsFile& operator=(const EventsFile&) = delete;

    // Opens `path` for appending; false when it cannot be, with one error line in the platform log.
    bool open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    // Writes `line` (which ends in a newline) and flushes it. A line the file refuses (a full disk,
    // /dev/full) closes the file, says so in one line on standard error and makes the run's exit
    // status 1; false then, and from then on the lines go nowhere.
    bool writeLine(const std::string& line);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};

}  // namespace ls::services
