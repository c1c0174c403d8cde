// Choosing which of 2,000 health labels over one 1280 x 720 view are drawn, on the layout's grid of
// cells, against testing each label with every label placed before it. "measured_ns" is one frame's
// choice on the grid.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bench/ratio.h"
#include "desktop/src/label_layout.h"

namespace {

constexpr engine::Rect kScreen{0, 0, 1280, 720};

std::vector<desktop::LabelBox> crowd() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-30, 1280), y(-6, 720), depth(4, 30);
    std::vector<desktop::LabelBox> labels;
    for (int i = 0; i < 2000; ++i) labels.push_back({engine::Rect{x(random), y(random), 61, 14}, depth(random)});
    return labels;
}

float overlap(const engine::Rect& a, const engine::Rect& b) {
    const float w = std::min(a.xMax(), b.xMax()) - std::max(a.x, b.x);
    const float h = std::min(a.yMax(), b.yMax()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// Every label nearest first, its covered area summed over all the boxes placed before it.
std::size_t allPairs(const std::vector<desktop::LabelBox>& labels) {
    std::vector<std::size_t> order(labels.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&labels](std::size_t a, std::size_t b) { return labels[a].depth < labels[b].depth; });
    std::vector<engine::Rect> placed;
    for (std::size_t i : order) {
        const engine::Rect& box = labels[i].box;
        if (!box.overlaps(kScreen)) continue;
        float covered = 0;
        for (const engine::Rect& p : placed) covered += overlap(box, p);
        if (covered <= desktop::LabelLayout::kMaxCoveredShare * box.width * box.height) placed.push_back(box);
    }
    return placed.size();
}

void BM_LabelGridOverAllPairs(benchmark::State& state) {
    const std::vector<desktop::LabelBox> labels = crowd();
    desktop::LabelLayout layout;
    bench::compare(state, bench::side([&] { benchmark::DoNotOptimize(layout.arrange(kScreen, labels).size()); }),
                   bench::side([&] { benchmark::DoNotOptimize(allPairs(labels)); }));
    state.counters["drawn"] = static_cast<double>(layout.arrange(kScreen, labels).size());
}
BENCHMARK(BM_LabelGridOverAllPairs)->Unit(benchmark::kMillisecond);

}  // namespace
