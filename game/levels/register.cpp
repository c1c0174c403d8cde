/*
 * Registers the level enums and component types for reflection, along with the engine and game
 * types they are used with. registerLevelsTypes does it all inside one static initialiser, so
 * calls after the first do nothing. Each enum named here is registered before the component type
 * that holds it.
 */
#include "game/levels/register.h"

#include "engine/core/reflect.h"
#include "engine/input/register.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "game/data/register.h"
#include "game/levels/demo_load.h"
#include "game/levels/end_level_zone.h"
#include "game/levels/game_setup.h"
#include "game/levels/level_end_page.h"
#include "game/levels/my_game_setup.h"
#include "game/levels/objective.h"
#include "game/levels/objectives_manager.h"
#include "game/levels/reach_target.h"
#include "game/levels/spawn_point.h"
#include "game/levels/tower_defense_end.h"
#include "game/combat/register.h"
#include "game/devices/register.h"
#include "game/enemies/register.h"
#include "game/player/register.h"

namespace {

// Takes the enum as a parameter because PrGameSetup and MyPrGameSetup each have a GameMode of
// their own. Both must have all six names, or the template does not compile for them.
template <class Mode>
void registerModes(const char* name) {
    engine::registerEnum<Mode>(name, {{"SinglePlayer", Mode::SinglePlayer},
                                      {"Coop", Mode::Coop},
                                      {"DeathMatch", Mode::DeathMatch},
                                      {"TeamDeathMatch", Mode::TeamDeathMatch},
                                      {"TowerDefense", Mode::TowerDefense},
                                      {"Survival", Mode::Survival}});
}

// Does the same for the two GameStage enums. The strings are written apart from the enumerators,
// so renaming one does not change the other.
template <class Stage>
void registerStages(const char* name) {
    engine::registerEnum<Stage>(
        name, {{"inGame", Stage::inGame}, {"EndedMatch", Stage::EndedMatch}, {"levelComplete", Stage::levelComplete}});
}

}  // namespace

void registerLevelsTypes() {
    // C++ runs this initialiser once, and other threads that call meanwhile wait for it. The
    // functions called inside must not call registerLevelsTypes back, as re-entering the
    // initialiser of a static is undefined behaviour.
    static const bool once = [] {
        // The shipped level and character name colliders, cameras and keys.
        engine::registerPhysicsTypes();
        engine::registerRenderTypes();
        engine::registerInputTypes();
        registerDataTypes();
        registerModes<PrGameSetup::GameMode>("PrGameSetup.GameMode");
        registerStages<PrGameSetup::GameStage>("PrGameSetup.GameStage");
        using Survival = PrGameSetup::SurvivalStage;
        // MyPrGameSetup has no such enum, so the list is written out here instead of in a shared
        // template.
        engine::registerEnum<Survival>("PrGameSetup.SurvivalStage", {{"Start", Survival::Start},
                                                                     {"InWave", Survival::InWave},
                                                                     {"WaitingWave", Survival::WaitingWave},
                                                                     {"EndedMatch", Survival::EndedMatch}});
        // The class name in the string keeps these entries apart from those of PrGameSetup, which
        // use the same enumerator names.
        registerModes<MyPrGameSetup::GameMode>("MyPrGameSetup.GameMode");
        registerStages<MyPrGameSetup::GameStage>("MyPrGameSetup.GameStage");

        registerPlayerTypes();
        registerCombatTypes();
        registerEnemiesTypes();
        registerDevicesTypes();
        using Kind = PrObjective::objectives;
        engine::registerEnum<Kind>("PrObjective.objectives", {{"Reach", Kind::Reach},
                                                              {"Kill", Kind::Kill},
                                                              {"Destroy", Kind::Destroy},
                                                              {"Collect", Kind::Collect},
                                                              {"Wait", Kind::Wait}});
        engine::registerType<PrObjective>("PrObjective");
        engine::registerType<PrObjectivesManager>("PrObjectivesManager");
        engine::registerType<PrReachTarget>("PrReachTarget");

        engine::registerType<PrGameSetup>("PrGameSetup");
        engine::registerType<PrSpawnPoint>("PrSpawnPoint");
        engine::registerType<PrEndLevelZone>("PrEndLevelZone");
        engine::registerType<PrTowerDefenseEnd>("PrTowerDefenseEnd");
        engine::registerType<PrLevelEndPage>("PrLevelEndPage");
        engine::registerType<MyPrGameSetup>("MyPrGameSetup");
        engine::registerType<PRDemoLoad>("PRDemoLoad");
        // The value carries no meaning; the lambda returns it so that the static has something to
        // hold.
        return true;
    }();
    (void)once;
}
