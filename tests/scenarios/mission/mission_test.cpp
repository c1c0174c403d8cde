// The mission level played to its end by a test driver: the player is carried from place to place
// (standing in for walking), collects and uses through the use control, and the enemies and barrels
// are finished by damage messages (standing in for aimed fire). Every objective must report its
// completion in the log, in order, and the end zone must complete the level.
#include <gtest/gtest.h>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/platform/platform_services.h"
#include "game/combat/char_inventory.h"
#include "game/combat/weapon.h"
#include "game/data/messages.h"
#include "game/data/player_info.h"
#include "game/devices/door_manager.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/enemy_ai.h"
#include "game/levels/game_setup.h"
#include "game/levels/objectives_manager.h"
#include "game/player/char_controller.h"

namespace {

class Mission : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        desktop::registerAllTypes();
        engine::Content& content = engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        world.service<engine::InputSystem>().loadMap(content.root() / "input.json");
        // Two players joined, as the co-op lobby leaves the shared settings; one plays alone.
        content.asset<PrPlayerSettings>("settings/players").playersInGame[1] = std::string(GetParam()) == "Mission01Coop";
        ASSERT_TRUE(world.loadSceneNow(GetParam()));
        step(0.1f);
        setup = world.findObjectOfType<PrGameSetup>();
        ASSERT_NE(setup, nullptr);
        manager = setup->getComponent<PrObjectivesManager>();
        ASSERT_NE(manager, nullptr);
        for (PrTopDownCharInventory* inv : world.findObjectsOfType<PrTopDownCharInventory>()) {
            // Sturdy players: the route, not the fight, is under test.
            inv->ActualHealth = inv->Health = 100000;
            players.push_back(inv);
        }
    }
    void TearDown() override { PrPlayerInfo::resetStatics(); }
    void step(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5f); ++i) world.tick(1.0f / 60);
    }
    // The first player, or every player side by side, to the named place, settled there.
    void goTo(const std::string& name, bool everyone = false) {
        engine::GameObject* target = world.find(name);
        ASSERT_NE(target, nullptr) << name;
        for (std::size_t i = 0; i < (everyone ? players.size() : 1); ++i) {
            players[i]->transform().setPosition(target->transform().position() + engine::Vector3{0.6f * i, 0, 0});
        }
        step(0.3f);
    }
    void use(std::size_t player = 0) {
        players[player]->OnBtnClickUse();
        step(0.1f);
        players[player]->EndPickup();
    }
    void killEnemies() {
        for (PrEnemyAI* ai : world.findObjectsOfType<PrEnemyAI>()) {
            if (!ai->dead && !ai->friendlyAI) ai->gameObject().sendMessage(kApplyDamage, 100000);
        }
    }
    bool logged(const std::string& text) { return world.log().count(text) == 1; }
    // Runs until `done` or `seconds` pass, finishing enemies as they come.
    template <class F>
    bool until(F done, float seconds) {
        for (float t = 0; t < seconds; t += 0.25f) {
            if (done()) return true;
            killEnemies();
            step(0.25f);
        }
        return done();
    }

    engine::World world;
    PrGameSetup* setup = nullptr;
    PrObjectivesManager* manager = nullptr;
    std::vector<PrTopDownCharInventory*> players;
};

TEST_P(Mission, PlaysFromTheStartToTheEndZone) {
    goTo("Rifle");
    use();
    ASSERT_NE(players[0]->currentWeapon(), nullptr) << "armed at the start";
    EXPECT_EQ(players[0]->currentWeapon()->WeaponName, "Rifle");
    step(3);
    ASSERT_TRUE(logged("Objective activated ReachTheYard"));
    goTo("ReachZone", true);
    EXPECT_TRUE(logged("Objective Complete ReachTheYard"));

    goTo("BlueKey");
    use();
    EXPECT_EQ(players[0]->BlueKeys, 1);
    goTo("BlueTerminal");
    use();
    step(1.2f);
    auto* blueDoor = world.find("BlueDoor")->getComponent<PrDoorManager>();
    EXPECT_TRUE(blueDoor->IsActive) << "the terminal unlocked the blue door";

    ASSERT_TRUE(until([&] { return logged("Objective activated KillThePatrol"); }, 6));
    goTo("PatrolSpawner", true);
    ASSERT_TRUE(until([&] { return logged("Objective Complete KillThePatrol"); }, 20));

    ASSERT_TRUE(until([&] { return logged("Objective activated DestroyTheStack"); }, 6));
    for (PrDestroyableActor* barrel : world.findObjectsOfType<PrDestroyableActor>()) {
        if (barrel->gameObject().name().rfind("StackBarrel", 0) == 0) barrel->gameObject().sendMessage(kApplyDamage, 100000);
    }
    ASSERT_TRUE(until([&] { return logged("Objective Complete DestroyTheStack"); }, 5));

    goTo("RedKey");
    use();
    goTo("RedTerminal");
    use();
    step(1.2f);
    EXPECT_TRUE(world.find("RedDoor")->getComponent<PrDoorManager>()->IsActive);

    ASSERT_TRUE(until([&] { return logged("Objective activated CollectSupplies"); }, 6));
    for (const char* item : {"Supply0", "Supply1", "Supply2"}) {
        goTo(item);
        use();
    }
    ASSERT_TRUE(until([&] { return logged("Objective Complete CollectSupplies"); }, 2));

    ASSERT_TRUE(until([&] { return logged("Objective activated HoldTheZone"); }, 6));
    goTo("HoldZone", true);
    ASSERT_TRUE(until([&] { return logged("Objective Complete HoldTheZone"); }, 20));
    EXPECT_TRUE(logged("All Objectives Compeleted"));
    EXPECT_TRUE(manager->allObjectivesClear);

    goTo("EndZone", true);
    step(0.5f);
    EXPECT_EQ(setup->stage, PrGameSetup::GameStage::levelComplete);
    EXPECT_EQ(world.log().count("Objective failed"), 0);
}

INSTANTIATE_TEST_SUITE_P(SingleAndCoop, Mission, ::testing::Values("Mission01", "Mission01Coop"));

}  // namespace
