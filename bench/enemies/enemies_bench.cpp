// Frame cost of a crowd of enemies sensing, steering and animating on a 100 m x 100 m level with four
// players walking through it, beside the same crowd of bare navigation agents.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "bench/ratio.h"

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_settings.h"
#include "engine/nav/navigation_world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/register.h"

namespace {

using engine::Vector3;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kPlayers = 4;

// A floor and a grid of wall pillars on the sight layers, four players circling through the level, and
// either enemies on patrol routes or bare agents walking between random points.
struct Level {
    engine::World world;
    engine::Content& content = engine::installContent(world);
    std::vector<engine::GameObject*> players;
    std::vector<engine::NavMeshAgent*> bareAgents;
    int frameCount = 0;

    Level(int count, bool enemies) {
        registerEnemiesTypes();
        box("Floor", {0, -0.5f, 0}, {100, 1, 100}, 9);
        for (int x = -40; x <= 40; x += 10) {
            for (int z = -40; z <= 40; z += 10) box("Pillar", {float(x) + 5, 1.5f, float(z) + 5}, {2, 3, 2}, 8);
        }
        world.createObject("Settings").addComponent<engine::NavMeshSettings>()->cellSize = 0.25f;
        world.service<engine::NavigationWorld>().bake();
        for (int i = 0; i < kPlayers; ++i) {
            engine::GameObject& p = world.createObject("Player");
            p.setTag("Player");
            p.setLayer(14);
            auto* capsule = p.addComponent<engine::CapsuleCollider>();
            capsule->setCenter({0, 1, 0});
            capsule->setHeight(2);
            p.addComponent<engine::Rigidbody>()->setIsKinematic(true);
            players.push_back(&p);
        }
        movePlayers();
        auto& controller = content.asset<engine::AnimatorController>("animators/enemy");
        for (int i = 0; i < count; ++i) {
            if (enemies) {
                enemy(controller);
            } else {
                engine::GameObject& g = world.createObject("Agent");
                g.transform().setPosition(randomPoint());
                bareAgents.push_back(g.addComponent<engine::NavMeshAgent>());
                bareAgents.back()->setDestination(randomPoint());
            }
        }
    }

    void box(const char* name, Vector3 at, Vector3 size, int layer) {
        engine::GameObject& g = world.createObject(name);
        g.setStatic(true);
        g.setLayer(layer);
        g.transform().setPosition(at);
        g.addComponent<engine::BoxCollider>()->setSize(size);
    }

    Vector3 randomPoint() { return {world.random().range(-48.0f, 48.0f), 0, world.random().range(-48.0f, 48.0f)}; }

    void enemy(engine::AnimatorController& controller) {
        auto* route = world.createObject("Route").addComponent<PrWaypointsRoute>();
        for (int k = 0; k < 4; ++k) {
            engine::GameObject& w = world.createObject("Waypoint");
            w.transform().setPosition(randomPoint());
            route->waypoints.emplace_back(&w.transform());
        }
        route->timeToWait = 1;
        engine::GameObject& g = world.createObject("Enemy");
        g.setTag("Enemy");
        g.setLayer(14);
        g.transform().setPosition(randomPoint());
        auto* capsule = g.addComponent<engine::CapsuleCollider>();
        capsule->setCenter({0, 0.9f, 0});
        capsule->setHeight(1.8f);
        g.addComponent<engine::Rigidbody>();
        g.addComponent<engine::NavMeshAgent>()->radius = 0.4f;
        g.addComponent<engine::Animator>()->controller = &controller;
        auto* ai = g.addComponent<PrEnemyAI>();
        ai->waypointRoute = route;
    }

    // The players walk circles through the level, so enemies keep finding and losing them.
    void movePlayers() {
        const float t = world.time().time;
        for (int i = 0; i < kPlayers; ++i) {
            const float a = t * 0.2f + float(i) * 1.57f;
            const float r = 15.0f + 10.0f * float(i);
            players[static_cast<std::size_t>(i)]->transform().setPosition({r * std::cos(a), 0, r * std::sin(a)});
        }
    }

    void frame() {
        movePlayers();
        world.tick(kDt);
        for (engine::NavMeshAgent* a : bareAgents) {
            if (a->remainingDistance() == 0) a->setDestination(randomPoint());
        }
    }
};

// Levels are built once per kind and size (baking takes a while) and walk on between runs.
Level& level(int count, bool enemies) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Level>> levels;
    std::unique_ptr<Level>& l = levels[{count, enemies}];
    if (!l) {
        l = std::make_unique<Level>(count, enemies);
        for (int i = 0; i < 120; ++i) l->frame();  // past the start, into steady patrolling
    }
    return *l;
}

// A frame's cost varies with the path searches and sight rays that land in it.
constexpr int kFramesPerRound = 10;

// How many enemies are on a player: the crowd senses, not just walks.
int engaged(Level& l) {
    int n = 0;
    for (const PrEnemyAI* ai : l.world.findObjectsOfType<PrEnemyAI>()) n += ai->actualState != AIState::Patrol;
    return n;
}

// The cost of a frame per enemy with the argument's number of enemies against 50 of them: 1 is linear
// growth. measured_ns is the whole frame with that many enemies.
void BM_EnemiesPerEnemyOver50(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Level& large = level(n, true);
    Level& small = level(50, true);
    bench::compare(state, bench::side([&] { large.frame(); }), bench::side([&] { small.frame(); }), kFramesPerRound);
    for (const char* key : {"ratio", "ratio_q1", "ratio_q3"}) state.counters[key] = state.counters[key] * 50.0 / n;
    state.counters["engaged"] = engaged(large);
}
BENCHMARK(BM_EnemiesPerEnemyOver50)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

// A frame with the argument's number of enemies against the same number of bare navigation agents:
// what sensing, deciding and animating add to the crowd update.
void BM_EnemiesOverBareAgents(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Level& enemies = level(n, true);
    Level& agents = level(n, false);
    bench::compare(state, bench::side([&] { enemies.frame(); }), bench::side([&] { agents.frame(); }), kFramesPerRound);
    state.counters["engaged"] = engaged(enemies);
}
BENCHMARK(BM_EnemiesOverBareAgents)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
