#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/frame_counters.h"
#include "bench/ratio.h"

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/platform_services.h"
#include "game/combat/char_inventory.h"
#include "game/data/player_info.h"
#include "game/data/settings.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/enemy_spawner.h"
#include "game/levels/game_setup.h"

namespace {

constexpr float kDt = 1.0f / 50;

// The shipped survival level with its one player.
struct SurvivalLevel {
    engine::World world;
    engine::Content* content = nullptr;
    PrGameSetup* setup = nullptr;

    // With `players` above one, that many play on a split screen.
    explicit SurvivalLevel(int players = 1) {
        desktop::registerAllTypes();
        content = &engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        world.service<engine::InputSystem>().loadMap(content->root() / "input.json");
        world.loadSceneNow("Survival01");
        setup = world.findObjectOfType<PrGameSetup>();
        if (players > 1) {
            PrPlayerSettings& settings = *setup->playersSettings;
            for (int i = 0; i < players; ++i) settings.playersInGame[static_cast<std::size_t>(i)] = true;
            setup->actualPlayerCount = players;
            setup->useSplitScreen = true;
        }
        world.tick(kDt);
    }
    ~SurvivalLevel() { PrPlayerInfo::resetStatics(); }

    int liveEnemies() const {
        int n = 0;
        for (PrEnemyAI* enemy : world.findObjectsOfType<PrEnemyAI>()) n += !enemy->dead;
        return n;
    }
};

// One frame of the survival level at wave 20 with 150 enemies alive. The cost of a frame changes as
// the enemies set out, find the player and attack, so each round plays the same stretch in a fresh
// level: a second untimed while the enemies start, then eight seconds (400 frames) timed on this
// thread's processor clock. The counters give the median milliseconds per frame over the rounds with
// its quartiles.
void BM_SurvivalFrameAtWave20With150Enemies(benchmark::State& state) {
    constexpr int kTimedFrames = 400;
    std::vector<double> frameMs;
    for (auto _ : state) {
        SurvivalLevel level;
        PrGameSetup& setup = *level.setup;
        while (setup.actualWaveHUD < 20) setup.SetSurvivalWave();
        for (int i = 0; i < 150; ++i) setup.SurvivalSpawnEnemy();
        level.world.tick(kDt);
        // Once it has started, the player is made to outlive the stretch: the enemies hunt and shoot
        // to its end.
        setup.playersInventorys.at(0)->ActualHealth = 1 << 30;
        for (int i = 1; i < 50; ++i) level.world.tick(kDt);
        const double start = bench::threadNs();
        for (int i = 0; i < kTimedFrames; ++i) level.world.tick(kDt);
        const double ms = (bench::threadNs() - start) / 1e6 / kTimedFrames;
        state.SetIterationTime(ms / 1e3);
        frameMs.push_back(ms);
        state.counters["wave"] = setup.actualWaveHUD;
        state.counters["alive"] = level.liveEnemies();
        state.counters["player_down"] = setup.playersInventorys.at(0)->isDead;
    }
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["frame_ms"] = bench::quantile(frameMs, 0.5);
    state.counters["frame_ms_q1"] = bench::quantile(frameMs, 0.25);
    state.counters["frame_ms_q3"] = bench::quantile(frameMs, 0.75);
}
BENCHMARK(BM_SurvivalFrameAtWave20With150Enemies)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

// One enemy created from its template by a spawner (the copy, its set-up and its filing), beside a
// bare copy of the same template. Each round creates a batch of 1,000 with each side, the side that
// goes first alternating, and removes them untimed, so every round starts from the same level. The
// enemies' own start runs in the next frame and is part of the frame benchmark, not of this one.
// Counters: the median microseconds per enemy of each side over the rounds, the spawn side's
// quartiles, and the median ratio of the two.
void BM_SpawnEnemiesFromTemplate(benchmark::State& state) {
    constexpr int kBatch = 1000;
    SurvivalLevel level;
    engine::World& world = level.world;
    PrEnemySpawner& spawner = *level.setup->enemySpawners.at(0);
    engine::GameObject& gunman = level.content->loadTemplate("enemies/gunman");
    std::vector<engine::GameObject*> copies;
    copies.reserve(kBatch);

    const auto spawnBatch = [&] {
        for (int i = 0; i < kBatch; ++i) spawner.SurvivalSpawnEnemy(&gunman);
    };
    const auto copyBatch = [&] {
        for (int i = 0; i < kBatch; ++i) {
            copies.push_back(&world.instantiate(gunman, engine::Vector3{0, 0.1f, 16}, engine::Quaternion::identity()));
        }
    };
    const auto removeAll = [&] {
        std::vector<engine::GameObject*> spawned;
        for (engine::Transform* child : spawner.EnemyParent->transform().children()) spawned.push_back(&child->gameObject());
        for (engine::GameObject* g : spawned) world.destroyImmediate(*g);
        for (engine::GameObject* g : copies) world.destroyImmediate(*g);
        copies.clear();
    };
    const auto microsPerEnemy = [&](const auto& batch) {
        const double start = bench::threadNs();
        batch();
        const double us = (bench::threadNs() - start) / 1000 / kBatch;
        removeAll();
        return us;
    };

    // A warm-up round: the allocator and the template's first copies.
    microsPerEnemy(spawnBatch);
    microsPerEnemy(copyBatch);
    std::vector<double> spawnUs, copyUs, ratios;
    bool spawnFirst = true;
    for (auto _ : state) {
        double spawn = 0, copy = 0;
        if (spawnFirst) {
            spawn = microsPerEnemy(spawnBatch);
            copy = microsPerEnemy(copyBatch);
        } else {
            copy = microsPerEnemy(copyBatch);
            spawn = microsPerEnemy(spawnBatch);
        }
        spawnFirst = !spawnFirst;
        state.SetIterationTime(spawn * 1e-6);
        spawnUs.push_back(spawn);
        copyUs.push_back(copy);
        ratios.push_back(spawn / copy);
    }
    for (auto* v : {&spawnUs, &copyUs, &ratios}) std::sort(v->begin(), v->end());
    state.counters["spawn_us"] = bench::quantile(spawnUs, 0.5);
    state.counters["spawn_us_q1"] = bench::quantile(spawnUs, 0.25);
    state.counters["spawn_us_q3"] = bench::quantile(spawnUs, 0.75);
    state.counters["copy_us"] = bench::quantile(copyUs, 0.5);
    state.counters["ratio"] = bench::quantile(ratios, 0.5);
}
BENCHMARK(BM_SpawnEnemiesFromTemplate)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(20);

// One frame of survival at wave 30 with four players on a split screen (simulation only: no window),
// the players standing their ground with health enough for the run, the wave's enemies hunting
// them. Then as many frames again with the frame statistics on, for where the time goes.
void BM_SurvivalFrameAtWave30WithFourSplitScreenPlayers(benchmark::State& state) {
    PrPlayerInfo::resetStatics();
    SurvivalLevel level(4);
    PrGameSetup& setup = *level.setup;
    for (const auto& inventory : setup.playersInventorys) {
        if (inventory) inventory->ActualHealth = inventory->Health = 1000000;
    }
    while (setup.actualWaveHUD < 30) setup.SetSurvivalWave();
    for (int i = 0; i < 150; ++i) setup.SurvivalSpawnEnemy();
    for (int i = 0; i < 5; ++i) level.world.tick(kDt);
    for (auto _ : state) level.world.tick(kDt);
    int players = 0;
    for (const auto& inventory : setup.playersInventorys) players += inventory && inventory->ActualHealth > 0;
    state.counters["wave"] = setup.actualWaveHUD;
    state.counters["alive"] = level.liveEnemies();
    state.counters["players"] = players;
    engine::FrameStats& stats = level.world.stats();
    stats.setEnabled(true);
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) level.world.tick(kDt);
    bench::addFrameCounters(state, stats);
    stats.setEnabled(false);
}
BENCHMARK(BM_SurvivalFrameAtWave30WithFourSplitScreenPlayers)->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(2);

}  // namespace
