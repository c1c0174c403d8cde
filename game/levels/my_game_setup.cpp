/*
 * Starts a level for a single character in slot 0. start() first collects the weapon names and
 * hands them to the items spawners, then takes over the lives settings, and last creates the
 * character under this object and configures it. Controller and inventory are looked up in the new
 * character's children, so the steps after the spawn depend on both being there.
 */
#include "game/levels/my_game_setup.h"

#include "engine/core/world.h"

namespace {
// Replaces a negative lives setting in start().
constexpr int kUnlimitedLives = 99999;
// The base-defence levels carry every weapon the menu can choose.
constexpr int kWeaponSlots = 9;
}  // namespace

void MyPrGameSetup::start() {
    if (playersSettings) {
        if (weaponList) {
            weaponNames.clear();
            for (const auto& weapon : weaponList->weapons) {
                PrWeapon* w = weapon->getComponent<PrWeapon>();
                // An entry without a PrWeapon is reported instead of skipped, since skipping would
                // shift the later names away from their weapons' indices.
                if (!w) engine::throwMissingReference(typeid(PrWeapon));
                weaponNames.push_back(w->WeaponName);
            }
        }
        for (PrItemsSpawner* spawner : world().findObjectsOfType<PrItemsSpawner>()) {
            spawner->settings = playerSettings;
            spawner->weaponNames = weaponNames;
        }
    }

    useLives = playerSettings->useLives;
    stage = GameStage::inGame;
    livesPerPlayer = playerSettings->livesPerPlayer < 0 ? kUnlimitedLives : playerSettings->livesPerPlayer;

    // With slot 0 out of the game no character is created, but the spawners and lives are already
    // set up by then.
    if (!playersSettings->playersInGame.at(0)) return;
    engine::GameObject& character = world().instantiate(*playersPrefabs, playersSpawnPos->position(),
                                                        playersSpawnPos->rotation(), &transform());
    playersControllers = character.getComponentInChildren<PrTopDownCharController>();
    playersInventorys = character.getComponentInChildren<PrTopDownCharInventory>();
    PrTopDownCharController& controller = *playersControllers;
    PrTopDownCharInventory& inventory = *playersInventorys;
    inventory.playerWeaponLimit = kWeaponSlots;
    // The menu keeps the chosen weapon's index in the level index.
    inventory.ActiveWeapon = levelSettings->actualLevel;
    controller.playerNmb = testplayerNmb;
    inventory.SetSplitScreen(false, actualPlayerCount);
    if (mode == GameMode::DeathMatch) {
        inventory.team = 0;
        controller.JoystickEnabled = true;
    }
    inventory.SetPlayerColors(1, 0, playerSettings.get());
    // The camera object is switched on last, after the controller and inventory have received
    // their settings.
    controller.CamScript->gameObject().setActive(true);
}

void MyPrGameSetup::reflect(engine::TypeBuilder<MyPrGameSetup>& t) {
    t.field("mode", &MyPrGameSetup::mode);
    t.field("actualPlayerCount", &MyPrGameSetup::actualPlayerCount);
    t.field("playersPrefabs", &MyPrGameSetup::playersPrefabs);
    t.field("playersControllers", &MyPrGameSetup::playersControllers);
    t.field("playersInventorys", &MyPrGameSetup::playersInventorys);
    t.field("playersSpawnPos", &MyPrGameSetup::playersSpawnPos);
    t.field("playersSettings", &MyPrGameSetup::playersSettings);
    t.field("levelSettings", &MyPrGameSetup::levelSettings);
    t.field("weaponList", &MyPrGameSetup::weaponList);
    t.field("objectivesManager", &MyPrGameSetup::objectivesManager);
    t.field("weaponNames", &MyPrGameSetup::weaponNames);
    t.field("stage", &MyPrGameSetup::stage);
    t.field("actualLevel", &MyPrGameSetup::actualLevel);
    t.field("useLives", &MyPrGameSetup::useLives);
    t.field("livesPerPlayer", &MyPrGameSetup::livesPerPlayer);
    t.field("fragsToWin", &MyPrGameSetup::fragsToWin);
    t.field("playerSettings", &MyPrGameSetup::playerSettings);
    t.field("testplayerNmb", &MyPrGameSetup::testplayerNmb);
}
