// The prop yard as shipped: the friendly turret shoots at the patrol, and one shot barrel sets off the
// whole row of barrels among the patrol in one frame, each reporting its destruction once.
#include <gtest/gtest.h>

#include <string>

#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/platform/platform_services.h"
#include "game/combat/target_dummy.h"
#include "game/data/player_info.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/traps.h"
#include "game/enemies/turret.h"

namespace {

// Counts the destructions reported on its object.
struct DestroyWitness : engine::Component {
    int reports = 0;
    void ActorDestroyed() { ++reports; }
    // Gives the method the name under which a barrel's ActorDestroyed message finds it.
    static void reflect(engine::TypeBuilder<DestroyWitness>& t) {
        t.operation("ActorDestroyed", &DestroyWitness::ActorDestroyed);
    }
};

class PropYard : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::registerAllTypes();
        // The type has to be registered before the test adds it to the barrels.
        engine::registerType<DestroyWitness>("PropYardTestDestroyWitness");
        engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        ASSERT_TRUE(world.loadSceneNow("PropYard"));
        step(2);
    }
    void TearDown() override { PrPlayerInfo::resetStatics(); }
    // Takes frames, not seconds: step(180) is three seconds of play.
    void step(int frames) {
        for (int i = 0; i < frames; ++i) world.tick(1.0f / 60);
    }
    // A missing object or component throws after the name is reported. gtest turns the exception
    // into a failure of this test, so callers can use the reference without a check.
    template <class T>
    T& on(const std::string& name) {
        engine::GameObject* go = world.find(name);
        EXPECT_NE(go, nullptr) << name;
        T* c = go ? go->getComponent<T>() : nullptr;
        if (!c) throw std::runtime_error(name + " lacks the component");
        return *c;
    }
    engine::World world;
};

TEST_F(PropYard, TheTurretShootsThePatrolAndOneBarrelSetsOffTheRow) {
    PrTurret& turret = on<PrTurret>("FriendlyTurret");
    ASSERT_TRUE(turret.weaponComp);
    EXPECT_EQ(turret.weaponComp->team, 0);
    EXPECT_EQ(turret.gameObject().layer(), 2);
    const int loaded = turret.weaponComp->ActualBullets;
    step(180);
    EXPECT_LT(turret.weaponComp->ActualBullets, loaded);
    // Each comparison adds 0 or 1, so this counts the soldiers hit and not the damage. One is
    // enough, as the test does not fix whom the turret picks.
    int patrolHit = 0;
    for (const char* name : {"Patrol1", "Patrol2", "Patrol3"}) patrolHit += on<TargetDummy>(name).damageTaken > 0;
    EXPECT_GE(patrolHit, 1);

    // The pointers lead into the barrels, so they are read before the next tick removes those
    // objects.
    std::vector<DestroyWitness*> witnesses;
    for (int i = 1; i <= 4; ++i) {
        witnesses.push_back(world.find("Barrel" + std::to_string(i))->addComponent<DestroyWitness>());
    }
    // Only the first barrel is hit. No tick runs before the checks below, so the whole chain has
    // to finish inside this call.
    on<PrDestroyableActor>("Barrel1").gameObject().sendMessage("ApplyDamage", 30);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(on<PrDestroyableActor>("Barrel" + std::to_string(i)).Destroyed);
        // A barrel may be reached by the blast of more than one neighbour, and a second report
        // would make this 2.
        EXPECT_EQ(witnesses[static_cast<std::size_t>(i - 1)]->reports, 1);
    }
    for (const char* name : {"Patrol1", "Patrol2", "Patrol3"}) EXPECT_TRUE(on<TargetDummy>(name).isDead) << name;
    // The crates must survive, which shows that the blast does not simply destroy everything in
    // the yard.
    for (const char* name : {"Crate1", "Crate2", "Crate3"}) EXPECT_FALSE(on<PrDestroyableActor>(name).Destroyed) << name;
    EXPECT_TRUE(on<PrTraps>("Mine").gameObject().activeSelf());
    // Destroyed barrels can still be found until a tick has run, so this step comes after the
    // checks that look them up by name.
    step(1);
    EXPECT_EQ(world.find("Barrel1"), nullptr);
}

}  // namespace
