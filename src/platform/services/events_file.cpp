#include "platform/services/events_file.h"

#include <cerrno>
#include <cstring>

#include "platform/core/exit_status.h"
#include "platform/core/log.h"

namespace ls::services {

EventsFile::~EventsFile() {
    if (file_) std::fclose(file_);
}

bool EventsFile::open(const std::string& path) {
    if (file_) std::fclose(file_);
    path_ = path;
    // Appended to, never truncated: the lines of earlier runs stay.
    file_ = std::fopen(path.c_str(), "a");
    if (!file_)
        Log::platform().error(oneLine("cannot open the events file '" + path + "': " + std::strerror(errno)));
    return file_ != nullptr;
}

bool EventsFile::writeLine(const std::string& line) {
    if (!file_) return false;
    const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    // Flushed per line, so a failure shows at the line that met it and a kill loses nothing.
    if (written && std::fflush(file_) == 0) return true;
    const std::string why = std::strerror(errno ? errno : EIO);
    std::fclose(file_);
    file_ = nullptr;
    // A run asked for its events has failed without them: say so where the person who asked sees it.
    const std::string message = oneLine("cannot write the events file '" + path_ + "': " + why);
    Log::platform().error(message);
    std::fprintf(stderr, "lodestone: %s\n", message.c_str());
    setExitStatus(1);
    return false;
}

}  // namespace ls::services
