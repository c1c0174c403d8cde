/*
 * Makes the data types known to the engine by name, in one guarded pass.
 */
#include "game/data/register.h"

#include "engine/core/reflect.h"
#include "game/data/player_info.h"
#include "game/data/settings.h"

void registerDataTypes() {
    // A static local is initialized on the first call only, so the lambda registers everything
    // once and later calls fall straight through.
    static const bool once = [] {
        using Mode = PrPlayerSettings::GameMode;
        // Pairs each enumerator with its text name; a mode added to GameMode needs a row here as
        // well to have one.
        engine::registerEnum<Mode>("PrPlayerSettings.GameMode", {{"SinglePlayer", Mode::SinglePlayer},
                                                                  {"Cooperative", Mode::Cooperative},
                                                                  {"DeathMatch", Mode::DeathMatch},
                                                                  {"Survival", Mode::Survival},
                                                                  {"TowerDefense", Mode::TowerDefense}});
        engine::registerType<PrPlayerSettings>("PrPlayerSettings");
        engine::registerType<PrLevelSettings>("PrLevelSettings");
        engine::registerType<PrSurvivalWave>("PrSurvivalWave");
        engine::registerType<PrSurvivalWavesSetup>("PrSurvivalWavesSetup");
        engine::registerType<PrWeaponList>("PrWeaponList");
        engine::registerType<PrPlayerInfo>("PrPlayerInfo");
        return true;
    }();
    (void)once;
}
