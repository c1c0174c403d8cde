/*
 * Measures where frame time goes, using a stack of buckets in which only the top one is charged at
 * a time. Entering or leaving a bucket first books the time since the last switch, so nested work
 * is not counted twice. beginFrame opens the world's bucket, enter and leave must pair up inside
 * it, and endFrame closes what remains; report then averages the totals over the frames.
 */
#include "engine/core/frame_stats.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "engine/core/reflect.h"
#include "engine/core/world.h"

namespace engine {

namespace {

constexpr std::size_t kUncounted = static_cast<std::size_t>(-1);  // work outside a frame

}  // namespace

void FrameStats::setEnabled(bool on) {
    enabled_ = on;
    clear();
}

void FrameStats::clear() {
    frames_ = 0;
    frameSeconds_ = 0;
    // Buckets are zeroed and kept, because byKey_ holds indexes into them. Those without calls are
    // filtered out in buckets().
    for (Bucket& b : buckets_) {
        b.seconds = 0;
        b.calls = 0;
    }
    stack_.clear();
}

// Example: the world starts at 0 ms, a service enters at 2, a component enters at 5 and leaves at
// 9, the service leaves at 10 and the frame ends at 11. The world gets 2 + 1 = 3, the service 3 +
// 1 = 4 and the component 4, together 11.
void FrameStats::push(std::size_t bucket) {
    const Clock::time_point now = Clock::now();
    if (!stack_.empty() && stack_.back() != kUncounted) {
        buckets_[stack_.back()].seconds += std::chrono::duration<double>(now - last_).count();
    }
    last_ = now;
    if (bucket != kUncounted) ++buckets_[bucket].calls;
    stack_.push_back(bucket);
}

void FrameStats::leave() {
    // The stack can be empty here when clear() ran between an enter and its leave.
    if (stack_.empty()) return;
    const Clock::time_point now = Clock::now();
    if (stack_.back() != kUncounted) buckets_[stack_.back()].seconds += std::chrono::duration<double>(now - last_).count();
    last_ = now;
    stack_.pop_back();
}

// Finds or creates the bucket for an address; the name matters only on first use. An index is
// returned because it stays valid while buckets_ grows.
std::size_t FrameStats::bucketFor(const void* key, Kind kind, std::string name) {
    auto it = byKey_.find(key);
    if (it != byKey_.end()) return it->second;
    buckets_.push_back({kind, std::move(name)});
    byKey_.emplace(key, buckets_.size() - 1);
    return buckets_.size() - 1;
}

void FrameStats::beginFrame() {
    if (!enabled_) return;
    stack_.clear();
    push(bucketFor(this, Kind::World, "World"));
    // Reuses the reading push just took, so the frame's length and its buckets start from the same
    // instant.
    frameStart_ = last_;
}

void FrameStats::endFrame() {
    if (!enabled_ || stack_.empty()) return;
    while (!stack_.empty()) leave();
    ++frames_;
    frameSeconds_ += std::chrono::duration<double>(last_ - frameStart_).count();
}

void FrameStats::enter(const WorldService& service) {
    // With no frame open a placeholder is pushed, so the matching leave still has an entry to pop.
    push(stack_.empty() ? kUncounted : bucketFor(&service, Kind::Service, shortTypeName(typeid(service))));
}

void FrameStats::enter(const TypeInfo& type) {
    push(stack_.empty() ? kUncounted : bucketFor(&type, Kind::Component, type.name));
}

std::vector<FrameStats::Bucket> FrameStats::buckets() const {
    std::vector<Bucket> out;
    for (const Bucket& b : buckets_) {
        if (b.calls > 0) out.push_back(b);
    }
    std::stable_sort(out.begin(), out.end(), [](const Bucket& a, const Bucket& b) { return a.seconds > b.seconds; });
    return out;
}

double FrameStats::seconds(Kind kind) const {
    double s = 0;
    for (const Bucket& b : buckets_) {
        if (b.kind == kind) s += b.seconds;
    }
    return s;
}

std::string FrameStats::report(std::size_t top) const {
    if (frames_ == 0) return "no frames measured\n";
    // Turns total seconds into milliseconds per frame: over 250 frames the factor is 4, so 0.5 s
    // in total prints as 2.000.
    const double perFrame = 1000.0 / static_cast<double>(frames_);
    std::string out;
    char line[160];
    auto row = [&](const char* what, const std::string& name, double seconds, double calls) {
        std::snprintf(line, sizeof line, "  %-9s %-28s %8.3f ms/frame %9.1f calls/frame\n", what, name.c_str(),
                      seconds * perFrame, calls / static_cast<double>(frames_));
        out += line;
    };
    std::snprintf(line, sizeof line, "simulation %.3f ms/frame over %lld frames: world %.3f, services %.3f, components %.3f\n",
                  frameSeconds_ * perFrame, static_cast<long long>(frames_), seconds(Kind::World) * perFrame,
                  seconds(Kind::Service) * perFrame, seconds(Kind::Component) * perFrame);
    out += line;
    std::size_t shownComponents = 0;
    double restSeconds = 0, restCalls = 0;
    for (const Bucket& b : buckets()) {
        // Only components advance the counter, so world and service rows are never folded away.
        // Buckets arrive slowest first: with top 2 and five component types, two get rows and the
        // other three are summed into "(3 more types)".
        if (b.kind == Kind::Component && shownComponents++ >= top) {
            restSeconds += b.seconds;
            restCalls += static_cast<double>(b.calls);
            continue;
        }
        row(b.kind == Kind::World ? "world" : b.kind == Kind::Service ? "service" : "component", b.name, b.seconds,
            static_cast<double>(b.calls));
    }
    if (shownComponents > top) row("component", "(" + std::to_string(shownComponents - top) + " more types)", restSeconds, restCalls);
    return out;
}

}  // namespace engine
