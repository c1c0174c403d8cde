/*
 * Checks the route a message takes through a three-level tree, with the setup object at the root,
 * the spawner below it and the enemy as the leaf. Handlers append to one shared list, so a test
 * can compare both who was reached and in which order. The cases cover sending up from the enemy,
 * sending to the enemy alone and broadcasting down from the root.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/data/messages.h"

namespace {

// Lives outside the fixture, so entries would carry over from one test to the next if SetUp did
// not clear it.
std::vector<std::string> heard;

// Stand-ins for the spawner and the game setup: they only record what reaches them.
struct SpawnerLike : engine::Component {
    void EnemyDead() { heard.push_back("spawner"); }
    static void reflect(engine::TypeBuilder<SpawnerLike>& t) { t.operation("EnemyDead", &SpawnerLike::EnemyDead); }
};

struct SetupLike : engine::Component {
    void EnemyDead() { heard.push_back("setup"); }
    void PlayerDied(int n) { heard.push_back("died " + std::to_string(n)); }
    static void reflect(engine::TypeBuilder<SetupLike>& t) {
        t.operation("EnemyDead", &SetupLike::EnemyDead);
        t.operation("PlayerDied", &SetupLike::PlayerDied);
    }
};

class Messages : public ::testing::Test {
protected:
    // The enemy gets no component, so a message that starts there finds its first handler further
    // up.
    void SetUp() override {
        heard.clear();
        setup.addComponent<SetupLike>();
        spawner.transform().setParent(&setup.transform());
        spawner.addComponent<SpawnerLike>();
        enemy.transform().setParent(&spawner.transform());
    }
    // Must stay above the three references, because members initialise in declaration order and
    // each reference is created from the world.
    engine::World world;
    engine::GameObject& setup = world.createObject("GameSetup");
    engine::GameObject& spawner = world.createObject("Spawner");
    engine::GameObject& enemy = world.createObject("Enemy");
};

TEST_F(Messages, EnemyDeadUpwardsReachesTheSpawnerBeforeTheGameSetup) {
    // The result counts handlers that ran, not objects visited: three objects lie on the path, but
    // only two handle the message.
    EXPECT_EQ(world.sendMessageUpwards(enemy, kEnemyDead), 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"spawner", "setup"}));
}

TEST_F(Messages, UpwardsCarriesTheArgumentAndSkipsObjectsWithoutHandlers) {
    // The spawner has no operation for this message, yet the message still passes it and arrives
    // at the root with its argument 3.
    world.sendMessageUpwards(enemy, kPlayerDied, 3);
    EXPECT_EQ(heard, (std::vector<std::string>{"died 3"}));
}

TEST_F(Messages, DamageToAnObjectWithoutHandlerDoesNothingAndLogsNothing) {
    EXPECT_EQ(world.sendMessage(enemy, kApplyDamage, 25), 0);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(world.log().entries().empty());
}

TEST_F(Messages, NoiseToAnOwnerWithoutHandlerLogsAnEngineError) {
    // Returns 0 like the damage case above, but RequireReceiver turns the missing handler into one
    // logged error.
    EXPECT_EQ(world.sendMessage(enemy, kMakeNoise, 1.5f, engine::SendOptions::RequireReceiver), 0);
    EXPECT_TRUE(heard.empty());
    ASSERT_EQ(world.log().count(engine::LogLevel::Error), 1);
    EXPECT_NE(world.log().entries().back().text.find("MakeNoise"), std::string::npos);
}

TEST_F(Messages, BroadcastReachesTheSenderAndAllDescendants) {
    world.broadcastMessage(setup, kEnemyDead);
    EXPECT_EQ(heard, (std::vector<std::string>{"setup", "spawner"}));
}

}  // namespace
