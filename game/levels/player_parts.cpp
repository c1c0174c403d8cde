#include "game/levels/player_parts.h"

void PrTopDownCamera::reflect(engine::TypeBuilder<PrTopDownCamera>&) {}

void PrTopDownMutiplayerCam::MultiplayerCam(const std::vector<engine::Ref<engine::GameObject>>& playerForCamera,
                                            int) {
    multiplayerCam = true;
    playersGO = playerForCamera;
}

void PrTopDownMutiplayerCam::ResetWalls() {
    wallActivated = false;
    activateTimer = 0;
}

void PrTopDownMutiplayerCam::reflect(engine::TypeBuilder<PrTopDownMutiplayerCam>& t) {
    t.base<PrTopDownCamera>();
    t.field("multiplayerCam", &PrTopDownMutiplayerCam::multiplayerCam);
    t.field("playersGO", &PrTopDownMutiplayerCam::playersGO);
    t.field("targetHeightVariation", &PrTopDownMutiplayerCam::targetHeightVariation);
    t.field("targetHeightDistanceFactor", &PrTopDownMutiplayerCam::targetHeightDistanceFactor);
    t.field("targetHeightCorrection", &PrTopDownMutiplayerCam::targetHeightCorrection);
    t.field("activateTimer", &PrTopDownMutiplayerCam::activateTimer);
    t.field("wallActivated", &PrTopDownMutiplayerCam::wallActivated);
    t.field("useCameraColisions", &PrTopDownMutiplayerCam::useCameraColisions);
    t.operation("ResetWalls", &PrTopDownMutiplayerCam::ResetWalls);
}

void PrTopDownCharController::reflect(engine::TypeBuilder<PrTopDownCharController>& t) {
    t.field("playerNmb", &PrTopDownCharController::playerNmb);
    t.field("CamScript", &PrTopDownCharController::CamScript);
    t.field("JoystickEnabled", &PrTopDownCharController::JoystickEnabled);
}

void PrTopDownCharInventory::DestroyHUD() {}

void PrTopDownCharInventory::SetSplitScreen(bool active, int tPlayers) {
    splitScreen = active;
    totalPlayers = tPlayers;
}

void PrTopDownCharInventory::SetPlayerColors(int, int, PrPlayerSettings*) {}

void PrTopDownCharInventory::reflect(engine::TypeBuilder<PrTopDownCharInventory>& t) {
    t.field("isDead", &PrTopDownCharInventory::isDead);
    t.field("team", &PrTopDownCharInventory::team);
    t.field("playerWeaponLimit", &PrTopDownCharInventory::playerWeaponLimit);
    t.field("ActiveWeapon", &PrTopDownCharInventory::ActiveWeapon);
    t.field("HUDDamageFullScreen", &PrTopDownCharInventory::HUDDamageFullScreen);
    t.field("splitScreen", &PrTopDownCharInventory::splitScreen);
    t.field("totalPlayers", &PrTopDownCharInventory::totalPlayers);
    t.operation("DestroyHUD", &PrTopDownCharInventory::DestroyHUD);
}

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

void PrWeapon::reflect(engine::TypeBuilder<PrWeapon>& t) { t.field("WeaponName", &PrWeapon::WeaponName); }

void PrEnemySpawner::reflect(engine::TypeBuilder<PrEnemySpawner>&) {}
