#include <benchmark/benchmark.h>

#include "bench/frame_counters.h"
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

// One frame of the survival level at wave 20 with 150 enemies alive, all of them hunting.
void BM_SurvivalFrameAtWave20With150Enemies(benchmark::State& state) {
    SurvivalLevel level;
    PrGameSetup& setup = *level.setup;
    while (setup.actualWaveHUD < 20) setup.SetSurvivalWave();
    for (int i = 0; i < 150; ++i) setup.SurvivalSpawnEnemy();
    for (int i = 0; i < 5; ++i) level.world.tick(kDt);
    for (auto _ : state) level.world.tick(kDt);
    state.counters["wave"] = setup.actualWaveHUD;
    state.counters["alive"] = level.liveEnemies();
}
BENCHMARK(BM_SurvivalFrameAtWave20With150Enemies)->Unit(benchmark::kMillisecond)->Iterations(300)->Repetitions(3);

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

// One enemy created from its template by a spawner: the copy, its set-up and its filing.
void BM_SpawnEnemyFromTemplate(benchmark::State& state) {
    SurvivalLevel level;
    PrEnemySpawner& spawner = *level.setup->enemySpawners.at(0);
    engine::GameObject& gunman = level.content->loadTemplate("enemies/gunman");
    for (auto _ : state) spawner.SurvivalSpawnEnemy(&gunman);
}
BENCHMARK(BM_SpawnEnemyFromTemplate)->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(3);

}  // namespace
