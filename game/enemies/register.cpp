#include "game/enemies/register.h"

#include "engine/core/reflect.h"
#include "engine/nav/register.h"
#include "game/combat/register.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/enemy_spawner.h"
#include "game/enemies/waypoints_route.h"

void registerEnemiesTypes() {
    static const bool once = [] {
        // Agents, and the weapons, bodies, animators and effects an enemy is made of.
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
        engine::registerType<PrWaypointsRoute>("PrWaypointsRoute");
        engine::registerType<PrEnemyAI>("PrEnemyAI");
        engine::registerType<PrEnemySpawner>("PrEnemySpawner");
        return true;
    }();
    (void)once;
}
