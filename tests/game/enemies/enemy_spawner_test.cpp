/*
 * Checks when a spawner creates enemies, where it puts them, what it hands to them and how it
 * counts them. The spawner() helper applies the settings and ticks once, which starts the spawner
 * and creates its container. After that a test either calls SpawnEnemy() for one cycle or runs
 * frames and lets the timer decide. New enemies become children of the container, which is where
 * spawned() reads them. Survival spawns take a separate call that leaves the counters as they
 * were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/data/messages.h"
#include "game/enemies/enemy_spawner.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace {

using enemy_test::kDt;

// Answers the FindPlayers notice that survival spawns send to the allies.
struct AllyProbe : engine::Component {
    int notices = 0;
    void FindPlayers() { ++notices; }
    static void reflect(engine::TypeBuilder<AllyProbe>& t) { t.operation("FindPlayers", &AllyProbe::FindPlayers); }
};

class Spawner : public enemy_test::EnemyWorld {
protected:
    Spawner() {
        // The base constructor has already built the world at this point; this adds the one type
        // that only these tests use, again once per process.
        static const bool once = [] {
            engine::registerType<AllyProbe>("SpawnerTestAllyProbe");
            return true;
        }();
        (void)once;
    }

    // A spawner named North at (10, 0, 5) with the gunman template; it starts on the first frame.
    PrEnemySpawner& spawner(const std::function<void(PrEnemySpawner&)>& configure = {}) {
        engine::GameObject& g = world.createObject("North");
        g.transform().setPosition(kCenter);
        auto* s = g.addComponent<PrEnemySpawner>();
        s->Enemy = {&gunman()};
        // The callback runs after the template list is filled, so it may replace the list, and
        // before the tick, so the spawner starts with its values.
        if (configure) configure(*s);
        // EnemyParent does not exist before this tick, and spawned() reads through it. The tick is
        // also the spawner's first frame, which the timing test has to count.
        world.tick(kDt);
        return *s;
    }
    engine::GameObject& gunman() { return content->loadTemplate("enemies/gunman"); }
    std::vector<engine::GameObject*> spawned(const PrEnemySpawner& s) const {
        std::vector<engine::GameObject*> out;
        for (engine::Transform* child : s.EnemyParent->transform().children()) out.push_back(&child->gameObject());
        return out;
    }

    // The centre is away from the origin and has different x and z, so a local position taken for
    // a world one, or swapped axes, would fail the placement checks.
    static constexpr engine::Vector3 kCenter{10, 0, 5};
};

TEST_F(Spawner, TheContainerIsNamedAfterSpawnerAndFirstTemplateAndTheEnemiesAfterTheCount) {
    PrEnemySpawner& s = spawner();
    ASSERT_TRUE(s.EnemyParent);
    EXPECT_EQ(s.EnemyParent->name(), "North-EnemyGunman_ROOT");
    EXPECT_EQ(s.EnemyParent->transform().parent(), &s.transform());
    EXPECT_EQ(s.EnemyParent->transform().position(), kCenter);

    // The limit has to exceed the number alive for a cycle to create anything; 5 leaves room for
    // both calls.
    s.waveCount = 5;
    s.SpawnEnemy();
    s.SpawnEnemy();
    std::vector<std::string> names;
    for (engine::GameObject* e : spawned(s)) names.push_back(e->name());
    EXPECT_EQ(names, (std::vector<std::string>{"EnemyGunman_0", "EnemyGunman_1"}));
    EXPECT_TRUE(world.log().contains("非生存"));

    // Without a template the middle part of the name is empty, but the container is still created.
    PrEnemySpawner& bare = *world.createObject("Empty").addComponent<PrEnemySpawner>();
    world.tick(kDt);
    EXPECT_EQ(bare.EnemyParent->name(), "Empty-_ROOT");
}

TEST_F(Spawner, ACycleTestsTheAliveLimitOnceAndCreatesItsWholeCount) {
    struct Case {
        int perCycle;
        int waveCount;
        int alive;
        int created;
    };
    // The limit is compared once, before the cycle. In the first row 1 alive is below 2, so all 3
    // are created and 4 are alive, above the limit. In the second row 1 is not below 1, so nothing
    // is created.
    const Case cases[] = {{3, 2, 1, 3}, {1, 1, 1, 0}, {0, 5, 0, 0}, {2, 5, 0, 2}};
    for (const Case c : cases) {
        SCOPED_TRACE(std::to_string(c.perCycle) + " per cycle, limit " + std::to_string(c.waveCount));
        PrEnemySpawner& s = spawner([&](PrEnemySpawner& x) {
            x.SpawnPerCycle = c.perCycle;
            x.waveCount = c.waveCount;
            // No such enemies exist; the count is set by hand so that the cycle sees them as
            // alive.
            x.actualWaveCount = c.alive;
            x.SpawnRate = 2;
            x.SpawnRateAcceleration = 0.5f;
            x.SpawnTimer = 1;
        });
        s.SpawnEnemy();
        EXPECT_EQ(static_cast<int>(spawned(s).size()), c.created);
        EXPECT_EQ(s.TotalSpawned, c.created);
        EXPECT_EQ(s.actualWaveCount, c.alive + c.created);
        // The cycle puts the timer back from 1 to 0 and takes the acceleration off the rate: 2 -
        // 0.5 = 1.5.
        EXPECT_EQ(s.SpawnTimer, 0);
        EXPECT_FLOAT_EQ(s.SpawnRate, 1.5f) << "the rate speeds up even when nothing was created";
        world.destroyImmediate(s.gameObject());
    }
}

TEST_F(Spawner, TimingWaitsForTheDelayThenRunsACycleEachRateUntilTheMaximum) {
    struct Case {
        const char* what;
        int maxCount;
        float rate;
        float acceleration;
        float delay;
        bool enabled;
        int afterOneSecond;
    };
    // At 13 frames a cycle the third one comes in frame 39 and a fourth would need frame 52. With
    // the delay, some 25 frames pass first, so one cycle fits at about frame 38 and the next falls
    // just outside. In the last row the first cycle comes in frame 6 and turns the rate into 0.1 -
    // 1 = -0.9, so frames 6 to 50 give 45.
    const Case cases[] = {
        {"MaxCount 0 never spawns by itself", 0, 0.1f, 0, 0, true, 0},
        {"disabled", 10, 0.1f, 0, 0, false, 0},
        // 50 frames of 0.02 s; a 0.25 s rate is reached in the 13th frame of each cycle.
        {"a cycle each 0.25 s", 10, 0.25f, 0, 0, true, 3},
        {"the delay comes first", 10, 0.25f, 0, 0.5f, true, 1},
        {"up to the maximum", 3, 0.1f, 0, 0, true, 3},
        // The first cycle after 0.1 s, then the rate is below zero: one cycle in each later frame.
        {"acceleration past the rate: a cycle every frame", 100, 0.1f, 1, 0, true, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrEnemySpawner& s = spawner([&](PrEnemySpawner& x) {
            x.MaxCount = c.maxCount;
            x.SpawnRate = c.rate;
            x.SpawnRateAcceleration = c.acceleration;
            x.SpawnStartDelay = c.delay;
            x.SpawnerEnabled = c.enabled;
            // Nobody dies here, so the alive limit is set far above any count reached; only the
            // timer and MaxCount can hold the spawner back.
            x.waveCount = 1000;
        });
        run(1.0f - kDt);  // one second with the spawner's starting frame
        EXPECT_EQ(s.TotalSpawned, c.afterOneSecond);
        // Spawners left over from earlier cases would go on creating enemies during the next one.
        world.destroyImmediate(s.gameObject());
    }
}

TEST_F(Spawner, CirclePlacementIsOnTheEdgeFacingTheCentre) {
    PrEnemySpawner& s = spawner([](PrEnemySpawner& x) {
        x.spawnInCircle = true;
        x.SpawnerRadius = 4;
        x.SpawnPerCycle = 8;
        x.waveCount = 8;
    });
    s.SpawnEnemy();
    ASSERT_EQ(spawned(s).size(), 8u);
    for (engine::GameObject* e : spawned(s)) {
        const engine::Vector3 p = e->transform().position();
        // The distance must equal the radius rather than stay below it: enemies stand on the
        // circle, not inside it.
        EXPECT_NEAR(engine::Vector3::distance(p, kCenter), 4, 1e-4);
        EXPECT_NEAR(p.y, 0, 1e-5);
        const engine::Vector3 inward = (kCenter - p).normalized();
        // The dot product of two unit vectors is 1 only when they point the same way, so this
        // checks the facing without comparing angles.
        EXPECT_NEAR(engine::Vector3::dot(e->transform().forward(), inward), 1, 1e-4);
    }
}

TEST_F(Spawner, SquarePlacementStaysInsideTheRadiusJustAboveTheGround) {
    PrEnemySpawner& s = spawner([](PrEnemySpawner& x) {
        x.SpawnerRadius = 2;
        x.SpawnPerCycle = 10;
        x.waveCount = 10;
    });
    // The spawner is turned after it has started, so the enemies' yaw of 90 shows that the
    // rotation is read when they are created. A square turned by 90 degrees covers the same area,
    // so the bounds below still hold.
    s.transform().setEulerAngles({0, 90, 0});
    s.SpawnEnemy();
    for (engine::GameObject* e : spawned(s)) {
        const engine::Vector3 p = e->transform().position();
        // Each axis is checked by itself because the area is a square: a corner lies about 2.83 m
        // from the centre, farther than the radius of 2.
        EXPECT_LE(std::abs(p.x - kCenter.x), 2);
        EXPECT_LE(std::abs(p.z - kCenter.z), 2);
        EXPECT_NEAR(p.y, 0.1f, 1e-5);
        EXPECT_NEAR(e->transform().eulerAngles().y, 90, 1e-3);
    }
}

TEST_F(Spawner, EnemiesGetTheRouteFlagsAndTargetAndMayStartOnARouteWaypoint) {
    engine::GameObject& routeObject = world.createObject("Route");
    auto* route = routeObject.addComponent<PrWaypointsRoute>();
    // With a single waypoint the random choice has one possible result, so the start position can
    // be compared exactly.
    route->waypoints = {&waypoint({30, 0, 30}).transform()};
    route->timeToWait = 7;
    engine::GameObject& base = world.createObject("Base");
    PrEnemySpawner& s = spawner([&](PrEnemySpawner& x) {
        x.EnemyPatrolRoute = route;
        x.startInRandomWaypoint = true;
        x.towerDefenseAI = true;
        x.towerDefenseTarget = &base.transform();
        x.SearchPlayerAfterSpawn = true;
        x.waveCount = 3;
        x.SpawnPerCycle = 3;
    });
    s.SpawnEnemy();
    // No tick follows the cycle, so these values must be set while the enemies are being created.
    for (engine::GameObject* e : spawned(s)) {
        auto* ai = e->getComponentInChildren<PrEnemyAI>(true);
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->waypointRoute.get(), route);
        EXPECT_EQ(ai->waypoints.size(), 1u);
        EXPECT_EQ(ai->timeToWait, 7);
        EXPECT_TRUE(ai->towerDefenseAI);
        EXPECT_EQ(ai->towerDefenseTarget.get(), &base.transform());
        EXPECT_TRUE(ai->lookForPlayer);
        EXPECT_EQ(e->transform().position(), (engine::Vector3{30, 0, 30})) << "the only waypoint";
    }

    // The random start is still switched on but has no point to choose from; the fourth enemy must
    // be created all the same. The limit goes up to 10 because three are already alive and a limit
    // of 3 would refuse the cycle.
    route->waypoints.clear();
    s.SpawnPerCycle = 1;
    s.waveCount = 10;
    s.SpawnEnemy();
    EXPECT_EQ(spawned(s).size(), 4u) << "a route without points keeps the spawn position";
}

TEST_F(Spawner, SurvivalSpawnsWorkWithMaxCountZeroAndLeaveTheCountersAlone) {
    PrEnemySpawner& s = spawner();
    engine::GameObject& ally = world.createObject("Ally");
    // The tag and the FindPlayers operation are enough to receive the notice; the object needs no
    // AI.
    ally.setTag("AIPlayer");
    auto* probe = ally.addComponent<AllyProbe>();

    s.SurvivalSpawnEnemy(&gunman());
    s.SurvivalSpawnEnemy(&gunman());
    ASSERT_EQ(spawned(s).size(), 2u);
    // The number in the name comes from the total spawned, which survival spawns do not raise, so
    // the second enemy is called _0 as well.
    EXPECT_EQ(spawned(s)[1]->name(), "EnemyGunman_0");
    EXPECT_EQ(s.TotalSpawned, 0);
    EXPECT_EQ(s.actualWaveCount, 0);
    EXPECT_EQ(probe->notices, 2);
    EXPECT_TRUE(world.log().contains("生存"));
}

TEST_F(Spawner, DeathsCountAndTheLastOfTheMaximumSwitchesTheSpawnerOff) {
    PrEnemySpawner& s = spawner([](PrEnemySpawner& x) {
        x.MaxCount = 2;
        x.actualWaveCount = 2;
    });
    // sendMessage stays on the container itself, while sendMessageUpwards below climbs from the
    // enemy through the container to the spawner.
    s.EnemyParent->sendMessage(kEnemyDead);
    EXPECT_EQ(s.TotalSpawnedDead, 0) << "a notice reaches the spawner from below only";
    engine::GameObject& enemy = world.instantiate(gunman());
    // The enemy is placed in the container by hand, without a cycle, so only its death changes the
    // counters.
    enemy.transform().setParent(&s.EnemyParent->transform(), true);
    enemy.sendMessageUpwards(kEnemyDead);
    EXPECT_EQ(s.TotalSpawnedDead, 1);
    EXPECT_EQ(s.actualWaveCount, 1);
    EXPECT_TRUE(s.SpawnerEnabled);
    // This is the second death: it brings the dead to MaxCount, 2, and that switches the spawner
    // off. After the first it had to stay on.
    s.EnemyDead();
    EXPECT_FALSE(s.SpawnerEnabled);
}

}  // namespace
