#pragma once

#include <string>
#include <vector>

#include "engine/core/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "game/data/bool_list.h"

namespace engine {
class World;
}

// Player slots, input names, colours and the choices the menus hand to the level.
struct PrPlayerSettings : engine::Asset {
    // The menu's mode: it picks the level list and is never converted into a game setup's mode.
    enum class GameMode { SinglePlayer = 0, Cooperative = 1, DeathMatch = 2, Survival = 3, TowerDefense = 4 };

    std::vector<std::string> playerName{"Player 1", "Player 2", "Player 3", "Player 4"};
    // Readers address these by index, so the order is part of the contract.
    std::vector<std::string> playerCtrlMap{
        "Horizontal", "Vertical", "LookX",  "LookY", "FireTrigger",  "Reload", "EquipWeapon", "Sprint",
        "Aim",        "ChangeWTrigger", "Roll", "Use", "Crouch", "ChangeWeapon", "Throw", "Fire",
        "Mouse ScrollWheel"};
    bool useLives = false;
    int livesPerPlayer = 3;
    engine::Color UnselectedTextColor{0.2f, 0.2f, 0.8f, 1.0f};
    engine::Color SelectedTextColor{0.3f, 0.8f, 0.3f, 1.0f};
    GameMode TypeSelected = GameMode::SinglePlayer;
    std::vector<engine::Ref<engine::GameObject>> availableCharacters;
    std::vector<engine::Ref<engine::GameObject>> selectedCharacters;
    BoolList playersInGame;
    int finalPlayerCount = 0;
    int GameType = 0;
    bool useSinglePlayerColor = false;
    engine::Color singlePlayerColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool useCoopPlayerColor = false;
    std::vector<engine::Color> coopPlayerColor;
    std::vector<engine::Color> playerColor;
    std::vector<engine::Color> teamColor;
    bool AlwaysShowPickups = false;
    engine::Color ActivePickupColor{0.2f, 1.0f, 0.2f, 1.0f};
    engine::Color InactivePickupColor{0.3f, 0.3f, 0.3f, 0.4f};
    bool showPickupText = false;
    engine::Color PickupTextColor{0.2f, 1.0f, 0.2f, 1.0f};

    static void reflect(engine::TypeBuilder<PrPlayerSettings>& t);
};

// The scene lists of every mode and the index of the level being played.
struct PrLevelSettings : engine::Asset {
    bool selectRandomLevel = false;
    int actualLevel = 0;
    std::vector<std::string> availableSinglePlayerLevels;
    std::vector<std::string> availableCoopLevels;
    std::vector<std::string> availableMultiplayerLevels;
    std::vector<std::string> availableSurvivalLevels;
    std::vector<std::string> availableTowerDefenseLevels;

    static void reflect(engine::TypeBuilder<PrLevelSettings>& t);

    // Loads a level these lists name. One missing from the build is logged, and nothing loads.
    static bool loadListedLevel(engine::World& world, const std::string& name);
};

// One survival wave.
struct PrSurvivalWave : engine::Asset {
    std::vector<engine::Ref<engine::GameObject>> Enemies;
    int enemiesCount = 10;
    engine::Vector2 timeBetweenSpawn{0.0f, 3.0f};  // (min, max) seconds

    static void reflect(engine::TypeBuilder<PrSurvivalWave>& t);
};

// A whole survival game: the waves in order, then the last few of them in a cycle.
struct PrSurvivalWavesSetup : engine::Asset {
    float initialTimer = 5;
    std::vector<engine::Ref<PrSurvivalWave>> waves;
    int repeatLastWaves = 1;
    float timeBetweenWaves = 5;
    bool spawnItems = true;
    std::vector<engine::Ref<engine::GameObject>> items;

    // The wave that follows wave index `current` (-1 before the first): past the last wave play
    // steps back by `repeatLastWaves`, so the last `repeatLastWaves` waves repeat.
    int nextWaveIndex(int current) const;

    static void reflect(engine::TypeBuilder<PrSurvivalWavesSetup>& t);
};

// Every weapon of the game; a weapon's index here is its weapon type number.
struct PrWeaponList : engine::Asset {
    std::string objectName = "Weapon List";
    std::vector<engine::Ref<engine::GameObject>> weapons;

    static void reflect(engine::TypeBuilder<PrWeaponList>& t);
};
