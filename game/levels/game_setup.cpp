/*
 * Runs a level's match from the first spawn to each restart. On start it takes over the lobby's
 * choices, passes colours and weapon names to pickups and item spawners, sizes the per-slot arrays
 * and calls StartGame, which resets the scores, spawns the joined slots and prepares camera and
 * mode. Each frame, update turns keys and start buttons into new matches or respawns and notes
 * which spawn points are taken. The methods share arrays indexed by a slot counted from 0, so
 * start must run first.
 */
#include "game/levels/game_setup.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/render/camera.h"
#include "game/data/player_info.h"
#include "game/data/split_screen.h"
#include "game/levels/spawn_point.h"

namespace {

// Turns a null pointer into the engine's missing-reference error for type T, so a faulty setup
// stops at the lookup.
template <class T>
T& required(T* p) {
    if (!p) engine::throwMissingReference(typeid(T));
    return *p;
}

// Prints two decimals per axis: (1, 2.5, 0) becomes "(1.00, 2.50, 0.00)". Extremely large
// coordinates are cut short by snprintf instead of overrunning the buffer.
std::string positionText(const engine::Vector3& p) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", p.x, p.y, p.z);
    return text;
}

// Bounds the search for a free spawn point, which could otherwise loop forever when all points are
// taken.
constexpr int kMaxSpawnRedraws = 12;
constexpr const char* kStartButtons[] = {"Player1Start", "Player2Start", "Player3Start", "Player4Start"};

}  // namespace

// The order matters: roster and player count are settled first, then the per-slot arrays are
// sized, and StartGame comes last because it indexes them.
void PrGameSetup::start() {
    // A lobby left without choosing leaves its slots empty: the level's own characters stand then.
    if (playerSettings && std::any_of(playersSettings->selectedCharacters.begin(), playersSettings->selectedCharacters.end(),
                                      [](const auto& c) { return c.get() != nullptr; })) {
        playersPrefabs = playersSettings->selectedCharacters;
        actualPlayerCount = playersSettings->finalPlayerCount;
    }
    // Replaces the count chosen so far: a team match counts up to the highest joined slot, not the
    // number of joined players.
    if (mode == GameMode::TeamDeathMatch) actualPlayerCount = teamMatchPlayerCount();

    // From here on .at(slot) is valid for every slot below kSlots, and an empty reference marks a
    // slot without a character.
    playersControllers.assign(kSlots, {});
    playersInventorys.assign(kSlots, {});
    actualPlayerPrefabs.assign(kSlots, {});
    spawnPointFull.assign(playersSpawnPos.size(), false);

    if (playersSettings) {
        if (weaponList) {
            // Rebuilt in the order of the weapon list, so a weapon has the same index in both. An
            // entry without a PrWeapon raises the missing-reference error.
            weaponNames.clear();
            for (const auto& weapon : weaponList->weapons) {
                weaponNames.push_back(required(weapon->getComponent<PrWeapon>()).WeaponName);
            }
        }
        pickups.clear();
        for (engine::GameObject* p : world().findGameObjectsWithTag("Pickup")) pickups.emplace_back(p);
        if (!pickups.empty()) log().info("ssssssssssssssss  Pickup");
        for (const auto& p : pickups) {
            if (auto* pickup = p->getComponent<PrPickupObject>()) {
                // Colours and names are handed over before Initialize runs, so the pickup already
                // holds them by then.
                pickup->ColorSetup = playerSettings;
                pickup->weaponNames = weaponNames;
                pickup->Initialize();
            }
        }
        for (PrItemsSpawner* spawner : world().findObjectsOfType<PrItemsSpawner>()) {
            log().info("ssssssssssssssss   PrItemsSpawner");
            spawner->settings = playerSettings;
            spawner->weaponNames = weaponNames;
        }
    }

    initializeEndzones();
    actualLevel = levelSettings->actualLevel;
    StartGame();
}

// Begins a match, both the first one from start and later ones from NewMultiplayerMatch.
// Characters are spawned before the camera is created and saved progress is restored, because both
// steps work on the spawned characters.
void PrGameSetup::StartGame() {
    ResetLives();
    playersFrags.assign(kSlots, 0);
    teamFrags.assign(2, 0);
    stage = GameStage::inGame;

    const auto count = static_cast<std::size_t>(actualPlayerCount);
    // All or nothing: with a count of three and only two spawn points, nobody is spawned. The cast
    // makes a negative count huge, so that fails the test too.
    if (count <= playersPrefabs.size() && count <= playersSpawnPos.size()) {
        for (int slot = 0; slot < kSlots; ++slot) {
            if (inGame(slot)) SpawnPlayer(slot, false);
        }
    }

    if (mode == GameMode::Coop || mode == GameMode::DeathMatch || mode == GameMode::TeamDeathMatch ||
        mode == GameMode::Survival) {
        if (playerWinsText) playerWinsText->setActive(false);
        CreateCamera();
    }

    if (mode == GameMode::DeathMatch || mode == GameMode::TeamDeathMatch) {
        ResetFragHUD();
        UpdateFragHUD();
        OrganizeFragHUD();
    } else if (mode == GameMode::Survival) {
        StartSurvivalMode();
    } else if (mode == GameMode::SinglePlayer) {
        if (auto* manager = getComponent<PrObjectivesManager>()) {
            objectivesManager = manager;
            manager->InitializeManager();
        }
    }

    log().info(actualPlayerPrefabs.at(0) ? actualPlayerPrefabs[0]->name() : std::string("Null"));

    // Resumes saved progress. This runs after the lives and the objectives manager were set up, so
    // the saved values are written last and win.
    if (PrPlayerInfo::player1 && PrPlayerInfo::player1->loadPrevSettings) {
        PrPlayerInfo& info = *PrPlayerInfo::player1;
        if (auto* manager = getComponent<PrObjectivesManager>()) {
            manager->startingObjective = info.lastObjectiveActive;
            manager->actualObjective = info.lastObjectiveActive;
        }
        if (playersControllers.at(0)) playersControllers[0]->transform().setPosition(info.lastPlayerPosition);
        if (useLives) livesPerPlayer.at(0) = info.lives;
        if (actualGameOverUI) {
            log().info("Turning Off GameOver UI");
            actualGameOverUI->setActive(false);
        }
        // Applied once: the next level starts at its own spawn point and first objective.
        info.loadPrevSettings = false;
    } else if (PrPlayerInfo::player1 && playersControllers.at(0)) {
        // Until an objective records a position, a restart returns to where the player spawned.
        PrPlayerInfo::player1->lastPlayerPosition = playersControllers[0]->transform().position();
    }
}

// Creates the character of a slot and sets it up for the mode. `playerNumber` counts from 0, while
// the controller's playerNmb counts from 1. A character already in the slot is not removed here,
// so destroy it first or the arrays lose track of it.
void PrGameSetup::SpawnPlayer(int playerNumber, bool randomPos) {
    const int slot = playerNumber;
    if (!inGame(slot)) return;

    int point = slot;
    if (randomPos) {
        // One draw plus up to twelve redraws. If all thirteen hit taken points, the last one is
        // used anyway, so the player still spawns.
        point = RandomNum(point);
        for (int redraw = 0; redraw < kMaxSpawnRedraws && spawnPointFull.at(point); ++redraw) point = RandomNum(point);
    }
    engine::Transform& spawn = *playersSpawnPos.at(point);

    engine::Vector3 position = spawn.position();
    // With lives in use, the place of death wins over the chosen point. A stored position equal to
    // the slot's own spawn point counts as no death to return to. The rotation comes from the
    // chosen point in both cases.
    if (useLives && playersDeathPos.at(slot) != playersSpawnPos.at(slot)->position()) {
        log().info("aaaa" + positionText(playersDeathPos[slot]));
        position = playersDeathPos[slot];
    }
    log().info(positionText(position));

    engine::GameObject& character =
        world().instantiate(*playersPrefabs.at(slot), position, spawn.rotation(), &transform());
    actualPlayerPrefabs.at(slot) = &character;
    playersControllers.at(slot) = character.getComponentInChildren<PrTopDownCharController>();
    playersInventorys.at(slot) = character.getComponentInChildren<PrTopDownCharInventory>();
    PrTopDownCharController& controller = *playersControllers[slot];
    PrTopDownCharInventory& inventory = *playersInventorys[slot];

    controller.playerNmb = slot + 1;
    inventory.SetSplitScreen(useSplitScreen, actualPlayerCount);
    if (mode == GameMode::DeathMatch) {
        inventory.team = slot;
        controller.JoystickEnabled = true;
    } else if (mode == GameMode::TeamDeathMatch) {
        inventory.team = teamOf(slot);
        controller.JoystickEnabled = true;
    }
    switch (mode) {
        case GameMode::SinglePlayer: inventory.SetPlayerColors(0, slot, playerSettings.get()); break;
        case GameMode::Coop:
        case GameMode::Survival: inventory.SetPlayerColors(2, slot, playerSettings.get()); break;
        case GameMode::DeathMatch: inventory.SetPlayerColors(1, slot, playerSettings.get()); break;
        // Teams count from 1 but the index passed here from 0: with four players, slot 2 is in
        // team 2 and passes 1. This relies on the team assigned above.
        case GameMode::TeamDeathMatch: inventory.SetPlayerColors(3, inventory.team - 1, playerSettings.get()); break;
        case GameMode::TowerDefense: break;
    }
    // A character without its own camera or damage overlay still plays; the rest of the match
    // setup must not stop at it.
    if (mode != GameMode::SinglePlayer) {
        // A character's own camera is active only in split screen. Otherwise all players share the
        // camera from CreateCamera, where one player's full-screen overlay would lie over
        // everybody's view.
        if (controller.CamScript) controller.CamScript->gameObject().setActive(useSplitScreen);
        if (!useSplitScreen && inventory.HUDDamageFullScreen) inventory.HUDDamageFullScreen->setActive(false);
    }

    engine::Rect viewport;
    if (useSplitScreen && mode != GameMode::SinglePlayer && controller.CamScript &&
        splitScreenViewport(actualPlayerCount, slot, viewport)) {
        if (auto* camera = controller.CamScript->getComponentInChildren<engine::Camera>(true)) {
            SetCamSplitScreen(*camera, viewport.x, viewport.y, viewport.width, viewport.height);
        }
    }
}

// Clears the running match's characters and HUDs, then starts over through StartGame. Team matches
// ignore `playerCount` and count the joined slots again.
void PrGameSetup::NewMultiplayerMatch(int playerCount) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (actualPlayerPrefabs.at(slot)) DestroyPlayer(slot);
        if (playersInventorys.at(slot)) playersInventorys[slot]->DestroyHUD();
    }
    actualPlayerCount = mode == GameMode::TeamDeathMatch ? teamMatchPlayerCount() : playerCount;
    StartGame();
}

// Ignores a slot without a character. The array entries are not reset here; the next SpawnPlayer
// overwrites them.
void PrGameSetup::DestroyPlayer(int playerNumber) {
    if (engine::GameObject* character = actualPlayerPrefabs.at(playerNumber).get()) destroy(*character);
}

// Call this after a respawn, so the shared camera gets the new character in place of the old one.
// Without a shared camera only the list is updated.
void PrGameSetup::PlayerSpawned() {
    SetPlayersForCamera();
    if (actualCameraScript) actualCameraScript->MultiplayerCam(playersForCamera, actualPlayerCount);
}

// Creates the shared rig once and keeps its script in actualCameraScript, so later matches reuse
// it. Each call passes on the current players, resets the walls and copies the tuning fields
// again. Characters must be spawned before, as a new rig is placed by their positions.
void PrGameSetup::CreateCamera() {
    if (useSplitScreen) return;
    if (!actualCameraScript) {
        engine::GameObject& rig = world().instantiate(*multiplayerCam, GetCameraCenter(),
                                                      engine::Quaternion::euler(0, 45, 0), &transform());
        rig.setName("MutiplayerCamera");
        actualCameraScript = rig.getComponentInChildren<PrTopDownMutiplayerCam>();
    }
    SetPlayersForCamera();
    PrTopDownMutiplayerCam& camera = *actualCameraScript;
    camera.MultiplayerCam(playersForCamera, actualPlayerCount);
    camera.ResetWalls();
    camera.targetHeightVariation = targetHeightVariation;
    camera.targetHeightDistanceFactor = targetHeightDistanceFactor;
    camera.targetHeightCorrection = targetHeightCorrection;
    camera.useCameraColisions = useSingleScreenCameraLimits;
}

void PrGameSetup::SetPlayersForCamera() {
    std::vector<engine::Ref<engine::GameObject>> living;
    for (int slot = 0; slot < kSlots; ++slot) {
        // isDead is also true for a missing inventory, so the dereference here is reached only
        // when there is one.
        if (inGame(slot) && !isDead(slot)) living.emplace_back(&playersInventorys[slot]->gameObject());
    }
    // When everyone is dead the previous list stays, so the last death does not empty the camera's
    // list.
    if (!living.empty()) playersForCamera = std::move(living);
}

engine::Vector3 PrGameSetup::GetCameraCenter() const {
    engine::Vector3 sum{0, 0, 0};
    for (int slot = 0; slot < kSlots; ++slot) {
        if (inGame(slot)) sum = sum + actualPlayerPrefabs.at(slot)->transform().position();
    }
    // No players to average over: the origin rather than a point of NaNs.
    if (actualPlayerCount <= 0) return sum;
    return sum / static_cast<float>(actualPlayerCount);
}

void PrGameSetup::SetCamSplitScreen(engine::Camera& camera, float x, float y, float width, float height) {
    camera.rect = engine::Rect{x, y, width, height};
}

bool PrGameSetup::splitScreenViewport(int playerCount, int slot, engine::Rect& viewport) {
    return splitScreenPart(playerCount, slot, viewport);
}

// The argument is ignored: each draw covers all spawn points, so a redraw can return the same
// point again.
int PrGameSetup::RandomNum(int) { return world().random().index(static_cast<int>(playersSpawnPos.size())); }

void PrGameSetup::initializeEndzones() { playerReachedEndZone.assign(kSlots, false); }

// Buttons are handled before the spawn points are read, so a respawn in this frame relies on the
// occupancy noted in the previous one.
void PrGameSetup::update() {
    engine::InputSystem& input = world().service<engine::InputSystem>();

    static constexpr engine::Key kMatchKeys[] = {engine::Key::F5, engine::Key::F6, engine::Key::F7, engine::Key::F8};
    for (int players = 1; players <= kSlots; ++players) {
        if (input.getKeyDown(kMatchKeys[players - 1])) NewMultiplayerMatch(players);
    }
    if (input.getKeyDown(engine::Key::F4)) {
        useSplitScreen = !useSplitScreen;
        // Cameras and viewports are assigned while characters spawn, so the switch takes effect
        // through a new match with the same count.
        NewMultiplayerMatch(actualPlayerCount);
    }

    for (int slot = 0; slot < kSlots; ++slot) {
        if (input.getButtonDown(kStartButtons[slot])) StartButtonPressed(slot);
    }

    // The flags were sized in start, so both lengths are checked in case the point list has
    // changed since. Each point must carry a PrSpawnPoint.
    for (std::size_t i = 0; i < playersSpawnPos.size() && i < spawnPointFull.size(); ++i) {
        spawnPointFull[i] = required(playersSpawnPos[i]->getComponent<PrSpawnPoint>()).isFull;
    }

    if (mode == GameMode::Survival) UpdateSurvivalGame();
}

// Gives the button its meaning by mode and stage. A finished level or match is tested before a
// dead player, so a player who died at the end moves the game on instead of respawning.
void PrGameSetup::StartButtonPressed(int slot) {
    if (mode == GameMode::SinglePlayer || mode == GameMode::Coop) {
        if (slot != 0 || actualPlayerCount < 1) return;
        if (stage == GameStage::levelComplete) {
            LevelDone();
        } else if (stage == GameStage::EndedMatch) {
            NewMultiplayerMatch(1);
        } else if (isDead(0)) {
            DestroyPlayer(0);
            // The character is already destroyed at this point. With lives in use and at least one
            // left, play resumes from the last objective; otherwise only the hint is logged.
            if (useLives && livesPerPlayer.at(0) >= 1) {
                RestartLvlFromLastObjective(actualPlayerCount);
            } else {
                log().info("Player can´t respawn, you must restart the game using F5");
            }
        }
    } else if (mode == GameMode::DeathMatch || mode == GameMode::TeamDeathMatch) {
        if (!inGame(slot)) return;
        if (stage == GameStage::EndedMatch) {
            NewMultiplayerMatch(actualPlayerCount);
        } else if (isDead(slot)) {
            respawn(slot);
        }
    } else {
        // Survival and tower defence end on the game-over and level-complete pages; any player in the
        // game goes on, so a pad player need not reach for the keyboard.
        if (!inGame(slot)) return;
        if (stage == GameStage::levelComplete) {
            LevelDone();
        } else if (gameOverShown()) {
            RestartLvlFromLastObjective(actualPlayerCount);
        } else if (mode == GameMode::TowerDefense && isDead(slot)) {
            // Survival is left out: a dead player there waits for the game-over page.
            respawn(slot);
        }
    }
}

// The old character goes before SpawnPlayer overwrites its array entries, and the camera list is
// rebuilt last because it reads the new ones. With lives in use, a recorded place of death
// overrides the random point.
void PrGameSetup::respawn(int slot) {
    DestroyPlayer(slot);
    SpawnPlayer(slot, true);
    PlayerSpawned();
}

// Checks the active flag as well, because StartGame hides the page instead of destroying it.
bool PrGameSetup::gameOverShown() const { return actualGameOverUI && actualGameOverUI->activeSelf(); }

bool PrGameSetup::inGame(int slot) const { return playersSettings->playersInGame.at(static_cast<std::size_t>(slot)); }

// Every joined slot keeps its part of the screen, and a part is made for no one else: players who
// joined in order get the layout of their number.
int PrGameSetup::teamMatchPlayerCount() const {
    int count = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        // The last joined slot decides: slots 0 and 2 give 3, and no joined slot gives 0.
        if (inGame(slot)) count = slot + 1;
    }
    return count;
}

// The first half of the players in game, in slot order and rounded up, is red, the rest blue: four
// players play slots 1 and 2 against 3 and 4, and two or three players always have an opponent.
int PrGameSetup::teamOf(int slot) const {
    int before = 0;
    int players = 0;
    for (int s = 0; s < kSlots; ++s) {
        if (!inGame(s)) continue;
        // The comparison adds 0 or 1, so `before` counts the joined slots ahead of this one. With
        // slots 0, 2 and 3 joined, the first team takes (3 + 1) / 2 = 2 players: slot 2 has one
        // before it and is in team 1, slot 3 has two and is in team 2.
        before += s < slot;
        ++players;
    }
    return before < (players + 1) / 2 ? 1 : 2;
}

int PrGameSetup::firstSlotOfTeam(int team) const {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (inGame(slot) && teamOf(slot) == team) return slot;
    }
    // With nobody in the team, falls back to where it starts in a full match of four: slot 0 for
    // team 1, slot 2 for team 2.
    return (team - 1) * 2;
}

// A slot whose character was destroyed has no inventory left: it counts as dead.
bool PrGameSetup::isDead(int slot) const {
    const engine::Ref<PrTopDownCharInventory>& inventory = playersInventorys.at(static_cast<std::size_t>(slot));
    return !inventory || inventory->isDead;
}

void PrGameSetup::reflect(engine::TypeBuilder<PrGameSetup>& t) {
    t.field("mode", &PrGameSetup::mode);
    t.field("actualPlayerCount", &PrGameSetup::actualPlayerCount);
    t.field("playersPrefabs", &PrGameSetup::playersPrefabs);
    t.field("actualPlayerPrefabs", &PrGameSetup::actualPlayerPrefabs);
    t.field("playersControllers", &PrGameSetup::playersControllers);
    t.field("playersInventorys", &PrGameSetup::playersInventorys);
    t.field("playersForCamera", &PrGameSetup::playersForCamera);
    t.field("playersSpawnPos", &PrGameSetup::playersSpawnPos);
    t.field("spawnPointFull", &PrGameSetup::spawnPointFull);
    t.field("playersSettings", &PrGameSetup::playersSettings);
    t.field("levelSettings", &PrGameSetup::levelSettings);
    t.field("weaponList", &PrGameSetup::weaponList);
    t.field("objectivesManager", &PrGameSetup::objectivesManager);
    t.field("weaponNames", &PrGameSetup::weaponNames);
    t.field("stage", &PrGameSetup::stage);
    t.field("actualLevel", &PrGameSetup::actualLevel);
    t.field("pickups", &PrGameSetup::pickups);
    t.field("playersDeathPos", &PrGameSetup::playersDeathPos);
    t.field("useLives", &PrGameSetup::useLives);
    t.field("livesPerPlayer", &PrGameSetup::livesPerPlayer);
    t.field("playerReachedEndZone", &PrGameSetup::playerReachedEndZone);
    t.field("LevelCompleteUI", &PrGameSetup::LevelCompleteUI);
    t.field("GameOverUI", &PrGameSetup::GameOverUI);
    t.field("actualGameOverUI", &PrGameSetup::actualGameOverUI);
    t.field("fragsToWin", &PrGameSetup::fragsToWin);
    t.field("fragCounter", &PrGameSetup::fragCounter);
    t.field("playersFrags", &PrGameSetup::playersFrags);
    t.field("playerWinsText", &PrGameSetup::playerWinsText);
    // One letter apart from playersSettings: this one goes to SetPlayerColors, pickups and item
    // spawners, while the other holds the joined slots and chosen characters.
    t.field("playerSettings", &PrGameSetup::playerSettings);
    t.field("teamfragCounter", &PrGameSetup::teamfragCounter);
    t.field("teamFrags", &PrGameSetup::teamFrags);
    t.field("survivalStage", &PrGameSetup::survivalStage);
    t.field("survivalSetup", &PrGameSetup::survivalSetup);
    t.field("enemySpawners", &PrGameSetup::enemySpawners);
    t.field("actualWave", &PrGameSetup::actualWave);
    t.field("actualWaveHUD", &PrGameSetup::actualWaveHUD);
    t.field("waveEnemiesSpawned", &PrGameSetup::waveEnemiesSpawned);
    t.field("waveEnemiesDeath", &PrGameSetup::waveEnemiesDeath);
    t.field("totalEnemiesSpawned", &PrGameSetup::totalEnemiesSpawned);
    t.field("displayTimer", &PrGameSetup::displayTimer);
    t.field("HUDSurvivalTimer", &PrGameSetup::HUDSurvivalTimer);
    t.field("HUDSurvivalActualWave", &PrGameSetup::HUDSurvivalActualWave);
    t.field("survivalTimer", &PrGameSetup::survivalTimer);
    t.field("interWavesTimer", &PrGameSetup::interWavesTimer);
    t.field("actualWaveTimer", &PrGameSetup::actualWaveTimer);
    t.field("waveSpawnTimer", &PrGameSetup::waveSpawnTimer);
    t.field("timeBetweenSpawn", &PrGameSetup::timeBetweenSpawn);
    t.field("useSplitScreen", &PrGameSetup::useSplitScreen);
    t.field("useSingleScreenCameraLimits", &PrGameSetup::useSingleScreenCameraLimits);
    t.field("multiplayerCam", &PrGameSetup::multiplayerCam);
    t.field("targetHeightVariation", &PrGameSetup::targetHeightVariation);
    t.field("targetHeightDistanceFactor", &PrGameSetup::targetHeightDistanceFactor);
    t.field("targetHeightCorrection", &PrGameSetup::targetHeightCorrection);
    t.field("actualCameraScript", &PrGameSetup::actualCameraScript);
    t.field("areaMesh", &PrGameSetup::areaMesh);
    t.field("targetArrow", &PrGameSetup::targetArrow);
    // These methods are registered by name. SpawnPlayer, respawn and StartButtonPressed are not
    // among them.
    t.operation("StartGame", &PrGameSetup::StartGame);
    t.operation("NewMultiplayerMatch", &PrGameSetup::NewMultiplayerMatch);
    t.operation("DestroyPlayer", &PrGameSetup::DestroyPlayer);
    t.operation("PlayerSpawned", &PrGameSetup::PlayerSpawned);
    t.operation("CreateCamera", &PrGameSetup::CreateCamera);
    t.operation("SetPlayersForCamera", &PrGameSetup::SetPlayersForCamera);
    t.operation("initializeEndzones", &PrGameSetup::initializeEndzones);
    t.operation("PlayerDied", &PrGameSetup::PlayerDied);
    t.operation("NewFrag", &PrGameSetup::NewFrag);
    t.operation("PlayerReachedEndZone", &PrGameSetup::PlayerReachedEndZone);
    t.operation("UpdateLastPlayerPosObjective", &PrGameSetup::UpdateLastPlayerPosObjective);
    t.operation("GameOver", &PrGameSetup::GameOver);
    t.operation("ResetLives", &PrGameSetup::ResetLives);
    t.operation("UpdateLastPlayerPos", &PrGameSetup::UpdateLastPlayerPos);
    t.operation("RestartLvlFromLastObjective", &PrGameSetup::RestartLvlFromLastObjective);
    t.operation("SetPlayerWin", &PrGameSetup::SetPlayerWin);
    t.operation("SetTeamWin", &PrGameSetup::SetTeamWin);
    t.operation("ResetFragHUD", &PrGameSetup::ResetFragHUD);
    t.operation("UpdateFragHUD", &PrGameSetup::UpdateFragHUD);
    t.operation("OrganizeFragHUD", &PrGameSetup::OrganizeFragHUD);
    t.operation("SetLevelComplete", &PrGameSetup::SetLevelComplete);
    t.operation("CallEnemiesToStop", &PrGameSetup::CallEnemiesToStop);
    t.operation("LevelDone", &PrGameSetup::LevelDone);
    t.operation("LoadNextLevel", &PrGameSetup::LoadNextLevel);
    t.operation("StartSurvivalMode", &PrGameSetup::StartSurvivalMode);
    t.operation("UpdateSurvivalGame", &PrGameSetup::UpdateSurvivalGame);
    t.operation("SetSurvivalWave", &PrGameSetup::SetSurvivalWave);
    t.operation("SurvivalSpawnEnemy", &PrGameSetup::SurvivalSpawnEnemy);
    t.operation("InterWaveSetup", &PrGameSetup::InterWaveSetup);
    t.operation("EnemyDead", &PrGameSetup::EnemyDead);
}
