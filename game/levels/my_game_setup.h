/*
 * Declares the game setup component: its mode, player count, references to players, settings and
 * objectives, and the limits for lives and frags, most with a default value. It gives the engine
 * start to call and reflect to register its members. Its two enums are registered in register.cpp
 * through the same templates as those of PrGameSetup.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "game/data/settings.h"
#include "game/combat/char_inventory.h"
#include "game/combat/weapon.h"
#include "game/devices/items_spawner.h"
#include "game/devices/pickup_object.h"
#include "game/levels/objectives_manager.h"
#include "game/player/char_controller.h"
#include "game/player/top_down_camera.h"

// A one-player game setup: spawns the single character at start and nothing more.
struct MyPrGameSetup : engine::Component {
    // registerModes lists these names for both this enum and PrGameSetup's, so a mode renamed here
    // stops that template compiling, and one added here stays unregistered until it is listed
    // there.
    enum class GameMode { SinglePlayer = 0, Coop = 1, DeathMatch = 2, TeamDeathMatch = 3, TowerDefense = 4, Survival = 5 };
    enum class GameStage { inGame = 0, EndedMatch = 1, levelComplete = 2 };

    GameMode mode = GameMode::Coop;
    int actualPlayerCount = 1;
    engine::Ref<engine::GameObject> playersPrefabs;
    engine::Ref<PrTopDownCharController> playersControllers;
    engine::Ref<PrTopDownCharInventory> playersInventorys;
    engine::Ref<engine::Transform> playersSpawnPos;
    engine::Ref<PrPlayerSettings> playersSettings;
    engine::Ref<PrLevelSettings> levelSettings;
    engine::Ref<PrWeaponList> weaponList;
    engine::Ref<PrObjectivesManager> objectivesManager;
    std::vector<std::string> weaponNames;
    GameStage stage = GameStage::inGame;
    int actualLevel = 0;
    bool useLives = false;
    int livesPerPlayer = 0;
    int fragsToWin = 10;
    engine::Ref<PrPlayerSettings> playerSettings;
    int testplayerNmb = 1;

    void start() override;

    static void reflect(engine::TypeBuilder<MyPrGameSetup>& t);
};
