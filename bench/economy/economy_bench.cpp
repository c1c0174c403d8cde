#include <chrono>

#include <benchmark/benchmark.h>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/platform_services.h"
#include "game/data/player_info.h"
#include "game/economy/data_mgr.h"
#include "game/economy/register.h"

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

// The level's whole enemy timeline, up to level 10, run headless: game seconds simulated per wall-clock
// second. Time is started again after the ending (which stops it), so the run goes on to the last step.
void BM_BaseDefenceTimelineGameToWallTime(benchmark::State& state) {
    double gameSeconds = 0, wallSeconds = 0;
    int level = 0;
    for (auto _ : state) {
        BaseLevel base;
        const auto begin = std::chrono::steady_clock::now();
        const float start = base.world.time().time;
        while (base.mgr->enemylevel < 10) {
            if (base.world.time().timeScale == 0) base.world.setTimeScale(1);
            base.world.tick(kDt);
        }
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        gameSeconds += base.world.time().time - start;
        level = base.mgr->enemylevel;
    }
    state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
    state.counters["game_per_wall"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["enemy_level"] = level;
}
BENCHMARK(BM_BaseDefenceTimelineGameToWallTime)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
