// Room doors: entry and exit by side, hit points with the bar, destruction, upgrades that repair.
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "game/data/messages.h"
#include "game/enemies/enemy_ai.h"
#include "tests/game/economy/economy_fixture.h"

namespace {

using economy_test::EconomyWorld;

// A manager with two doors (IDs 1 and 2) facing +z out of their rooms, each with a room group,
// a wing, a level text and a health bar, and one enemy.
struct Doors : EconomyWorld {
    // Builds everything the doors refer to first and ticks once at the end, so the doors start
    // fully wired.
    Doors() {
        for (int id = 1; id <= 2; ++id) {
            mgr->_bullitRoot.push_back(&hidden("Room" + std::to_string(id)));
            engine::GameObject& g = child("Door_" + std::to_string(id));
            g.transform().setPosition({10.0f * static_cast<float>(id), 0, 0});
            auto* door = g.addComponent<MyDoorManager>();
            // IDs count from 1, while `doors`, `_bullitRoot` and the argument of leave() count
            // from 0: the door with ID 1 is doors[0] and belongs to _bullitRoot[0].
            door->ID = id;
            door->dataMgr = mgr;
            engine::GameObject& wing = world.createObject("Wing");
            wing.transform().setParent(&g.transform(), false);
            door->TargetGameObjects.push_back(&wing);
            door->text3dlevel = wing.addComponent<engine::TextMesh>();
            door->allmeshRender.push_back(wing.addComponent<engine::MeshRenderer>());
            engine::GameObject& bar = world.createObject("HealthBar");
            bar.transform().setParent(&g.transform(), false);
            engine::GameObject& fill = world.createObject("Fill");
            fill.transform().setParent(&bar.transform(), false);
            fill.addComponent<engine::Image>();
            door->HealthBar = &bar;
            doors.push_back(door);
        }
        // One colour per level, with level n at index n - 1. The red part differs for each, so a
        // wrong index shows up in the colour check.
        for (int level = 1; level <= 10; ++level) mgr->levelColor.push_back({0.1f * static_cast<float>(level), 0, 0, 1});
        engine::GameObject& e = world.createObject("Enemy");
        e.setTag("Enemy");
        enemy = e.addComponent<PrEnemyAI>();
        enemy->setEnabled(false);
        player = &world.createObject("Player");
        player->setTag("Player");
        playerBox = player->addComponent<engine::BoxCollider>();
        tick();
    }
    // The player leaves door `i`'s trigger standing 2 m on the given side of it.
    void leave(int i, float side) {
        // For door 0 at x = 10, side -1 puts the player at (10, 0, -2), inside the room, and side
        // 1 at (10, 0, 2), outside. The position must be set before the exit call, as that is
        // where the door sees the side.
        player->transform().setPosition(doors[static_cast<std::size_t>(i)]->transform().position() +
                                         engine::Vector3{0, 0, 2 * side});
        // Called directly, so the tests don't depend on the physics step to report the exit.
        doors[static_cast<std::size_t>(i)]->onTriggerExit(*playerBox);
    }
    // The horizontal scale of the fill image stands for the share of hit points left: 1 is full
    // and 0 is empty.
    float barWidth(int i) const {
        return doors[static_cast<std::size_t>(i)]->HealthBar->getComponentInChildren<engine::Image>()->transform().localScale().x;
    }

    std::vector<MyDoorManager*> doors;
    PrEnemyAI* enemy = nullptr;
    engine::GameObject* player = nullptr;
    engine::BoxCollider* playerBox = nullptr;
};

// The side on which the player leaves the trigger decides between entry and exit. Entering shows
// this room's group alone, sends the enemies to its door and makes the door usable.
TEST(DoorRooms, LeavingBehindTheDoorEntersTheRoomAndInFrontLeavesIt) {
    Doors d;
    d.leave(0, -1);
    EXPECT_TRUE(d.doors[0]->isCanUse);
    EXPECT_TRUE(d.shown(d.mgr->_bullitRoot[0]));
    EXPECT_FALSE(d.shown(d.mgr->_bullitRoot[1]));
    EXPECT_EQ(d.enemy->towerDefenseTarget.get(), &d.doors[0]->transform());
    // A line of floating text is put up first so that the exit has something to clear.
    d.mgr->ShowFxText("+2");
    d.leave(0, 1);
    EXPECT_FALSE(d.shown(d.mgr->_bullitRoot[0]));
    EXPECT_EQ(d.mgr->fx->text, "");
    // Still usable: the room was entered once.
    EXPECT_TRUE(d.doors[0]->isCanUse);
}

// A level 1 door has 50 hit points. After 20 damage 30 are left, and the bar stands at 30 / 50 =
// 0.6. The next 80 exceed what is left, so the bar must stop at 0 and not turn negative.
TEST(DoorHitPoints, ALevelOneDoorFallsToFiftyDamageAndTheEnemiesTurnToThePlayer) {
    Doors d;
    d.leave(0, -1);
    EXPECT_EQ(d.doors[0]->curHp, 50);
    d.doors[0]->gameObject().sendMessage(kApplyDamage, 20);
    EXPECT_FLOAT_EQ(d.barWidth(0), 0.6f);
    d.doors[0]->gameObject().sendMessage(kApplyDamage, 80);
    EXPECT_TRUE(d.doors[0]->IsDie);
    // Overkill leaves the bar empty.
    EXPECT_FLOAT_EQ(d.barWidth(0), 0);
    EXPECT_FALSE(d.shown(d.mgr->_bullitRoot[0]));
    EXPECT_EQ(d.enemy->towerDefenseTarget.get(), &d.player->transform());
    // A destroyed door can't be upgraded, even with its own ID and after it was usable.
    d.doors[0]->UpDoorLevel(1);
    EXPECT_EQ(d.doors[0]->curlevel, 1);
    // The wing is checked after one more frame, when the door's reference to it has become null.
    d.tick();
    EXPECT_TRUE(d.doors[0]->TargetGameObjects[0] == nullptr);
}

// The broadcast reaches both doors, and each compares the ID it carries with its own. The door
// must also have been entered before, which the first call shows by leaving the level at 1.
TEST(DoorLevels, UpgradesRepairToTheNewLevelsHitPointsOnlyForTheirOwnUsableDoor) {
    Doors d;
    d.doors[0]->UpDoorLevel(1);
    EXPECT_EQ(d.doors[0]->curlevel, 1) << "never entered";
    d.leave(0, -1);
    d.leave(1, -1);
    struct Step {
        int level;
        float hp;
    };
    // Two messages for ID 2 take that door from level 1 to 3, while door 1 ignores both although
    // it is usable by now.
    d.mgr->gameObject().broadcastMessage(kUpDoorLevel, 2);
    d.mgr->gameObject().broadcastMessage(kUpDoorLevel, 2);
    EXPECT_EQ(d.doors[0]->curlevel, 1);
    EXPECT_EQ(d.doors[1]->curlevel, 3);
    d.doors[1]->ApplyDamage(80);
    // A level 3 door has 200 hit points: 200 - 80 = 120, and 120 / 200 = 0.6. The damage is there
    // so that the next upgrade has something to repair.
    EXPECT_FLOAT_EQ(d.barWidth(1), 0.6f);
    // Hit points are set to the new level's full value and not raised by a difference, so the bar
    // returns to 1.
    for (const Step& s : {Step{4, 300}, Step{5, 370}, Step{6, 610}}) {
        d.mgr->gameObject().broadcastMessage(kUpDoorLevel, 2);
        EXPECT_EQ(d.doors[1]->curlevel, s.level);
        EXPECT_EQ(d.doors[1]->curHp, s.hp);
        EXPECT_FLOAT_EQ(d.barWidth(1), 1);
        EXPECT_EQ(d.doors[1]->text3dlevel->text, "Lv:" + std::to_string(s.level));
        EXPECT_EQ(d.doors[1]->allmeshRender[0]->material().color(), d.mgr->levelColor[static_cast<std::size_t>(s.level - 1)]);
    }
    // Four of the ten calls reach level 10 from level 6. The other six must change nothing,
    // neither the level nor the 1800 hit points.
    for (int i = 0; i < 10; ++i) d.doors[1]->UpDoorLevel(2);
    EXPECT_EQ(d.doors[1]->curlevel, 10);
    EXPECT_EQ(d.doors[1]->curHp, 1800);
}

}  // namespace
