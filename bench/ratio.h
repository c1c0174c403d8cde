#pragma once

// Two pieces of work compared in one process. Each benchmark iteration is a round that times both
// on this thread's processor clock, one side first in even rounds and the other first in odd ones,
// so that load which comes and goes on a shared machine and warm caches weigh on both alike. The
// counters give the median ratio of the rounds ("ratio") with their quartiles ("ratio_q1",
// "ratio_q3") and the median time of one call of each side in nanoseconds ("measured_ns",
// "baseline_ns": absolute times, which do depend on the load).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <type_traits>
#include <utility>
#include <vector>

namespace bench {

// One side of a comparison: `work` is one call; `prepare`, if set, runs untimed before each call
// (to put back what the call used up).
template <class Work, class Prepare>
struct Side {
    Work work;
    Prepare prepare;
};

struct NoPreparation {};

template <class Work>
Side<Work, NoPreparation> side(Work work) {
    return {std::move(work), {}};
}

template <class Work, class Prepare>
Side<Work, Prepare> side(Work work, Prepare prepare) {
    return {std::move(work), std::move(prepare)};
}

// The value below which the given fraction of the sorted values lie.
inline double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5)];
}

// The processor time of this thread: time spent switched out for other processes does not count.
inline double threadNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Nanoseconds per call over `calls` calls.
template <class Work, class Prepare>
double timeCalls(Side<Work, Prepare>& s, int calls) {
    if constexpr (std::is_same_v<Prepare, NoPreparation>) {
        const double start = threadNs();
        for (int i = 0; i < calls; ++i) s.work();
        return (threadNs() - start) / calls;
    } else {
        double ns = 0;
        for (int i = 0; i < calls; ++i) {
            s.prepare();
            const double start = threadNs();
            s.work();
            ns += threadNs() - start;
        }
        return ns / calls;
    }
}

// Each round makes `calls` calls of each side.
template <class MeasuredSide, class BaselineSide>
void compare(benchmark::State& state, MeasuredSide measured, BaselineSide baseline, int calls = 1) {
    std::vector<double> ratios, measuredNs, baselineNs;
    bool measuredFirst = true;
    for (auto _ : state) {
        double m = 0, b = 0;
        if (measuredFirst) {
            m = timeCalls(measured, calls);
            b = timeCalls(baseline, calls);
        } else {
            b = timeCalls(baseline, calls);
            m = timeCalls(measured, calls);
        }
        measuredFirst = !measuredFirst;
        ratios.push_back(m / b);
        measuredNs.push_back(m);
        baselineNs.push_back(b);
    }
    for (auto* v : {&ratios, &measuredNs, &baselineNs}) std::sort(v->begin(), v->end());
    state.counters["ratio"] = quantile(ratios, 0.5);
    state.counters["ratio_q1"] = quantile(ratios, 0.25);
    state.counters["ratio_q3"] = quantile(ratios, 0.75);
    state.counters["measured_ns"] = quantile(measuredNs, 0.5);
    state.counters["baseline_ns"] = quantile(baselineNs, 0.5);
}

}  // namespace bench
