/*
 * Binds the settings records to the names content uses for their fields, and holds the two pieces
 * of logic they carry: choosing the next survival wave and loading a level by name. The records
 * are otherwise plain data, with their defaults set in the header.
 */
#include "game/data/settings.h"

#include "engine/core/world.h"

// Each string is the name content uses for the field, so a member can be renamed freely while its
// string stays; changing the string cuts off content written under the old one.
void PrPlayerSettings::reflect(engine::TypeBuilder<PrPlayerSettings>& t) {
    t.field("playerName", &PrPlayerSettings::playerName);
    t.field("playerCtrlMap", &PrPlayerSettings::playerCtrlMap);
    t.field("useLives", &PrPlayerSettings::useLives);
    t.field("livesPerPlayer", &PrPlayerSettings::livesPerPlayer);
    t.field("UnselectedTextColor", &PrPlayerSettings::UnselectedTextColor);
    t.field("SelectedTextColor", &PrPlayerSettings::SelectedTextColor);
    t.field("TypeSelected", &PrPlayerSettings::TypeSelected);
    t.field("availableCharacters", &PrPlayerSettings::availableCharacters);
    t.field("selectedCharacters", &PrPlayerSettings::selectedCharacters);
    // A BoolList can be listed like the vectors around it because engine::IsVector is specialized
    // for it.
    t.field("playersInGame", &PrPlayerSettings::playersInGame);
    t.field("finalPlayerCount", &PrPlayerSettings::finalPlayerCount);
    t.field("GameType", &PrPlayerSettings::GameType);
    t.field("useSinglePlayerColor", &PrPlayerSettings::useSinglePlayerColor);
    t.field("singlePlayerColor", &PrPlayerSettings::singlePlayerColor);
    t.field("useCoopPlayerColor", &PrPlayerSettings::useCoopPlayerColor);
    t.field("coopPlayerColor", &PrPlayerSettings::coopPlayerColor);
    t.field("playerColor", &PrPlayerSettings::playerColor);
    t.field("teamColor", &PrPlayerSettings::teamColor);
    t.field("AlwaysShowPickups", &PrPlayerSettings::AlwaysShowPickups);
    t.field("ActivePickupColor", &PrPlayerSettings::ActivePickupColor);
    t.field("InactivePickupColor", &PrPlayerSettings::InactivePickupColor);
    t.field("showPickupText", &PrPlayerSettings::showPickupText);
    t.field("PickupTextColor", &PrPlayerSettings::PickupTextColor);
}

void PrLevelSettings::reflect(engine::TypeBuilder<PrLevelSettings>& t) {
    t.field("selectRandomLevel", &PrLevelSettings::selectRandomLevel);
    t.field("actualLevel", &PrLevelSettings::actualLevel);
    t.field("availableSinglePlayerLevels", &PrLevelSettings::availableSinglePlayerLevels);
    t.field("availableCoopLevels", &PrLevelSettings::availableCoopLevels);
    t.field("availableMultiplayerLevels", &PrLevelSettings::availableMultiplayerLevels);
    t.field("availableSurvivalLevels", &PrLevelSettings::availableSurvivalLevels);
    t.field("availableTowerDefenseLevels", &PrLevelSettings::availableTowerDefenseLevels);
}

void PrSurvivalWave::reflect(engine::TypeBuilder<PrSurvivalWave>& t) {
    t.field("Enemies", &PrSurvivalWave::Enemies);
    t.field("enemiesCount", &PrSurvivalWave::enemiesCount);
    t.field("timeBetweenSpawn", &PrSurvivalWave::timeBetweenSpawn);
}

// With 5 waves and repeatLastWaves 2, wave 4 gives 5, which steps back to 3; then come 4, 3, 4 and
// so on. The result is a usable index as long as repeatLastWaves lies between 1 and the number of
// waves.
int PrSurvivalWavesSetup::nextWaveIndex(int current) const {
    int next = current + 1;
    // The cast keeps the comparison signed, matching the int index that starts from -1.
    if (next >= static_cast<int>(waves.size())) next -= repeatLastWaves;
    return next;
}

void PrSurvivalWavesSetup::reflect(engine::TypeBuilder<PrSurvivalWavesSetup>& t) {
    t.field("initialTimer", &PrSurvivalWavesSetup::initialTimer);
    t.field("waves", &PrSurvivalWavesSetup::waves);
    t.field("repeatLastWaves", &PrSurvivalWavesSetup::repeatLastWaves);
    t.field("timeBetweenWaves", &PrSurvivalWavesSetup::timeBetweenWaves);
    t.field("spawnItems", &PrSurvivalWavesSetup::spawnItems);
    t.field("items", &PrSurvivalWavesSetup::items);
}

void PrWeaponList::reflect(engine::TypeBuilder<PrWeaponList>& t) {
    t.field("objectName", &PrWeaponList::objectName);
    t.field("weapons", &PrWeaponList::weapons);
}

// Being static, it does not consult the lists: the caller picks the name and passes it in.
bool PrLevelSettings::loadListedLevel(engine::World& world, const std::string& name) {
    // Checked before loading so that the log names the level at fault; a negative index means the
    // build has no such scene.
    if (world.sceneIndexOf(name) < 0) {
        world.log().error("Level \"" + name + "\" of the level settings is not in the build");
        return false;
    }
    return world.loadScene(name);
}
