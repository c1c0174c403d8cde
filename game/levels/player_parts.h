#pragma once

// What the game setup uses of the characters, cameras, objectives, pickups, item spawners, weapons
// and enemy spawners: the fields it sets or reads and the operations it calls, under their own
// names. Each class holds only that much here; its full behaviour lives with its own subsystem.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/vector2.h"
#include "game/data/settings.h"

// A camera rig that follows one target; each character carries one as its own follow camera.
struct PrTopDownCamera : engine::Component {
    static void reflect(engine::TypeBuilder<PrTopDownCamera>& t);
};

// The shared camera of multi-player play without split screen.
struct PrTopDownMutiplayerCam : PrTopDownCamera {
    bool multiplayerCam = false;
    std::vector<engine::Ref<engine::GameObject>> playersGO;
    engine::Vector2 targetHeightVariation{10, 40};
    float targetHeightDistanceFactor = 1;
    float targetHeightCorrection = -3;
    float activateTimer = 0;
    bool wallActivated = false;
    bool useCameraColisions = false;

    void MultiplayerCam(const std::vector<engine::Ref<engine::GameObject>>& playerForCamera, int actualPlayerCount);
    void ResetWalls();

    static void reflect(engine::TypeBuilder<PrTopDownMutiplayerCam>& t);
};

// Moves one player character; the game setup numbers it and picks its aiming.
struct PrTopDownCharController : engine::Component {
    int playerNmb = 1;
    engine::Ref<PrTopDownCamera> CamScript;
    bool JoystickEnabled = true;

    static void reflect(engine::TypeBuilder<PrTopDownCharController>& t);
};

// A player character's health, weapons and HUD.
struct PrTopDownCharInventory : engine::Component {
    bool isDead = false;
    int team = 0;
    int playerWeaponLimit = 2;
    int ActiveWeapon = 0;
    engine::Ref<engine::GameObject> HUDDamageFullScreen;
    bool splitScreen = false;
    int totalPlayers = 0;

    void DestroyHUD();
    void SetSplitScreen(bool active, int tPlayers);
    void SetPlayerColors(int mode, int team, PrPlayerSettings* playerSettings);

    static void reflect(engine::TypeBuilder<PrTopDownCharInventory>& t);
};

// The objectives of a single-player level, on the game setup object.
struct PrObjectivesManager : engine::Component {
    int startingObjective = 0;
    int actualObjective = -1;
    bool allObjectivesClear = false;

    void InitializeManager();

    static void reflect(engine::TypeBuilder<PrObjectivesManager>& t);
};

// An item a player can collect.
struct PrPickupObject : engine::Component {
    engine::Ref<PrPlayerSettings> ColorSetup;
    std::vector<std::string> weaponNames;

    void Initialize();

    static void reflect(engine::TypeBuilder<PrPickupObject>& t);
};

// Places pickups and replaces them once taken.
struct PrItemsSpawner : engine::Component {
    engine::Ref<PrPlayerSettings> settings;
    std::vector<std::string> weaponNames;

    static void reflect(engine::TypeBuilder<PrItemsSpawner>& t);
};

// A weapon; the game setup collects the names of all of them.
struct PrWeapon : engine::Component {
    std::string WeaponName = "Rifle";

    static void reflect(engine::TypeBuilder<PrWeapon>& t);
};

// Creates enemies; survival play spawns its waves through these.
struct PrEnemySpawner : engine::Component {
    static void reflect(engine::TypeBuilder<PrEnemySpawner>& t);
};
