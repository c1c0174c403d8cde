#include <benchmark/benchmark.h>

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

// A 100 m x 100 m level with a grid of pillars; agents walk between random points and pick a new one
// on arrival, so the crowd keeps moving.
struct Level {
    World world;
    std::vector<NavMeshAgent*> agents;

    explicit Level(int agentCount) {
        addBlock(world, {0, -0.1f, 0}, {100, 0.2f, 100});
        for (int x = -40; x <= 40; x += 10) {
            for (int z = -40; z <= 40; z += 10) addBlock(world, {float(x) + 5, 1, float(z) + 5}, {2, 2, 2});
        }
        world.createObject("Settings").addComponent<NavMeshSettings>()->cellSize = 0.25f;
        world.service<NavigationWorld>().bake();
        for (int i = 0; i < agentCount; ++i) {
            GameObject& g = world.createObject("Agent");
            g.transform().setPosition(randomPoint());
            agents.push_back(g.addComponent<NavMeshAgent>());
            agents.back()->setDestination(randomPoint());
        }
    }

    Vector3 randomPoint() { return {world.random().range(-48.0f, 48.0f), 0, world.random().range(-48.0f, 48.0f)}; }

    void frame() {
        world.tick(1.0f / 60.0f);
        for (NavMeshAgent* a : agents) {
            if (a->remainingDistance() == 0) a->setDestination(randomPoint());
        }
    }
};

void BM_CrowdFrame(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    for (int i = 0; i < 60; ++i) level.frame();  // past the start, into steady walking
    for (auto _ : state) level.frame();
    state.counters["agents"] = static_cast<double>(state.range(0));
    state.counters["polygons"] = level.world.service<NavigationWorld>().stats().polygons;
}
BENCHMARK(BM_CrowdFrame)->Arg(100)->Arg(250)->Arg(500)->Arg(750)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Bake(benchmark::State& state) {
    Level level(0);
    NavigationWorld& nav = level.world.service<NavigationWorld>();
    for (auto _ : state) benchmark::DoNotOptimize(nav.bake());
    state.counters["tiles"] = nav.stats().tiles;
}
BENCHMARK(BM_Bake)->Unit(benchmark::kMillisecond);

}  // namespace
