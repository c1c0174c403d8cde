// Frame cost of a crowd of enemies sensing, steering and animating on a 100 m x 100 m level with four
// players walking through it, beside the same crowd of bare navigation agents.
#include <benchmark/benchmark.h>

#include <cmath>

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

void run(benchmark::State& state, bool enemies) {
    Level level(static_cast<int>(state.range(0)), enemies);
    for (int i = 0; i < 120; ++i) level.frame();  // past the start, into steady patrolling
    for (auto _ : state) level.frame();
    state.counters["count"] = static_cast<double>(state.range(0));
    // How many enemies are on a player at the end: the crowd senses, not just walks.
    int engaged = 0;
    for (const PrEnemyAI* ai : level.world.findObjectsOfType<PrEnemyAI>()) engaged += ai->actualState != AIState::Patrol;
    state.counters["engaged"] = engaged;
}

void BM_EnemiesFrame(benchmark::State& state) { run(state, true); }
void BM_AgentsOnlyFrame(benchmark::State& state) { run(state, false); }

// A fixed number of frames, so every run measures the same stretch of the same patrols.
BENCHMARK(BM_EnemiesFrame)->Arg(50)->Arg(100)->Arg(200)->Arg(300)->Iterations(600)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgentsOnlyFrame)->Arg(50)->Arg(100)->Arg(200)->Arg(300)->Iterations(600)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
