#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct TypeInfo;
class WorldService;

// Where a world's frame time goes, when switched on: each engine service's phases, and each component
// type's hooks, timed calls, routines, messages and callbacks. Times are exclusive: a trigger callback
// run inside the physics step counts for the component type, not for physics; what no service or
// component claims (the frame loop's own bookkeeping) counts for "World". Off, it costs a test per call.
class FrameStats {
public:
    enum class Kind { World, Service, Component };
    struct Bucket {
        Kind kind;
        std::string name;
        double seconds = 0;
        std::uint64_t calls = 0;
    };

    bool enabled() const { return enabled_; }
    // Switching on (or off) clears what was gathered.
    void setEnabled(bool on);
    void clear();

    std::int64_t frames() const { return frames_; }
    double frameSeconds() const { return frameSeconds_; }
    // Every bucket with time on it, the largest first.
    std::vector<Bucket> buckets() const;
    // The summed time of one kind.
    double seconds(Kind kind) const;
    // A table: milliseconds and calls per frame, per service and per component type (the `top` largest).
    std::string report(std::size_t top = 15) const;

    // ---- used by the frame loop ----
    void beginFrame();
    void endFrame();
    void enter(const WorldService& service);
    void enter(const TypeInfo& type);
    void leave();

private:
    using Clock = std::chrono::steady_clock;
    void push(std::size_t bucket);
    std::size_t bucketFor(const void* key, Kind kind, std::string name);

    bool enabled_ = false;
    std::int64_t frames_ = 0;
    double frameSeconds_ = 0;
    Clock::time_point frameStart_{};
    Clock::time_point last_{};
    std::vector<Bucket> buckets_;
    std::unordered_map<const void*, std::size_t> byKey_;
    std::vector<std::size_t> stack_;
};

// Charges the time inside its scope to a service or component type while stats are on.
class StatsScope {
public:
    template <class Key>
    StatsScope(FrameStats& stats, const Key& key) : stats_(stats.enabled() ? &stats : nullptr) {
        if (stats_) stats_->enter(key);
    }
    ~StatsScope() {
        if (stats_) stats_->leave();
    }
    StatsScope(const StatsScope&) = delete;
    StatsScope& operator=(const StatsScope&) = delete;

private:
    FrameStats* stats_;
};

}  // namespace engine
