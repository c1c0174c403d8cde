/*
 * Makes the enemy-related enums and component types known to the engine's reflection under fixed
 * names. The navigation and combat types go in first, then the enums, then the components. The
 * whole sequence sits in the initializer of a local static, so later calls pass straight through.
 */
#include "game/enemies/register.h"

#include "engine/core/reflect.h"
#include "engine/nav/register.h"
#include "game/combat/register.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/enemy_spawner.h"
#include "game/enemies/traps.h"
#include "game/enemies/turret.h"
#include "game/enemies/waypoints_route.h"

void registerEnemiesTypes() {
    // The language runs this initializer on the first call only, and makes threads that arrive
    // meanwhile wait for it. Were it to throw, the static would stay uninitialized and the next
    // call would start again from the top.
    static const bool once = [] {
        // Agents, and the weapons, bodies, animators and effects enemies and props are made of.
        engine::registerNavTypes();
        registerCombatTypes();
        engine::registerEnum<enemyType>("enemyType", {{"Soldier", enemyType::Soldier}, {"Pod", enemyType::Pod}});
        engine::registerEnum<AIState>("AIState", {{"Patrol", AIState::Patrol},
                                                  {"Wander", AIState::Wander},
                                                  {"ChasingPlayer", AIState::ChasingPlayer},
                                                  {"AimingPlayer", AIState::AimingPlayer},
                                                  {"Attacking", AIState::Attacking},
                                                  {"CheckingSound", AIState::CheckingSound},
                                                  {"Dead", AIState::Dead},
                                                  {"TowerDefensePath", AIState::TowerDefensePath},
                                                  {"FriendlyFollow", AIState::FriendlyFollow}});
        engine::registerEnum<turretState>("turretState", {{"Idle", turretState::Idle},
                                                          {"ChasingTarget", turretState::ChasingTarget},
                                                          {"Shooting", turretState::Shooting},
                                                          {"Dead", turretState::Dead}});
        engine::registerEnum<Traps>("Traps", {{"AreaDamage", Traps::AreaDamage}, {"Explosive", Traps::Explosive}});
        // The route precedes the spawner, which holds a reference to it in EnemyPatrolRoute; the
        // strings match the C++ type names.
        engine::registerType<PrWaypointsRoute>("PrWaypointsRoute");
        engine::registerType<PrEnemyAI>("PrEnemyAI");
        engine::registerType<PrEnemySpawner>("PrEnemySpawner");
        engine::registerType<PrDestroyableActor>("PrDestroyableActor");
        engine::registerType<PrTurret>("PrTurret");
        engine::registerType<PrTraps>("PrTraps");
        return true;
    }();
    (void)once;
}
