/*
 * Drives PrTraps through a trigger zone and characters that record the hits and speed factors sent
 * to them. Each test sets the trap's fields, ticks once so the zone is running, then creates
 * characters and lets frames pass. Entering the zone puts a character in playerGO or enemiesGO,
 * and strikes follow on a timer. A slowing trap sends its factor on entry and factor 1 when it
 * lets its victims go.
 */
#include "tests/game/enemies/props_fixture.h"

namespace props_test {
namespace {

// A 4 m trigger box at the origin on the "Ignore Raycast" layer.
class TrapsTest : public PropsTest {
protected:
    // The box reaches 2 m from the origin along X and Z, so characters placed 1 m out are inside
    // it.
    PrTraps& trap(Traps kind, float speedFactor = 1) {
        engine::GameObject& zone = world.createObject("Trap");
        zone.setLayer(2);
        auto* box = zone.addComponent<engine::BoxCollider>();
        box->setSize({4, 2, 4});
        box->setIsTrigger(true);
        auto* t = zone.addComponent<PrTraps>();
        t->TrapType = kind;
        t->movSpeedFactor = speedFactor;
        return *t;
    }

    // Only the position changes here; the trap reacts to the exit on the next tick.
    static void moveAway(StandIn& who) { who.transform().setPosition({50, 0, 0}); }
};

TEST_F(TrapsTest, FirstStrikeComesATenthOfASecondInThenEveryPeriod) {
    PrTraps& t = trap(Traps::AreaDamage);
    t.damageByNSeconds = 0.5f;
    world.tick(kDt);
    StandIn& player = character("Player", "Player", {0, 0, 0});
    std::vector<float> strikes;
    // Sixty frames are 1.2 s: strikes at about 0.1, 0.6 and 1.1 s fit, a fourth at 1.6 s does not.
    // Three strikes of 10, the default damage, give the 30 below.
    for (int frame = 1; frame <= 60; ++frame) {
        const int before = player.hits;
        world.tick(kDt);
        if (player.hits > before) strikes.push_back(static_cast<float>(frame) * kDt);
    }
    ASSERT_EQ(strikes.size(), 3u);
    EXPECT_NEAR(strikes[0], 0.1f, kDt * 1.5f);
    EXPECT_NEAR(strikes[1] - strikes[0], 0.5f, kDt * 1.5f);
    EXPECT_NEAR(strikes[2] - strikes[1], 0.5f, kDt * 1.5f);
    EXPECT_EQ(player.damageTaken, 30);
}

TEST_F(TrapsTest, AMineHitsBothPlayersOnceRestoresTheirSpeedAndGoes) {
    PrTraps& mine = trap(Traps::Explosive, 0.4f);
    world.tick(kDt);
    StandIn& a = character("PlayerA", "Player", {-1, 0, 0});
    StandIn& b = character("PlayerB", "Player", {1, 0, 0});
    run(1.0f);
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(b.hits, 1);
    ASSERT_FALSE(a.speeds.empty());
    EXPECT_EQ(a.speeds.back(), 1);
    EXPECT_EQ(b.speeds.back(), 1);
    // The mine is switched off rather than destroyed, so its components can still be read.
    EXPECT_FALSE(mine.gameObject().activeSelf());
    EXPECT_FALSE(mine.getComponent<engine::Collider>()->enabled());
    EXPECT_FALSE(mine.damageOn);
    run(2.0f);
    EXPECT_EQ(a.hits, 1);
}

TEST_F(TrapsTest, OneOfTwoLeavingASlowingTrapFreesBothAndStopsTheDamage) {
    PrTraps& t = trap(Traps::AreaDamage, 0.5f);
    world.tick(kDt);
    StandIn& a = character("PlayerA", "Player", {-1, 0, 0});
    StandIn& b = character("PlayerB", "Player", {1, 0, 0});
    world.tick(kDt);
    ASSERT_EQ(t.playerGO.size(), 2u);
    EXPECT_EQ(a.speeds.back(), 0.5f);
    EXPECT_EQ(b.speeds.back(), 0.5f);
    run(0.5f);
    const int hitsInside = b.hits;
    EXPECT_EQ(hitsInside, 1);

    moveAway(a);
    world.tick(kDt);
    EXPECT_EQ(a.speeds.back(), 1);
    EXPECT_EQ(b.speeds.back(), 1);
    // b is still inside and still listed, yet it has its speed back and takes no hit in the next
    // 150 frames.
    EXPECT_EQ(t.playerGO.size(), 1u);
    run(3.0f);
    EXPECT_EQ(b.hits, hitsInside);
}

TEST_F(TrapsTest, EnemiesCountOnlyWhenAffected) {
    for (bool affect : {false, true}) {
        SCOPED_TRACE(affect);
        PrTraps& t = trap(Traps::AreaDamage, 0.5f);
        t.affectEnemys = affect;
        world.tick(kDt);
        StandIn& enemy = character("Enemy", "Enemy", {0, 0, 0});
        run(0.5f);
        EXPECT_EQ(enemy.hits, affect ? 1 : 0);
        EXPECT_EQ(t.enemiesGO.size(), affect ? 1u : 0u);
        // One entry after 25 frames inside: the factor is sent on entry, not every frame.
        EXPECT_EQ(enemy.speeds, affect ? std::vector<float>{0.5f} : std::vector<float>{});
        // Both go at once, so the second pass does not start with an old trap or enemy at the
        // origin.
        world.destroyImmediate(t.gameObject());
        world.destroyImmediate(enemy.gameObject());
    }
}

TEST_F(TrapsTest, ADamageMessageSentToTheTrapNeverFiresIt) {
    PrTraps& mine = trap(Traps::Explosive);
    mine.damageByNSeconds = 100;
    world.tick(kDt);
    StandIn& player = character("Player", "Player", {0, 0, 0});
    world.tick(kDt);
    ASSERT_EQ(mine.playerGO.size(), 1u);
    // Only one 0.02 s frame has passed with the player inside, short of the 0.1 s first strike, so
    // a hit here could only come from the message.
    EXPECT_EQ(world.sendMessage(mine.gameObject(), "ApplyDamage", 50), 0);
    EXPECT_EQ(player.hits, 0);
    EXPECT_TRUE(mine.gameObject().activeSelf());
}

TEST_F(TrapsTest, TheOneEffectMovesToEachVictimOrStaysAtItsPoint) {
    engine::GameObject& fx = world.createObject("Spark");
    fx.setActive(false);
    for (bool atVictim : {true, false}) {
        SCOPED_TRACE(atVictim);
        PrTraps& t = trap(Traps::AreaDamage);
        engine::GameObject& point = world.createObject("Point");
        point.transform().setPosition({0, 3, 0});
        t.vfxPrefab = &fx;
        t.vfxTransform = &point.transform();
        t.vfxPosOffset = {0, 1, 0};
        t.useTargetTransform = atVictim;
        world.tick(kDt);
        StandIn& player = character("Player", "Player", {1, 0, 1});
        run(0.2f);
        ASSERT_TRUE(t.vfxInstance);
        EXPECT_TRUE(t.vfxInstance->activeSelf());
        // The offset applies only to the fixed point: (0, 3, 0) plus (0, 1, 0) gives (0, 4, 0),
        // while the victim's position is used as it is.
        EXPECT_EQ(t.vfxInstance->transform().position(),
                  atVictim ? engine::Vector3(1, 0, 1) : engine::Vector3(0, 4, 0));
        world.destroyImmediate(t.gameObject());
        world.destroyImmediate(player.gameObject());
    }
}

}  // namespace
}  // namespace props_test
