#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "bench/ratio.h"
#include "engine/core/geometry_source.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_settings.h"
#include "engine/nav/navigation_world.h"

namespace {

using namespace engine;

struct Block : Component, GeometrySource {
    Vector3 size = Vector3::one();
    void appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override {
        const int base = static_cast<int>(vertices.size());
        const Vector3 h = size * 0.5f;
        for (int i = 0; i < 8; ++i) {
            vertices.push_back(transform().transformPoint(
                {(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z}));
        }
        static const int faces[6][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces) {
            for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) indices.push_back(base + k);
        }
    }
};

void addBlock(World& world, const Vector3& center, const Vector3& size) {
    GameObject& g = world.createObject("Block");
    g.setStatic(true);
    g.transform().setPosition(center);
    g.addComponent<Block>()->size = size;
}

// A square level with a pillar every 10 m, sized so that there are 100 agents per hectare (a
// 100 m square holds 100). Agents walk to random points up to 30 m away along each axis and pick a
// new one once less than a metre remains, as patrols do (one crowded off its exact point would
// otherwise stand for good), so the crowd keeps moving and a trip is as long in any size of level.
struct Level {
    static constexpr float kTrip = 30.0f;
    World world;
    float half;
    std::vector<NavMeshAgent*> agents;

    explicit Level(int agentCount) : half(50.0f * std::sqrt(static_cast<float>(std::max(agentCount, 100)) / 100.0f)) {
        world.random().seed(5);
        addBlock(world, {0, -0.1f, 0}, {2 * half, 0.2f, 2 * half});
        for (float x = -half + 10; x < half - 5; x += 10) {
            for (float z = -half + 10; z < half - 5; z += 10) addBlock(world, {x + 5, 1, z + 5}, {2, 2, 2});
        }
        world.createObject("Settings").addComponent<NavMeshSettings>()->cellSize = 0.25f;
        world.service<NavigationWorld>().bake();
        const float edge = half - 2;
        for (int i = 0; i < agentCount; ++i) {
            GameObject& g = world.createObject("Agent");
            g.transform().setPosition({world.random().range(-edge, edge), 0, world.random().range(-edge, edge)});
            agents.push_back(g.addComponent<NavMeshAgent>());
            agents.back()->setDestination(pointNear(g.transform().position()));
        }
        for (int i = 0; i < 60; ++i) frame();  // past the start, into steady walking
    }

    Vector3 pointNear(const Vector3& p) {
        const float edge = half - 2;
        auto axis = [&](float v) { return std::clamp(v + world.random().range(-kTrip, kTrip), -edge, edge); };
        return {axis(p.x), 0, axis(p.z)};
    }

    void frame() {
        world.tick(1.0f / 60.0f);
        for (NavMeshAgent* a : agents) {
            if (a->remainingDistance() < 1) a->setDestination(pointNear(a->transform().position()));
        }
    }
};

// Levels are built once per size (a large one takes a while to bake) and walk on between runs.
Level& level(int agents) {
    static std::map<int, std::unique_ptr<Level>> levels;
    std::unique_ptr<Level>& l = levels[agents];
    if (!l) l = std::make_unique<Level>(agents);
    return *l;
}

// The cost of a frame per agent in a crowd of the argument's size against a crowd of 100, both at
// the same density: the larger level has the same pillars and as many agents per square metre.
void BM_CrowdPerAgentOver100(benchmark::State& state) {
    constexpr int kFramesPerRound = 10;  // a frame's cost varies with the path searches that land in it
    const int n = static_cast<int>(state.range(0));
    Level& large = level(n);
    Level& small = level(100);
    bench::compare(state, bench::side([&] { large.frame(); }), bench::side([&] { small.frame(); }), kFramesPerRound);
    // The ratio of whole frames, turned into one of frames per agent.
    for (const char* key : {"ratio", "ratio_q1", "ratio_q3"}) state.counters[key] = state.counters[key] * 100.0 / n;
    state.counters["polygons"] = large.world.service<NavigationWorld>().stats().polygons;
}
BENCHMARK(BM_CrowdPerAgentOver100)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Bake(benchmark::State& state) {
    Level level(0);
    NavigationWorld& nav = level.world.service<NavigationWorld>();
    for (auto _ : state) benchmark::DoNotOptimize(nav.bake());
    state.counters["tiles"] = nav.stats().tiles;
}
BENCHMARK(BM_Bake)->Unit(benchmark::kMillisecond);

}  // namespace
