#pragma once

// A whole-scene benchmark's frame time beside the parts it is made of: the world's frame statistics
// (the ones `outpost --stats` prints) as benchmark counters in milliseconds per frame, one per engine
// service and for the largest component types, with their sums. A regression of the whole then shows
// in the part that moved.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "engine/core/frame_stats.h"

namespace bench {

// Services and types under `shownShare` of the frame are left out.
inline void addFrameCounters(benchmark::State& state, const engine::FrameStats& stats, std::size_t topTypes = 4,
                             double shownShare = 0.02) {
    if (stats.frames() == 0) return;
    const double perFrame = 1000.0 / static_cast<double>(stats.frames());
    const double shownMs = shownShare * stats.frameSeconds() * perFrame;
    using Kind = engine::FrameStats::Kind;
    state.counters["sim_ms"] = stats.frameSeconds() * perFrame;
    state.counters["services_ms"] = stats.seconds(Kind::Service) * perFrame;
    state.counters["components_ms"] = stats.seconds(Kind::Component) * perFrame;
    state.counters["world_ms"] = stats.seconds(Kind::World) * perFrame;
    std::size_t types = 0;
    for (const engine::FrameStats::Bucket& b : stats.buckets()) {
        const double ms = b.seconds * perFrame;
        if (b.kind == Kind::World || ms < shownMs) continue;
        if (b.kind == Kind::Component && types++ >= topTypes) continue;
        state.counters[b.name + "_ms"] = ms;
    }
}

}  // namespace bench
