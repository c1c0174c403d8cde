#include "game/levels/player_parts.h"

void PrObjectivesManager::InitializeManager() {}

void PrObjectivesManager::reflect(engine::TypeBuilder<PrObjectivesManager>& t) {
    t.field("startingObjective", &PrObjectivesManager::startingObjective);
    t.field("actualObjective", &PrObjectivesManager::actualObjective);
    t.field("allObjectivesClear", &PrObjectivesManager::allObjectivesClear);
    t.operation("InitializeManager", &PrObjectivesManager::InitializeManager);
}

void PrPickupObject::Initialize() {}

void PrPickupObject::reflect(engine::TypeBuilder<PrPickupObject>& t) {
    t.field("ColorSetup", &PrPickupObject::ColorSetup);
    t.field("weaponNames", &PrPickupObject::weaponNames);
    t.operation("Initialize", &PrPickupObject::Initialize);
}

void PrItemsSpawner::reflect(engine::TypeBuilder<PrItemsSpawner>& t) {
    t.field("settings", &PrItemsSpawner::settings);
    t.field("weaponNames", &PrItemsSpawner::weaponNames);
}
