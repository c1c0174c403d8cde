/*
 * Runs spawn points, the one-player setup and the demo loader inside a real engine world and
 * checks the state they leave behind. The scene tests share the world, content and settings of
 * LevelTest, while the demo loader test builds a fresh world for each button. Objects and settings
 * are prepared first and world.tick then lets the components act, so most expectations follow a
 * tick; trigger handlers are called directly instead.
 */
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "game/levels/demo_load.h"
#include "game/levels/my_game_setup.h"
#include "game/levels/spawn_point.h"
#include "tests/game/levels/level_fixture.h"

namespace {

class SpawnPoint : public LevelTest {
protected:
    // The marker must already hang under the point when the first tick runs, because that tick is
    // what hides it.
    void SetUp() override {
        LevelTest::SetUp();
        point.gameObject().transform().setParent(nullptr);
        marker.transform().setParent(&point.transform());
        world.tick(kDt);
    }
    // Each call creates a new object, so two calls with the same tag give two different colliders.
    engine::BoxCollider& body(const char* tag) {
        engine::GameObject& g = world.createObject(tag);
        g.setTag(tag);
        return *g.addComponent<engine::BoxCollider>();
    }
    PrSpawnPoint& point = *world.createObject("Spawn").addComponent<PrSpawnPoint>();
    engine::GameObject& marker = world.createObject("Marker");
};

TEST_F(SpawnPoint, HidesItsMarkersAtStart) { EXPECT_FALSE(marker.activeSelf()); }

TEST_F(SpawnPoint, OnlyAPlayerStandingInItMakesItFull) {
    point.onTriggerStay(body("Enemy"));
    EXPECT_FALSE(point.isFull);
    engine::BoxCollider& player = body("Player");
    point.onTriggerStay(player);
    EXPECT_TRUE(point.isFull);
    // This enemy is a new object that was not in the point before; its exit must not free a point
    // that a player still holds.
    point.onTriggerExit(body("Enemy"));
    EXPECT_TRUE(point.isFull);
    point.onTriggerExit(player);
    EXPECT_FALSE(point.isFull);
}

TEST_F(SpawnPoint, BecomesFreeWhenItsPlayerIsDestroyedWithoutLeaving) {
    engine::BoxCollider& player = body("Player");
    point.onTriggerStay(player);
    world.tick(kDt);
    EXPECT_TRUE(point.isFull) << "still there";
    // The test makes no onTriggerExit call here, so isFull has to drop within the two ticks that
    // follow.
    world.destroy(player.gameObject());
    world.tick(kDt);
    world.tick(kDt);
    EXPECT_FALSE(point.isFull);
}

using TestLevel = LevelTest;

TEST_F(TestLevel, ShippedLevelSpawnsThePlayerOnTheFirstPointAndFillsIt) {
    world.addScene(content.buildScene({"TestLevel", "scenes/testlevel.json"}));
    for (int i = 0; i < 5; ++i) world.tick(kDt);
    auto* gameSetup = world.find("GameSetup")->getComponent<PrGameSetup>();
    ASSERT_NE(gameSetup->actualPlayerPrefabs[0].get(), nullptr);
    EXPECT_EQ(gameSetup->actualPlayerPrefabs[0]->transform().position(), (engine::Vector3{-3, 0, 3}));
    EXPECT_EQ(gameSetup->spawnPointFull, (BoolList{true, false, false, false}));
    EXPECT_FALSE(world.find("SpawnPoint1")->transform().find("Marker")->gameObject().activeSelf());
    for (const engine::LogEntry& e : world.log().entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;

    // The ticks after this give the point time to notice the loss and the setup time to copy the
    // point's state into spawnPointFull.
    gameSetup->DestroyPlayer(0);
    for (int i = 0; i < 3; ++i) world.tick(kDt);
    EXPECT_EQ(gameSetup->spawnPointFull, BoolList(4, false));
}

class OnePlayerSetup : public LevelTest {
protected:
    // Builds a scene around one MyPrGameSetup, with the mode spliced into the JSON by closing and
    // reopening the raw string. "ref" points at the object whose id is "spawn" in the same text.
    // Shared settings must be written before this call, since the tick inside it is when the setup
    // reads them and spawns.
    MyPrGameSetup& start(const char* mode) {
        const std::string text = R"({ "name": "Base", "objects": [
            { "name": "MySetup", "components": [ { "type": "MyPrGameSetup", "fields": {
                "mode": ")" + std::string(mode) + R"(",
                "playersPrefabs": { "template": "characters/placeholder" },
                "playersSpawnPos": { "ref": "spawn" },
                "playersSettings": { "asset": "settings/players" },
                "playerSettings": { "asset": "settings/players" },
                "levelSettings": { "asset": "settings/levels" },
                "testplayerNmb": 1 } } ] },
            { "id": "spawn", "name": "Spawn", "transform": { "position": [2, 0, 5], "rotation": [0, 30, 0] } } ] })";
        scene = &world.addScene(content.buildSceneFromText("base.json", text));
        auto* my = world.find("MySetup")->getComponent<MyPrGameSetup>();
        world.tick(kDt);
        return *my;
    }
};

TEST_F(OnePlayerSetup, SpawnsTheOnePlayerWithEveryWeaponSlot) {
    struct Case {
        const char* mode;
        int team;
        bool joystick;
    };
    // The template is given team 5 below: DeathMatch must overwrite it with 0, while Coop must let
    // the 5 through unchanged.
    for (const Case c : {Case{"DeathMatch", 0, true}, Case{"Coop", 5, false}}) {
        SCOPED_TRACE(c.mode);
        // The template's follow camera starts switched off and its team is not one the setup uses.
        engine::GameObject& character = content.loadTemplate("characters/placeholder");
        character.getComponentInChildren<PrTopDownCharController>(true)->CamScript->gameObject().setActive(false);
        character.getComponentInChildren<PrTopDownCharInventory>(true)->team = 5;
        players.useLives = true;
        players.livesPerPlayer = -4;
        levels.actualLevel = 3;
        MyPrGameSetup& my = start(c.mode);

        EXPECT_TRUE(my.useLives);
        EXPECT_EQ(my.livesPerPlayer, 99999);
        // MyPrGameSetup holds a single inventory and controller under these plural names, where
        // PrGameSetup keeps one per slot.
        ASSERT_TRUE(my.playersInventorys);
        PrTopDownCharInventory& inv = *my.playersInventorys;
        PrTopDownCharController& ctl = *my.playersControllers;
        EXPECT_EQ(inv.playerWeaponLimit, 9);
        EXPECT_EQ(inv.ActiveWeapon, 3);
        EXPECT_EQ(inv.team, c.team);
        EXPECT_FALSE(inv.splitScreen);
        EXPECT_EQ(inv.totalPlayers, 1);
        EXPECT_EQ(ctl.playerNmb, 1);
        EXPECT_EQ(ctl.JoystickEnabled, c.joystick);
        EXPECT_TRUE(ctl.CamScript->gameObject().activeSelf());
        // The controller sits one level below the character's root. The root is what gets parented
        // to the setup and takes the spawn object's position and its 30 degree turn.
        engine::Transform& root = *ctl.transform().parent();
        EXPECT_EQ(root.parent(), &my.transform());
        EXPECT_EQ(root.position(), (engine::Vector3{2, 0, 5}));
        EXPECT_NEAR(root.eulerAngles().y, 30.0f, 1e-3);
        // The next case adds another object called MySetup and looks it up by name, so this one
        // has to go first.
        unload();
    }
}

TEST_F(OnePlayerSetup, HandsOutWeaponNamesAndSpawnsNobodyWhenTheFirstSlotIsOut) {
    engine::GameObject& laser = world.createObject("Laser");
    laser.addComponent<PrWeapon>()->WeaponName = "Laser";
    content.asset<PrWeaponList>("settings/weapons").weapons = {&laser};
    auto* items = world.createObject("Items").addComponent<PrItemsSpawner>();
    // Only the second slot is in game. This setup looks at the first slot alone, so nobody spawns.
    inGame({false, true, false, false});
    MyPrGameSetup& my = start("Coop");
    // The scene text names no weapon list, so it is assigned afterwards and start() is run again
    // by hand to hand out the names.
    my.weaponList = &content.asset<PrWeaponList>("settings/weapons");
    my.start();
    EXPECT_EQ(my.weaponNames, std::vector<std::string>{"Laser"});
    EXPECT_EQ(items->settings.get(), &players);
    EXPECT_EQ(items->weaponNames, std::vector<std::string>{"Laser"});
    EXPECT_FALSE(my.playersControllers);
    EXPECT_EQ(my.stage, MyPrGameSetup::GameStage::inGame);
    EXPECT_EQ(my.livesPerPlayer, 3);
}

TEST(DemoLoad, AnyStartButtonLoadsTheSceneOfBuildIndexOne) {
    registerLevelsTypes();
    for (const char* button : {"Player1Start", "Player2Start", "Player3Start", "Player4Start"}) {
        SCOPED_TRACE(button);
        engine::World world;
        engine::InputSystem& input = world.service<engine::InputSystem>();
        ASSERT_TRUE(input.loadMap(engine::defaultContentRoot() / "input.json"));
        // The paths can stay empty because the scene builder below uses only the entry's name and
        // returns a scene without objects.
        world.setBuildList({{"Title", ""}, {"Menu", ""}});
        world.setSceneBuilder([](engine::World&, const engine::SceneEntry& e) {
            engine::SceneContent content;
            content.name = e.name;
            return content;
        });
        ASSERT_TRUE(world.loadSceneNow(0));
        world.createObject("Title").addComponent<PRDemoLoad>();
        // A tick without input must leave the title scene in place; only then does the tap prove
        // that the button caused the load.
        world.tick(0.02f);
        EXPECT_EQ(world.activeScene().name(), "Title");
        input.tap(button);
        world.tick(0.02f);
        EXPECT_EQ(world.activeScene().name(), "Menu");
    }
}

}  // namespace
