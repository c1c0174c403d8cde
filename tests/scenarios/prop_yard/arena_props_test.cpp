// The props in the arena: one shot barrel sets off the row among the patrol and kills the soldiers
// beside it, each death and each destruction reported once; the friendly turret and the mine wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/platform/platform_services.h"
#include "game/data/player_info.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/traps.h"
#include "game/enemies/turret.h"

namespace {

// Counts what its object reports upwards, into tallies that outlive the object.
struct ReportCount : engine::Component {
    int* deaths = nullptr;
    int* destructions = nullptr;
    void EnemyDead() { ++*deaths; }
    void ActorDestroyed() { ++*destructions; }
    static void reflect(engine::TypeBuilder<ReportCount>& t) {
        t.operation("EnemyDead", &ReportCount::EnemyDead);
        t.operation("ActorDestroyed", &ReportCount::ActorDestroyed);
    }
};

class ArenaProps : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::registerAllTypes();
        engine::registerType<ReportCount>("ArenaPropsTestReportCount");
        engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        ASSERT_TRUE(world.loadSceneNow("Arena"));
        step(2);
    }
    void TearDown() override { PrPlayerInfo::resetStatics(); }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.tick(1.0f / 60);
    }
    // A counter on the named object; its tallies are `deaths[i]` and `destructions[i]`.
    void count(const std::string& name, std::size_t i) {
        engine::GameObject* go = world.find(name);
        ASSERT_NE(go, nullptr) << name;
        auto* c = go->addComponent<ReportCount>();
        c->deaths = &deaths[i];
        c->destructions = &destructions[i];
    }
    engine::World world;
    std::vector<int> deaths = std::vector<int>(8, 0);
    std::vector<int> destructions = std::vector<int>(8, 0);
};

TEST_F(ArenaProps, ABarrelChainKillsThePatrolBesideItEachReportOnce) {
    const std::vector<std::string> names = {"Barrel1", "Barrel2", "Barrel3", "Barrel4",
                                            "Gunman1", "Melee1",  "Gunman2", "Gunman3"};
    for (std::size_t i = 0; i < names.size(); ++i) count(names[i], i);
    std::vector<engine::Ref<PrEnemyAI>> soldiers;
    for (std::size_t i = 4; i < names.size(); ++i) soldiers.emplace_back(world.find(names[i])->getComponent<PrEnemyAI>());
    PrTurret& turret = *world.find("FriendlyTurret")->getComponent<PrTurret>();
    EXPECT_EQ(turret.weaponComp->team, 0);
    EXPECT_EQ(turret.awarnessDistance, 13);

    world.find("Barrel1")->sendMessage("ApplyDamage", 30);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(world.find(names[i])->getComponent<PrDestroyableActor>()->Destroyed);
    }
    step(30);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(destructions[i], 1) << names[i];
        EXPECT_EQ(world.find(names[i]), nullptr) << names[i];
    }
    // The three beside the row die, once each; the gunman across the arena is untouched.
    for (std::size_t i = 4; i < 7; ++i) {
        EXPECT_EQ(deaths[i], 1) << names[i];
        if (soldiers[i - 4]) {
            EXPECT_TRUE(soldiers[i - 4]->dead) << names[i];
        }
    }
    EXPECT_EQ(deaths[7], 0);
    ASSERT_TRUE(soldiers[3]);
    EXPECT_FALSE(soldiers[3]->dead);
    EXPECT_TRUE(world.find("Mine")->activeSelf());
}

}  // namespace
