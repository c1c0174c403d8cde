#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/frame_counters.h"
#include "bench/ratio.h"
#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/platform_services.h"
#include "game/combat/bullet.h"
#include "game/data/player_info.h"
#include "game/economy/data_mgr.h"
#include "game/economy/door_manager.h"
#include "game/economy/register.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/enemy_spawner.h"

namespace {

constexpr float kDt = 1.0f / 50;

// The shipped base-defence level with a turret built on each point of its room.
struct BaseLevel {
    engine::World world;
    MyDataMgr* mgr = nullptr;

    BaseLevel() {
        desktop::registerAllTypes();
        registerEconomyTypes();
        engine::Content& content = engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        world.service<engine::InputSystem>().loadMap(content.root() / "input.json");
        world.loadSceneNow("BaseDefense01");
        world.tick(kDt);
        mgr = world.findObjectOfType<MyDataMgr>();
        for (const auto& point : mgr->_point1) {
            mgr->tapObject(*point);
            mgr->OnBtnMoney1();
        }
    }
    ~BaseLevel() { PrPlayerInfo::resetStatics(); }
};

// The base-defence level at its heaviest: 300 marchers spread over the yard and its corridors, 30
// turrets (the room's four built ones and 26 more along the side walls), 6 doors (the room's and five
// copies) and 1,000 projectiles in flight at chest height. Between frames, outside the timing, the
// projectiles that hit something or left the yard are fired again, fallen marchers are replaced and a
// finished level is started again, so every frame carries the whole load.
struct HeaviestMoment {
    static constexpr int kEnemies = 300;
    static constexpr int kTurrets = 30;
    static constexpr int kDoors = 6;
    static constexpr int kProjectiles = 1000;
    static constexpr float kYard = 18;  // half the walled yard's side, inside its walls

    BaseLevel base;
    engine::World& world = base.world;
    engine::Content& content = world.service<engine::Content>();
    PrEnemySpawner& gate = *base.mgr->enemySpawner;
    engine::GameObject& marcher = content.loadTemplate("enemies/marcher");
    std::vector<PrBullet*> shots;

    HeaviestMoment() {
        world.random().seed(17);
        gate.SpawnerEnabled = false;  // the benchmark keeps the count itself
        engine::GameObject& turret = content.loadTemplate("buildings/turret");
        for (int i = 4; i < kTurrets; ++i) {
            const float side = i % 2 ? 1.0f : -1.0f;
            const float z = -kYard + 2.8f * static_cast<float>((i - 4) / 2);
            world.instantiate(turret, {side * (kYard - 0.5f), 0, z}, engine::Quaternion::euler(0, side > 0 ? 270.0f : 90.0f, 0));
        }
        MyDoorManager& door = *base.mgr->doormgr.at(0);
        const engine::Vector3 doorPlaces[kDoors - 1] = {{-15, 0, -12}, {-9, 0, -12}, {9, 0, -12}, {15, 0, -12}, {14, 0, 10}};
        for (int i = 0; i < kDoors - 1; ++i) {
            MyDoorManager& copy = world.instantiate(door, {.position = doorPlaces[i], .parent = door.transform().parent()});
            copy.ID = i + 2;
        }
        engine::GameObject& bullet = content.loadTemplate("projectiles/bullet");
        engine::GameObject& pool = world.createObject("BenchShots");
        for (int i = 0; i < kProjectiles; ++i) {
            PrBullet& b = *world.instantiate(bullet, {.parent = &pool.transform()}).getComponent<PrBullet>();
            b.Damage = 1;
            b.team = 1;
            shots.push_back(&b);
            fire(b);
        }
        topUp();
        for (int i = 0; i < 30; ++i) frame();  // into steady fighting
    }

    int liveEnemies() const {
        int n = 0;
        for (PrEnemyAI* e : world.findObjectsOfType<PrEnemyAI>()) n += !e->dead;
        return n;
    }
    int flyingShots() const {
        int n = 0;
        for (PrBullet* b : world.findObjectsOfType<PrBullet>()) n += b->gameObject().activeInHierarchy();
        return n;
    }

    // A point of the open yard: north of the far cover or in the corridor between the covers.
    engine::Vector3 openPoint() {
        engine::Random& r = world.random();
        const bool north = r.range(0.0f, 1.0f) < 0.5f;
        return {r.range(-kYard, kYard), 0, north ? r.range(11.5f, kYard) : r.range(0.5f, 8.5f)};
    }
    void fire(PrBullet& b) {
        const engine::Vector3 at = openPoint() + engine::Vector3{0, 1, 0};
        b.transform().setPositionAndRotation(at, engine::Quaternion::euler(0, world.random().range(0.0f, 360.0f), 0));
        b.BulletSpeed = 0.8f;
        b.timeToLive = 1e9f;
        b.ResetPooling();
        b.gameObject().setActive(true);
    }
    void topUp() {
        for (int n = liveEnemies(); n < kEnemies; ++n) {
            gate.transform().setPosition(openPoint());
            gate.SurvivalSpawnEnemy(&marcher);
        }
    }
    // What the benchmark does between frames (fallen marchers are counted and replaced every tenth).
    void refill() {
        for (PrBullet* b : shots) {
            const engine::Vector3 p = b->transform().position();
            if (!b->gameObject().activeSelf() || std::abs(p.x) > kYard || std::abs(p.z) > kYard) fire(*b);
        }
        if (world.time().frameCount % 10 == 0) topUp();
        if (world.time().timeScale == 0) world.setTimeScale(1);
    }
    void frame() {
        world.tick(kDt);
        refill();
    }
};

// One frame of the heaviest moment: milliseconds of simulation. Then as many frames again with the
// frame statistics on, for where the time goes (per service and per component type).
void BM_BaseDefenceHeaviestFrame(benchmark::State& state) {
    HeaviestMoment scene;
    for (auto _ : state) {
        scene.world.tick(kDt);
        state.PauseTiming();
        scene.refill();
        state.ResumeTiming();
    }
    state.counters["enemies"] = scene.liveEnemies();
    state.counters["projectiles"] = scene.flyingShots();
    state.counters["objects"] = static_cast<double>(scene.world.objectCount());
    engine::FrameStats& stats = scene.world.stats();
    stats.setEnabled(true);
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) scene.frame();
    bench::addFrameCounters(state, stats);
    stats.setEnabled(false);
}
BENCHMARK(BM_BaseDefenceHeaviestFrame)->Unit(benchmark::kMillisecond)->Iterations(100)->Repetitions(2);

// The level's whole enemy timeline, up to level 10, run headless: game seconds simulated per wall-clock
// second (and per second of this thread's processor time, which load from other processes leaves
// alone). Time is started again after the ending (which stops it), so the run goes on to the last
// step. With the argument 1 the frame statistics are on, for where the time goes.
void BM_BaseDefenceTimelineGameToWallTime(benchmark::State& state) {
    double gameSeconds = 0, wallSeconds = 0, cpuSeconds = 0;
    int level = 0;
    const bool withStats = state.range(0) == 1;
    std::unique_ptr<BaseLevel> last;  // kept past the timing for its statistics
    for (auto _ : state) {
        auto base = std::make_unique<BaseLevel>();
        base->world.stats().setEnabled(withStats);
        const auto begin = std::chrono::steady_clock::now();
        const double cpuBegin = bench::threadNs();
        const float start = base->world.time().time;
        while (base->mgr->enemylevel < 10) {
            if (base->world.time().timeScale == 0) base->world.setTimeScale(1);
            base->world.tick(kDt);
        }
        cpuSeconds += (bench::threadNs() - cpuBegin) / 1e9;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        gameSeconds += base->world.time().time - start;
        level = base->mgr->enemylevel;
        state.PauseTiming();
        last = std::move(base);
        state.ResumeTiming();
    }
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["game_per_wall"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["game_per_cpu"] = cpuSeconds > 0 ? gameSeconds / cpuSeconds : 0;
    state.counters["enemy_level"] = level;
    if (withStats && last) bench::addFrameCounters(state, last->world.stats());
}
BENCHMARK(BM_BaseDefenceTimelineGameToWallTime)->ArgName("stats")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
