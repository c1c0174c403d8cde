// Four players' inventories with their whole HUD changing every frame: each is hit without blood
// (flash, health bar), burns, sprints (stamina bar), makes noise, has its compass on and fires a held
// shoot button (ammunition texts and bar).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "game/combat/char_inventory.h"
#include "game/combat/register.h"
#include "game/combat/weapon.h"
#include "game/data/player_info.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr int kPlayers = 4;

struct FourPlayers {
    engine::World world;
    std::vector<PrTopDownCharInventory*> inventories;
    engine::GameObject* goal = nullptr;

    FourPlayers() {
        registerCombatTypes();
        engine::Content& content = engine::installContent(world);
        content.asset<PrPlayerSettings>("settings/players").TypeSelected = PrPlayerSettings::GameMode::TowerDefense;
        engine::GameObject& floor = world.createObject("Floor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<engine::BoxCollider>()->setSize({80, 1, 80});
        goal = &world.createObject("Goal");
        goal->transform().setPosition({0, 0, 30});
        for (int i = 0; i < kPlayers; ++i) {
            engine::GameObject& root = world.instantiate(content.loadTemplate("characters/player"),
                                                         engine::Vector3{i * 6.0f - 9, 0, 0}, engine::Quaternion::identity());
            auto* controller = root.getComponentInChildren<PrTopDownCharController>();
            controller->playerNmb = i + 1;
            auto* inventory = root.getComponentInChildren<PrTopDownCharInventory>();
            inventory->SetSplitScreen(true, kPlayers);
            inventory->Health = 1000000;
            inventories.push_back(inventory);
        }
        world.tick(kDt);
        for (PrTopDownCharInventory* inventory : inventories) {
            inventory->ActivateCompass(goal);
            inventory->ApplyTempMod(0.5f);
            inventory->currentWeapon()->Clips = -1;
            inventory->OnBtnClickShootDown();  // held from here on
        }
        for (int i = 0; i < 30; ++i) world.tick(kDt);
    }
    ~FourPlayers() { PrPlayerInfo::resetStatics(); }

    // What every player goes through this frame before the world steps.
    void stir() {
        for (PrTopDownCharInventory* inventory : inventories) {
            inventory->PlayerTeam(1);
            inventory->ApplyDamageNoVFX(1);
            inventory->MakeNoise(25);
            inventory->UsingStamina = true;
            inventory->OnBtnClickShoot();
        }
    }
};

// The inventories' own per-frame and late steps, four players; the time column is per frame.
void BM_FourInventoriesOwnSteps(benchmark::State& state) {
    FourPlayers p;
    for (auto _ : state) {
        p.stir();
        for (PrTopDownCharInventory* inventory : p.inventories) {
            inventory->update();
            inventory->lateUpdate();
        }
        p.world.mutableTime().time += kDt;
    }
}
BENCHMARK(BM_FourInventoriesOwnSteps)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The whole frame of a world holding the four players (their controllers, animators, weapons,
// projectiles and physics included).
void BM_FourPlayersWorldFrame(benchmark::State& state) {
    FourPlayers p;
    for (auto _ : state) {
        p.stir();
        p.world.tick(kDt);
    }
}
BENCHMARK(BM_FourPlayersWorldFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
