/*
 * Checks an events file from the outside, by reading back the bytes on disk while the writer still
 * has it open. Opening must keep earlier content, and each line must be readable as soon as
 * writeLine returns. The other test uses a device that refuses every write: the first failure
 * closes the file, reports once and sets the exit status, and later writes just return false.
 */
#include "platform/services/events_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/app/app.h"
#include "platform/core/log.h"

namespace ls::services {
namespace {

// Opens the path afresh, so it sees only what has left the writer's own buffer.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EventsFile, AppendsToWhatTheFileHoldsAndFlushesEveryLine) {
    const std::string path = testing::TempDir() + "/events_" + std::to_string(getpid()) + ".jsonl";
    // The temporary stream closes at the end of this statement, so its line is on disk before
    // EventsFile opens the path.
    std::ofstream(path) << "{\"earlier\":\"run\"}\n";
    {
        EventsFile events;
        ASSERT_TRUE(events.open(path));
        ASSERT_TRUE(events.writeLine("{\"call\":\"one\"}\n"));
        // On disk before the file is closed: a run that is killed keeps it.
        EXPECT_EQ(bytesOf(path), "{\"earlier\":\"run\"}\n{\"call\":\"one\"}\n");
        ASSERT_TRUE(events.writeLine("{\"call\":\"two\"}\n"));
        EXPECT_EQ(bytesOf(path), "{\"earlier\":\"run\"}\n{\"call\":\"one\"}\n{\"call\":\"two\"}\n");
    }
    std::filesystem::remove(path);
}

TEST(EventsFile, AFileThatRefusesALineEndsTheRunsSuccessWithOneLine) {
    Engine engine;  // the run whose status the failure sets
    EventsFile events;
    ASSERT_TRUE(events.open("/dev/full"));  // opens fine; only writing shows it is full
    LogCapture log(Log::platform());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(events.writeLine("{\"call\":\"one\"}\n"));
    EXPECT_FALSE(events.writeLine("{\"call\":\"two\"}\n"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "lodestone: cannot write the events file '/dev/full': No space left on device\n");
    EXPECT_EQ(log.errorLines().size(), 1u);
    EXPECT_FALSE(events.isOpen());
    EXPECT_EQ(exitStatus(), 1);

    EventsFile missing;
    EXPECT_FALSE(missing.open(testing::TempDir() + "/no/such/folder/events.jsonl"));
    EXPECT_FALSE(missing.writeLine("{}\n"));
}

}  // namespace
}  // namespace ls::services
