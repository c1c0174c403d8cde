#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/rect.h"
#include "engine/render/mesh.h"
#include "engine/ui/layout.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "game/data/bool_list.h"
#include "game/data/settings.h"
#include "game/enemies/enemy_spawner.h"
#include "game/combat/char_inventory.h"
#include "game/combat/weapon.h"
#include "game/devices/items_spawner.h"
#include "game/devices/pickup_object.h"
#include "game/levels/objectives_manager.h"
#include "game/player/char_controller.h"
#include "game/player/top_down_camera.h"

namespace engine {
class Camera;
}  // namespace engine

// The level's game setup: spawns the players under itself, so that what they and the level's
// enemies and devices send upwards reaches it, creates the cameras, runs the level's game mode and
// answers the start buttons.
struct PrGameSetup : engine::Component {
    // The level's own mode, set per level; unrelated to the menu's PrPlayerSettings::GameMode.
    enum class GameMode { SinglePlayer = 0, Coop = 1, DeathMatch = 2, TeamDeathMatch = 3, TowerDefense = 4, Survival = 5 };
    enum class GameStage { inGame = 0, EndedMatch = 1, levelComplete = 2 };
    enum class SurvivalStage { Start = 0, InWave = 1, WaitingWave = 2, EndedMatch = 3 };

    static constexpr int kSlots = 4;

    GameMode mode = GameMode::Coop;
    int actualPlayerCount = 4;
    std::vector<engine::Ref<engine::GameObject>> playersPrefabs;
    std::vector<engine::Ref<engine::GameObject>> actualPlayerPrefabs;
    std::vector<engine::Ref<PrTopDownCharController>> playersControllers;
    std::vector<engine::Ref<PrTopDownCharInventory>> playersInventorys;
    std::vector<engine::Ref<engine::GameObject>> playersForCamera;
    std::vector<engine::Ref<engine::Transform>> playersSpawnPos;
    BoolList spawnPointFull;
    engine::Ref<PrPlayerSettings> playersSettings;
    engine::Ref<PrLevelSettings> levelSettings;
    engine::Ref<PrWeaponList> weaponList;
    engine::Ref<PrObjectivesManager> objectivesManager;
    std::vector<std::string> weaponNames;
    GameStage stage = GameStage::inGame;
    int actualLevel = 0;
    std::vector<engine::Ref<engine::GameObject>> pickups;
    std::vector<engine::Vector3> playersDeathPos = std::vector<engine::Vector3>(kSlots);
    bool useLives = false;
    std::vector<int> livesPerPlayer = std::vector<int>(kSlots);
    BoolList playerReachedEndZone = BoolList(kSlots);
    engine::Ref<engine::GameObject> LevelCompleteUI;
    engine::Ref<engine::GameObject> GameOverUI;
    engine::Ref<engine::GameObject> actualGameOverUI;
    int fragsToWin = 10;
    std::vector<engine::Ref<engine::GameObject>> fragCounter;
    std::vector<int> playersFrags = std::vector<int>(kSlots);
    engine::Ref<engine::GameObject> playerWinsText;
    engine::Ref<PrPlayerSettings> playerSettings;
    std::vector<engine::Ref<engine::GameObject>> teamfragCounter;
    std::vector<int> teamFrags = std::vector<int>(2);
    SurvivalStage survivalStage = SurvivalStage::Start;
    engine::Ref<PrSurvivalWavesSetup> survivalSetup;
    std::vector<engine::Ref<PrEnemySpawner>> enemySpawners;
    int actualWave = -1;
    int actualWaveHUD = 0;
    int waveEnemiesSpawned = 0;
    int waveEnemiesDeath = 0;
    int totalEnemiesSpawned = 0;
    bool displayTimer = true;
    engine::Ref<engine::GameObject> HUDSurvivalTimer;
    engine::Ref<engine::GameObject> HUDSurvivalActualWave;
    float survivalTimer = 0;
    float interWavesTimer = 0;
    float actualWaveTimer = 0;
    float waveSpawnTimer = 0;
    float timeBetweenSpawn = 0;
    bool useSplitScreen = false;
    bool useSingleScreenCameraLimits = false;
    engine::Ref<engine::GameObject> multiplayerCam;
    engine::Vector2 targetHeightVariation{8, 50};
    float targetHeightDistanceFactor = 1;
    float targetHeightCorrection = -3;
    engine::Ref<PrTopDownMutiplayerCam> actualCameraScript;
    engine::Ref<engine::Mesh> areaMesh;
    engine::Ref<engine::Mesh> targetArrow;

    // Level start.
    void start() override;
    void StartGame();
    void SpawnPlayer(int playerNumber, bool randomPos);
    void NewMultiplayerMatch(int playerCount);
    void DestroyPlayer(int playerNumber);
    void PlayerSpawned();
    void CreateCamera();
    void SetPlayersForCamera();
    engine::Vector3 GetCameraCenter() const;
    void SetCamSplitScreen(engine::Camera& camera, float x, float y, float width, float height);
    // The split-screen viewport of `slot` among `playerCount` players; false when the table has
    // none (one player, or a slot beyond the count), and the camera then keeps its viewport.
    static bool splitScreenViewport(int playerCount, int slot, engine::Rect& viewport);
    int RandomNum(int lastRandNum);
    void initializeEndzones();
    // The per-frame step: development keys, start buttons, spawn point state, survival.
    void update() override;
    // What player `slot`'s start button does now; the end pages' buttons press it for player 1.
    void StartButtonPressed(int slot);

    // Match rules.
    void PlayerDied(int playerNumber);
    void NewFrag(int team);
    void PlayerReachedEndZone(int playerNumber);
    void UpdateLastPlayerPosObjective(int thePlayer);
    void GameOver();
    void ResetLives();
    void UpdateLastPlayerPos(int thePlayer);
    void RestartLvlFromLastObjective(int playerCount);
    void SetPlayerWin(int playerToWin);
    void SetTeamWin(int teamToWin);
    void ResetFragHUD();
    void UpdateFragHUD();
    void OrganizeFragHUD();
    void SetLevelComplete();
    void CallEnemiesToStop();
    void LevelDone();
    void LoadNextLevel();
    // The menu the level leads back to: the one its pause page names, else the main menu.
    std::string menuScene() const;

    // Survival.
    void StartSurvivalMode();
    void UpdateSurvivalGame();
    void SetSurvivalWave();
    void SurvivalSpawnEnemy();
    void InterWaveSetup();
    void SetSurvivalStage(SurvivalStage sStage);
    void EnemyDead();

    static void reflect(engine::TypeBuilder<PrGameSetup>& t);

private:
    void respawn(int slot);
    void layOutFragLabels();
    void followHUDRow(engine::RectTransform* labels) const;
    bool gameOverShown() const;
    bool inGame(int slot) const;
    // The team match's player count: up to the last slot in game.
    int teamMatchPlayerCount() const;
    // Team 1 (red) or 2 (blue) of a slot in game in the team match.
    int teamOf(int slot) const;
    // The slot whose part of a split screen carries the team's frag label.
    int firstSlotOfTeam(int team) const;
    bool isDead(int slot) const;
    const PrSurvivalWave& currentWave() const;
    // Empty when the survival record and spawners can be played; else what is wrong with them.
    std::string survivalSetupError() const;

    // The frag labels and their panels as the content placed them, for a shared screen.
    struct FragPlace {
        engine::Vector2 anchorMin, anchorMax, pivot, sizeDelta;
        engine::Vector3 position, scale;
    };
    std::vector<std::pair<engine::Ref<engine::RectTransform>, FragPlace>> sharedFragPlaces_;
};
