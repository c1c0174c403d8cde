#include <benchmark/benchmark.h>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/platform_services.h"
#include "game/data/player_info.h"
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

    SurvivalLevel() {
        desktop::registerAllTypes();
        content = &engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        world.service<engine::InputSystem>().loadMap(content->root() / "input.json");
        world.loadSceneNow("Survival01");
        world.tick(kDt);
        setup = world.findObjectOfType<PrGameSetup>();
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

// One enemy created from its template by a spawner: the copy, its set-up and its filing.
void BM_SpawnEnemyFromTemplate(benchmark::State& state) {
    SurvivalLevel level;
    PrEnemySpawner& spawner = *level.setup->enemySpawners.at(0);
    engine::GameObject& gunman = level.content->loadTemplate("enemies/gunman");
    for (auto _ : state) spawner.SurvivalSpawnEnemy(&gunman);
}
BENCHMARK(BM_SpawnEnemyFromTemplate)->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(3);

}  // namespace
