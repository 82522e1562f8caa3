#pragma once
// The debug log. Two channels: the game's log (what the game's components write) and the
// platform's (window, GL, SQLite diagnostics), so the game's log holds the game's lines only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ls {

// `text` with control characters written as escapes ("\n", "\x01"), so an error line that echoes
// a value stays one line.
std::string oneLine(const std::string& text);

class Object;

enum class LogLevel { Info, Error };

struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string text;
    const Object* context = nullptr;  // not owned; may dangle once the entry is old
    std::string contextName;          // the context's name at the time of writing
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;
};

class Log {
public:
    // The game's channel: what components write with Debug::log / Debug::logError.
    static Log& game();
    // The platform's channel: window, GL and store diagnostics.
    static Log& platform();

    void info(std::string_view text, const Object* context = nullptr);
    void error(std::string_view text, const Object* context = nullptr);
    void write(LogEntry entry);

    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);
    // Replaces every sink; an empty list makes the channel silent.
    void setSinks(std::vector<std::shared_ptr<LogSink>> sinks);
    const std::vector<std::shared_ptr<LogSink>>& sinks() const { return sinks_; }

private:
    explicit Log(std::string prefix);
    std::string prefix_;
    std::vector<std::shared_ptr<LogSink>> sinks_;
};

// Writes "text" (or "Error: text") with the context's name, one line per entry.
class StreamSink : public LogSink {
public:
    explicit StreamSink(std::FILE* out, std::string prefix = {});
    void write(const LogEntry& entry) override;

private:
    std::FILE* out_;
    std::string prefix_;
};

// Appends to a file; throws std::runtime_error if it cannot be opened.
class FileSink : public LogSink {
public:
    explicit FileSink(const std::string& path, std::string prefix = {});
    ~FileSink() override;
    void write(const LogEntry& entry) override;

private:
    std::FILE* out_ = nullptr;
    std::string prefix_;
};

// Keeps the entries written to a channel while it lives, replacing that channel's sinks; restores
// them when destroyed. For tests.
class LogCapture {
public:
    explicit LogCapture(Log& channel = Log::game());
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const;
    std::vector<std::string> lines() const;       // texts of every entry, in order
    std::vector<std::string> errorLines() const;  // texts of the error entries
    bool contains(std::string_view text) const;   // an entry with exactly this text
    void clear();

private:
    struct Recorder;
    Log& channel_;
    std::shared_ptr<Recorder> recorder_;
    std::vector<std::shared_ptr<LogSink>> saved_;
};

// The game-facing spelling.
struct Debug {
    static void log(std::string_view text, const Object* context = nullptr) {
        Log::game().info(text, context);
    }
    static void logError(std::string_view text, const Object* context = nullptr) {
        Log::game().error(text, context);
    }
};

}  // namespace ls
