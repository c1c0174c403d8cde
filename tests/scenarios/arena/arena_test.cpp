// The arena played through input: the patrol hears the player's shots, finds and shoots the player,
// and the player and the ally kill every gunman and melee soldier, each death reported once.
#include <gtest/gtest.h>

#include "desktop/src/keyboard_stick.h"
#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/input/input_system.h"
#include "engine/platform/platform_services.h"
#include "game/combat/char_inventory.h"
#include "game/data/player_info.h"
#include "game/enemies/enemy_ai.h"
#include "game/player/char_controller.h"

namespace {

// Counts the deaths its enemy reports, into a tally that outlives a body blown apart.
struct DeathCount : engine::Component {
    int* tally = nullptr;
    void EnemyDead() { ++*tally; }
    static void reflect(engine::TypeBuilder<DeathCount>& t) { t.operation("EnemyDead", &DeathCount::EnemyDead); }
};

class Arena : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::registerAllTypes();
        engine::registerType<DeathCount>("ArenaTestDeathCount");
        engine::Content& content = engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        input.loadMap(content.root() / "input.json");
        ASSERT_TRUE(world.loadSceneNow("Arena"));
        step(2);
        controller = world.findObjectOfType<PrTopDownCharController>();
        ASSERT_NE(controller, nullptr);
        inventory = controller->getComponent<PrTopDownCharInventory>();
        for (PrEnemyAI* ai : world.findObjectsOfType<PrEnemyAI>()) {
            if (ai->friendlyAI) {
                ally = ai;
            } else {
                enemies.push_back(ai);
                names.push_back(ai->gameObject().name());
            }
        }
        deaths.assign(enemies.size(), 0);
        for (std::size_t i = 0; i < enemies.size(); ++i) {
            enemies[i]->gameObject().addComponent<DeathCount>()->tally = &deaths[i];
        }
    }
    void TearDown() override { PrPlayerInfo::resetStatics(); }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            world.tick(1.0f / 60);
            stick.update(world);
        }
    }
    engine::Transform& soldier() const { return controller->transform(); }
    int alive() const {
        int n = 0;
        for (const engine::Ref<PrEnemyAI>& ai : enemies) n += ai && !ai->dead;
        return n;
    }
    // The nearest living enemy to the player, or null.
    PrEnemyAI* nearestEnemy() const {
        PrEnemyAI* best = nullptr;
        float bestDistance = 1e9f;
        for (const engine::Ref<PrEnemyAI>& ai : enemies) {
            if (!ai || ai->dead) continue;
            const float d = engine::Vector3::distance(ai->transform().position(), soldier().position());
            if (d < bestDistance) {
                bestDistance = d;
                best = ai.get();
            }
        }
        return best;
    }

    desktop::KeyboardStick stick;
    engine::World world;
    engine::InputSystem& input = world.service<engine::InputSystem>();
    PrTopDownCharController* controller = nullptr;
    PrTopDownCharInventory* inventory = nullptr;
    engine::Ref<PrEnemyAI> ally;
    std::vector<engine::Ref<PrEnemyAI>> enemies;
    std::vector<std::string> names;
    std::vector<int> deaths;
};

TEST_F(Arena, ThePatrolHearsShotsFindsThePlayerAndDiesToThePlayerAndTheAlly) {
    ASSERT_EQ(enemies.size(), 5u);
    ASSERT_TRUE(ally);
    // Arm at the rack.
    soldier().setPosition(world.find("RifleStand")->transform().position());
    step(3);
    input.tap("Use");
    step(40);
    ASSERT_NE(inventory->currentWeapon(), nullptr);
    // A sturdy player, so the fight is decided by shooting, not by who falls first.
    inventory->ActualHealth = inventory->Health = 100000;

    // Shots in the open, away from the patrol's eyes, are heard.
    soldier().setPosition({0, 0, -2});
    soldier().setEulerAngles({0, 90, 0});
    input.press("Fire");
    step(30);
    input.release("Fire");
    step(2);
    int alerted = 0;
    for (const engine::Ref<PrEnemyAI>& ai : enemies) alerted += ai->newtAlarm > 0 || ai->playerIsVisible;
    EXPECT_GT(alerted, 0);

    // They come and shoot.
    for (int i = 0; i < 60 * 20 && inventory->ActualHealth == inventory->Health; ++i) step(1);
    EXPECT_LT(inventory->ActualHealth, inventory->Health);

    // The player turns on the nearest enemy and fires until the patrol is gone.
    input.press("Fire");
    for (int i = 0; i < 60 * 90 && alive() > 0; ++i) {
        if (PrEnemyAI* target = nearestEnemy()) {
            engine::Vector3 to = target->transform().position() - soldier().position();
            to.y = 0;
            if (to.sqrMagnitude() > 1e-4f) soldier().setRotation(engine::Quaternion::lookRotation(to));
        }
        step(1);
    }
    input.release("Fire");
    EXPECT_EQ(alive(), 0);
    for (std::size_t i = 0; i < deaths.size(); ++i) EXPECT_EQ(deaths[i], 1) << names[i];
    EXPECT_GT(ally->LastFireTimer, 0) << "the ally fought";
}

}  // namespace
