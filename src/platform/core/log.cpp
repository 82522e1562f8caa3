/*
 * Turns each info or error call into a LogEntry and hands it to the sinks of its channel in list
 * order. The stream and file sinks share one line writer, while a capture swaps the channel's sink
 * list for a recorder and puts the old list back when it ends. Text is written as given: a caller
 * that needs one line per entry runs oneLine first.
 */
#include "platform/core/log.h"

#include <cstdio>
#include <stdexcept>

#include "platform/core/object.h"

namespace ls {

std::string oneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters; the cast lets UTF-8 text through unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

Log::Log(std::string prefix) : prefix_(std::move(prefix)) {
    // The prefix is applied by the sink, not stored in the entry, so a sink added later brings its
    // own.
    sinks_.push_back(std::make_shared<StreamSink>(stderr, prefix_));
}

Log& Log::game() {
    static Log log("");
    return log;
}

Log& Log::platform() {
    static Log log("[platform] ");
    return log;
}

// A silent channel builds no entry: the strings would be the only cost of the line.
void Log::info(std::string_view text, const Object* context) {
    if (sinks_.empty()) return;
    write({LogLevel::Info, std::string(text), context, context ? context->objectName() : std::string()});
}

void Log::error(std::string_view text, const Object* context) {
    if (sinks_.empty()) return;
    write({LogLevel::Error, std::string(text), context, context ? context->objectName() : std::string()});
}

void Log::write(LogEntry entry) {
    // A sink may remove itself while writing; iterate over a copy.
    auto sinks = sinks_;
    // The copied pointers also keep a sink alive through its own removal. One added during the
    // loop first gets the next entry.
    for (auto& s : sinks) s->write(entry);
}

void Log::addSink(std::shared_ptr<LogSink> sink) {
    sinks_.push_back(std::move(sink));
}

void Log::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::erase(sinks_, sink);
}

void Log::setSinks(std::vector<std::shared_ptr<LogSink>> sinks) {
    sinks_ = std::move(sinks);
}

namespace {
void writeLine(std::FILE* out, const std::string& prefix, const LogEntry& e) {
    std::string line = prefix;
    if (e.level == LogLevel::Error) line += "Error: ";
    line += e.text;
    if (!e.contextName.empty()) line += " (" + e.contextName + ")";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
    // Flushed per line, so the last lines before a crash still leave the program's buffer.
    std::fflush(out);
}
}  // namespace

StreamSink::StreamSink(std::FILE* out, std::string prefix) : out_(out), prefix_(std::move(prefix)) {}

void StreamSink::write(const LogEntry& entry) {
    writeLine(out_, prefix_, entry);
}

FileSink::FileSink(const std::string& path, std::string prefix) : prefix_(std::move(prefix)) {
    out_ = std::fopen(path.c_str(), "a");
    if (!out_) throw std::runtime_error("cannot open log file " + path);
}

FileSink::~FileSink() {
    if (out_) std::fclose(out_);
}

void FileSink::write(const LogEntry& entry) {
    writeLine(out_, prefix_, entry);
}

struct LogCapture::Recorder : LogSink {
    std::vector<LogEntry> entries;
    void write(const LogEntry& entry) override { entries.push_back(entry); }
};

LogCapture::LogCapture(Log& channel) : channel_(channel), recorder_(std::make_shared<Recorder>()) {
    // Captures on one channel must end in reverse order: an inner one saves the outer's recorder
    // and restores it.
    saved_ = channel_.sinks();
    channel_.setSinks({recorder_});
}

LogCapture::~LogCapture() {
    // Replaces the whole list, so sinks added during the capture are dropped too.
    channel_.setSinks(std::move(saved_));
}

const std::vector<LogEntry>& LogCapture::entries() const {
    return recorder_->entries;
}

std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> out;
    for (auto& e : recorder_->entries) out.push_back(e.text);
    return out;
}

std::vector<std::string> LogCapture::errorLines() const {
    std::vector<std::string> out;
    for (auto& e : recorder_->entries)
        if (e.level == LogLevel::Error) out.push_back(e.text);
    return out;
}

bool LogCapture::contains(std::string_view text) const {
    for (auto& e : recorder_->entries)
        if (e.text == text) return true;
    return false;
}

void LogCapture::clear() {
    recorder_->entries.clear();
}

}  // namespace ls
