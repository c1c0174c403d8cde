/*
 * Stamps each message with the current frame, hands it to the sinks and keeps it in memory for
 * later text and level queries.
 */
#include "engine/core/log.h"

#include <algorithm>

namespace engine {

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string_view text) {
    LogEntry entry{frame_, level, std::string(text)};
    // Sinks run in the order they were added, before the entry is stored.
    for (const Sink& sink : sinks_) sink(entry);
    if (capacity_ != 0 && entries_.size() >= capacity_) {
        // Dropping half at once keeps trimming rare: with capacity 1000, the 1001st write first
        // removes the oldest 500.
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(capacity_ / 2));
    }
    entries_.push_back(std::move(entry));
}

bool Log::contains(std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.text.find(text) != std::string::npos; });
}

int Log::count(std::string_view text) const {
    // Counts matching entries, not occurrences: text found twice in one entry adds 1.
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.text.find(text) != std::string::npos;
    }));
}

int Log::count(LogLevel level) const {
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

}  // namespace engine
