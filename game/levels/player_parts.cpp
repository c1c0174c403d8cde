/*
 * Gives the reduced PrObjectivesManager of player_parts.h an InitializeManager that does nothing,
 * and registers its three fields and that one operation.
 */
#include "game/levels/player_parts.h"

void PrObjectivesManager::InitializeManager() {}

void PrObjectivesManager::reflect(engine::TypeBuilder<PrObjectivesManager>& t) {
    t.field("startingObjective", &PrObjectivesManager::startingObjective);
    t.field("actualObjective", &PrObjectivesManager::actualObjective);
    t.field("allObjectivesClear", &PrObjectivesManager::allObjectivesClear);
    t.operation("InitializeManager", &PrObjectivesManager::InitializeManager);
}

