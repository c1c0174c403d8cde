#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* logLevelName(LogLevel level);

struct LogEntry {
    std::int64_t frame = 0;
    LogLevel level = LogLevel::Info;
    std::string text;
};

// The log of one world. Entries are kept in memory (tests read them back) and handed to any sinks
// (the desktop prints them and writes the log file).
class Log {
public:
    using Sink = std::function<void(const LogEntry&)>;

    void info(std::string_view text) { write(LogLevel::Info, text); }
    void warning(std::string_view text) { write(LogLevel::Warning, text); }
    void error(std::string_view text) { write(LogLevel::Error, text); }
    void write(LogLevel level, std::string_view text);

    const std::vector<LogEntry>& entries() const { return entries_; }
    bool contains(std::string_view text) const;
    int count(std::string_view text) const;
    int count(LogLevel level) const;
    void clear() { entries_.clear(); }

    void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }
    void setFrame(std::int64_t frame) { frame_ = frame; }
    // Keeps at most this many entries in memory (0 = unlimited); long desktop runs cap it.
    void setCapacity(std::size_t capacity) { capacity_ = capacity; }

private:
    std::vector<LogEntry> entries_;
    std::vector<Sink> sinks_;
    std::int64_t frame_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace engine
