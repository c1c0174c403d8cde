#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/content/content.h"
#include "engine/input/input_system.h"
#include "game/data/player_info.h"
#include "game/levels/game_setup.h"
#include "game/levels/register.h"

// A world running from the shipped content, with a small level built around one game setup: four
// spawn points (at x = 0, 10, 20 and 30, the third at z = 6, turned 0, 90, 180 and 270 degrees),
// the placeholder character for every slot and a shared camera rig.
class LevelTest : public ::testing::Test {
protected:
    struct Level {
        std::string mode = "Coop";
        int playerCount = 4;
        int prefabs = 4;
        std::string extraFields;  // more game setup fields, each followed by a comma
    };

    static bool registerTypes() {
        registerLevelsTypes();
        return true;
    }

    void SetUp() override {
        PrPlayerInfo::resetStatics();
        ASSERT_TRUE(input.loadMap(content.root() / "input.json"));
        // Aiming is left to the mode: only the versus modes turn the joystick on.
        content.loadTemplate("characters/placeholder").getComponentInChildren<PrTopDownCharController>(true)
            ->JoystickEnabled = false;
    }
    void TearDown() override { PrPlayerInfo::resetStatics(); }

    static engine::Vector3 spawnPosition(int i) { return {10.0f * i, 0, i == 2 ? 6.0f : 0.0f}; }

    // Builds the level and runs its first frame, in which the game setup starts.
    PrGameSetup& start(const Level& level) {
        std::string prefabs;
        for (int i = 0; i < level.prefabs; ++i) {
            prefabs += std::string(i ? ", " : "") + R"({ "template": "characters/placeholder" })";
        }
        std::string spawns;
        for (int i = 0; i < 4; ++i) {
            const engine::Vector3 p = spawnPosition(i);
            spawns += ",\n" R"({ "id": "p)" + std::to_string(i) + R"(", "name": "Spawn)" + std::to_string(i) +
                      R"(", "transform": { "position": [)" + std::to_string(p.x) + ", 0, " + std::to_string(p.z) +
                      R"(], "rotation": [0, )" + std::to_string(90 * i) + R"(, 0] },
                 "components": [ { "type": "PrSpawnPoint" } ], "children": [ { "name": "Marker" } ] })";
        }
        const std::string text = R"({ "name": "Level", "objects": [
            { "id": "setup", "name": "GameSetup", "components": [
                { "type": "PrGameSetup", "fields": { )" + level.extraFields + R"(
                    "mode": ")" + level.mode + R"(",
                    "actualPlayerCount": )" + std::to_string(level.playerCount) + R"(,
                    "playersPrefabs": [ )" + prefabs + R"( ],
                    "playersSpawnPos": [ { "ref": "p0" }, { "ref": "p1" }, { "ref": "p2" }, { "ref": "p3" } ],
                    "playersSettings": { "asset": "settings/players" },
                    "playerSettings": { "asset": "settings/players" },
                    "levelSettings": { "asset": "settings/levels" },
                    "multiplayerCam": { "ref": "rig" } } } ] },
            { "id": "rig", "name": "Rig", "components": [ { "type": "PrTopDownMutiplayerCam" } ] })" +
                                 spawns + "\n] }";
        scene = &world.addScene(content.buildSceneFromText("level.json", text));
        setup = world.find("GameSetup")->getComponent<PrGameSetup>();
        world.tick(kDt);
        return *setup;
    }

    // Removes the level built last, so a table of cases can build one level per case.
    void unload() {
        const std::vector<engine::GameObject*> roots = scene->rootObjects();
        for (engine::GameObject* root : roots) world.destroyImmediate(*root);
        players.selectedCharacters.clear();
        players.useLives = false;
        world.log().clear();
    }

    void inGame(BoolList slots) { players.playersInGame = std::move(slots); }

    engine::GameObject* character(int slot) const { return setup->actualPlayerPrefabs.at(slot).get(); }
    PrTopDownCharInventory& inventory(int slot) const { return *setup->playersInventorys.at(slot); }
    PrTopDownCharController& controller(int slot) const { return *setup->playersControllers.at(slot); }

    static constexpr float kDt = 0.02f;
    // Before the members below: they read content that names these types.
    const bool registered_ = registerTypes();
    engine::World world;
    engine::Content& content = engine::installContent(world);
    engine::InputSystem& input = world.service<engine::InputSystem>();
    PrPlayerSettings& players = content.asset<PrPlayerSettings>("settings/players");
    PrLevelSettings& levels = content.asset<PrLevelSettings>("settings/levels");
    engine::Scene* scene = nullptr;
    PrGameSetup* setup = nullptr;
};
