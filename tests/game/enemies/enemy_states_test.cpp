/*
 * Puts enemies and allies into situations and checks which state, target and destination they
 * choose. Some tests bake the mesh and run frames, so that the AI senses and moves by itself.
 * Others tick once to start the enemy, write fields such as `play` and `playerTransform` by hand
 * and call a single method, so that one decision can be checked alone. The order matters: the mesh
 * is baked before the enemies that walk on it are created, and fields are written after the
 * starting tick.
 */
#include "engine/anim/animator_controller.h"
#include "enemy_fixture.h"

namespace enemy_test {
namespace {

using engine::Vector3;

class EnemyStates : public EnemyWorld {
protected:
    // `target` placed `distance` ahead of the enemy's eyes, at its feet' height.
    void placeAhead(engine::GameObject& who, const PrEnemyAI& ai, float distance) {
        // Position and facing are read at the moment of the call, so the target lands in front of
        // the enemy wherever it has walked or turned.
        const Vector3 here = ai.transform().position();
        who.transform().setPosition(here + ai.transform().forward() * distance);
    }
    PrWaypointsRoute& route(std::vector<Vector3> points) {
        auto* r = world.createObject("Route").addComponent<PrWaypointsRoute>();
        // Each waypoint is an object in the world, so the route and its points last as long as the
        // test does.
        for (const Vector3& p : points) r->waypoints.emplace_back(&waypoint(p).transform());
        return *r;
    }
};

// One enemy goes through all the steps, and each step begins in the state the last one left.
// Moving or removing a step changes what the later ones test.
TEST_F(EnemyStates, PatrolHearsANoiseChasesAimsAttacksAndLosesTheTargetBehindAWall) {
    bake();
    PrWaypointsRoute& r = route({{0, 0, 10}, {0, 0, 20}});
    // At 40 m the player is out of the enemy's awareness, so the patrol is not disturbed until a
    // step moves the player.
    engine::GameObject& player = target({0, 0, 40});
    PrEnemyAI& ai = enemy({0, 0, 0}, [&](PrEnemyAI& e) { e.waypointRoute = &r; });
    world.tick(kDt);
    run(0.2f);
    ASSERT_EQ(ai.actualState, AIState::Patrol);

    struct Step {
        const char* what;
        std::function<void()> act;
        AIState expected;
        bool visible;
    };
    engine::GameObject* blocking = nullptr;
    // The noise lies 2 m ahead and its sphere has a radius of 3, so it reaches the enemy. The
    // distances 18, 12 and 6 each fall in a different band: chase, aim, attack. The wall goes up 3
    // m ahead, halfway to the target at 6 m, and hides it.
    const std::vector<Step> steps = {
        {"a noise", [&] { noise(ai.transform().position() + Vector3(0, 0, 2)); }, AIState::CheckingSound, false},
        {"seen beyond aiming distance", [&] { placeAhead(player, ai, 18); }, AIState::ChasingPlayer, true},
        {"within aiming distance", [&] { placeAhead(player, ai, 12); }, AIState::AimingPlayer, true},
        {"within attack distance", [&] { placeAhead(player, ai, 6); }, AIState::Attacking, true},
        {"behind a wall",
         [&] { blocking = &wall(ai.transform().position() + ai.transform().forward() * 3 + Vector3(0, 1.5f, 0), {6, 3, 0.5f}); },
         AIState::Patrol, false},
    };
    for (const Step& step : steps) {
        step.act();
        // Each act only moves or creates objects; the enemy takes notice during these 15 frames.
        run(0.3f);
        EXPECT_EQ(ai.actualState, step.expected) << step.what;
        EXPECT_EQ(ai.playerIsVisible, step.visible) << step.what;
    }
    // Seeing the target ended the alarm at once.
    EXPECT_EQ(ai.actualAlarmedTimer, 0);
    EXPECT_EQ(ai.newtAlarm, 0);
}

TEST_F(EnemyStates, SightConeWallsAndRaysThatHitNothing) {
    struct Case {
        const char* what;
        Vector3 at;
        bool wallBetween;
        int targetLayer;
        bool visibleBefore;
        AIState expected;
        bool visible;
    };
    // The point (8.66, 5) is 10 m away at 60 degrees, so the angle is the only thing that differs
    // from the first row. A wall in the way ends the sighting, but a ray that hits nothing leaves
    // visibility as it was: an unseen target stays unseen, and one seen before is still aimed at.
    const std::vector<Case> cases = {
        {"ahead", {0, 0, 10}, false, kCharacters, false, AIState::AimingPlayer, true},
        {"60 degrees to the side", {8.66f, 0, 5}, false, kCharacters, false, AIState::AimingPlayer, true},
        {"behind", {0, 0, -10}, false, kCharacters, false, AIState::Patrol, false},
        {"ahead behind a wall", {0, 0, 10}, true, kCharacters, false, AIState::Patrol, false},
        {"off the sight layers, unseen before", {0, 0, 10}, false, 0, false, AIState::FriendlyFollow, false},
        {"off the sight layers, seen before", {0, 0, 10}, false, 0, true, AIState::AimingPlayer, true},
    };
    for (const Case& c : cases) {
        engine::World& w = world;
        engine::GameObject& player = target(c.at);
        player.setLayer(c.targetLayer);
        engine::GameObject* blocking = c.wallBetween ? &wall({0, 1.5f, 5}, {4, 3, 0.5f}) : nullptr;
        PrEnemyAI& ai = enemy({0, 0, 0});
        w.tick(kDt);
        // These fields are set after the starting tick and no frame follows, so the single call
        // below decides the result from known values.
        ai.playerIsVisible = c.visibleBefore;
        ai.playerTransform = &player.transform();
        ai.playerLastTimeSeen = 0;
        // The enemy's own cone is passed in, which is why the target behind it is not seen.
        ai.CheckPlayerVisibility(ai.lookAngle);
        EXPECT_EQ(ai.actualState, c.expected) << c.what;
        EXPECT_EQ(ai.playerIsVisible, c.visible) << c.what;
        // The cases share a world, so a leftover wall or player could stop the next case's ray.
        w.destroyImmediate(ai.gameObject());
        w.destroyImmediate(player);
        if (blocking) w.destroyImmediate(*blocking);
    }
}

// Both targets are √50, about 7.07 m away. A candidate replaces the current target only when it is
// strictly nearer, which keeps the enemy from switching back and forth between equal ones.
TEST_F(EnemyStates, AtEqualDistanceTheCurrentTargetStaysAndTheFirstNewCandidateWins) {
    engine::GameObject& left = target({-5, 0, 5}, "Player", "Left");
    engine::GameObject& right = target({5, 0, 5}, "Player", "Right");
    PrEnemyAI& ai = enemy({0, 0, 0});
    world.tick(kDt);
    ai.play = {&left, &right};
    ai.playerTransform = nullptr;
    // With no target and a distance larger than any on the floor, the first candidate in the list
    // is accepted.
    ai.playerActualDistance = 99999;
    ai.GetClosestPlayer();
    EXPECT_EQ(ai.playerTransform.get(), &left.transform());
    // The list is reversed while Left is still the target, so Right now comes first and yet must
    // not win.
    ai.play = {&right, &left};
    ai.GetClosestPlayer();
    EXPECT_EQ(ai.playerTransform.get(), &left.transform());
    // A strictly nearer one takes over.
    right.transform().setPosition({4.9f, 0, 5});
    // Right is now about 7.00 m away against 7.07 m, and even that small difference is enough.
    ai.GetClosestPlayer();
    EXPECT_EQ(ai.playerTransform.get(), &right.transform());
}

TEST_F(EnemyStates, ATargetAtExactlyAwarenessDistanceIsStillConsidered) {
    engine::GameObject& player = target({0, 0, 20});
    // Standing in place keeps the enemy from walking towards the player, which would change the
    // distance under test.
    PrEnemyAI& ai = enemy({0, 0, 0}, [](PrEnemyAI& e) { e.standInPlace = true; });
    world.tick(kDt);
    // The enemy's height may have changed slightly during the first tick. Giving the player the
    // same height makes the distance exactly 20 and not a little more.
    const float feet = ai.transform().position().y;
    player.transform().setPosition({0, feet, 20});
    run(0.2f);
    EXPECT_EQ(ai.actualState, AIState::ChasingPlayer);
    // Half a metre past the limit is enough for the enemy to drop the target and go back to
    // patrol.
    player.transform().setPosition({0, feet, 20.5f});
    run(0.2f);
    EXPECT_EQ(ai.actualState, AIState::Patrol);
}

TEST_F(EnemyStates, AMeleeEnemyAimsAndStrikesFromItsAttackDistance) {
    bake();
    // The ally is the target. Both sides stand in place, so the gap stays at 8 m, exactly the
    // reach of the knife.
    PrEnemyAI& ally = enemy({0, 0, 8}, [](PrEnemyAI& e) {
        e.friendlyAI = true;
        e.standInPlace = true;
    }, "Ally");
    ally.transform().setEulerAngles({0, 180, 0});
    PrEnemyAI& ai = enemy({0, 0, 0}, [&](PrEnemyAI& e) {
        e.AssignedWeapon = &content->loadTemplate("weapons/knife");
        engine::GameObject& grip = world.createObject("WeaponGrip");
        grip.transform().setParent(&e.transform(), false);
        grip.transform().setLocalPosition({0.3f, 1.2f, 0.3f});
        e.WeaponGrip = &grip.transform();
        e.standInPlace = true;
    });
    world.tick(kDt);
    ASSERT_TRUE(ai.weapon);
    EXPECT_EQ(ai.weapon->MeleeRadius, 8);
    // The aiming distance is the weapon's melee radius, so an armed melee enemy fights from the
    // reach of its weapon.
    EXPECT_EQ(ai.aimingDistance, 8);
    run(0.3f);
    EXPECT_EQ(ai.actualState, AIState::Attacking);
    // The first blow waits for the weapon's rate.
    run(ai.FireRate);
    EXPECT_GT(ai.LastFireTimer, 0);
    // The melee animation's impact event lands the blow on the target 8 m away.
    ai.MeleeEvent();
    EXPECT_LT(ally.Health, 100);
}

TEST_F(EnemyStates, ASecondNoiseWithinFifteenSecondsRenewsTheAlarmWithoutAlertingAgain) {
    bake();
    target({0, 0, 40});
    // The route leads away from the player at z = 40, so the patrol does not bring the player into
    // sight. The animator is needed because the test reads its Alert state.
    PrEnemyAI& ai = enemy({0, 0, 0}, [&](PrEnemyAI& e) {
        e.waypointRoute = &route({{0, 0, -10}, {0, 0, -20}});
        auto* animator = e.gameObject().addComponent<engine::Animator>();
        animator->controller = &content->asset<engine::AnimatorController>("animators/enemy");
    });
    world.tick(kDt);
    run(0.1f);
    const Vector3 first{3, 0, 0};
    ai.CheckPlayerNoise(first);
    EXPECT_EQ(ai.lastNoisePos, first);
    // The alarm timer is full as soon as the call returns; the animation only shows after the tick
    // that follows.
    EXPECT_EQ(ai.actualAlarmedTimer, ai.alarmedTimer);
    world.tick(kDt);
    EXPECT_TRUE(ai.enemyAnimator->getCurrentStateInfo(0).isName("Alert"));

    // After 5 s the Alert animation is over but the enemy is still checking the first sound, so
    // the second noise falls inside the running alarm.
    run(5);
    EXPECT_EQ(ai.actualState, AIState::CheckingSound);
    EXPECT_FALSE(ai.enemyAnimator->getCurrentStateInfo(0).isName("Alert"));
    const Vector3 second{-3, 0, 2};
    ai.CheckPlayerNoise(second);
    world.tick(kDt);
    EXPECT_EQ(ai.lastNoisePos, second);
    // The timer was set back to full and one frame has passed since, hence the tolerance of two
    // frames. Without the renewal it would be off by about 5 s.
    EXPECT_NEAR(ai.actualAlarmedTimer, ai.alarmedTimer, 2 * kDt);
    EXPECT_NEAR(ai.agent->destination().x, second.x, 1e-3);
    EXPECT_FALSE(ai.enemyAnimator->getCurrentStateInfo(0).isName("Alert"));
}

TEST_F(EnemyStates, AnIgnoredNoiseRestoresTheDestinationAndTheGoal) {
    bake();
    PrEnemyAI& ai = enemy({0, 0, 0}, [&](PrEnemyAI& e) { e.waypointRoute = &route({{0, 0, 10}, {10, 0, 10}}); });
    world.tick(kDt);
    const Vector3 goal = ai.finalGoal;
    const Vector3 destination = ai.agent->destination();
    // The point lies far off the 60 m floor, so the agent cannot get there. The goal and the
    // destination must be the same as before the call, or the patrol would lose its way.
    ai.CheckPlayerNoise({500, 0, 500});
    EXPECT_EQ(ai.finalGoal, goal);
    EXPECT_EQ(ai.agent->destination(), destination);
    EXPECT_EQ(ai.newtAlarm, 0);
    EXPECT_EQ(ai.actualAlarmedTimer, 0);
}

TEST_F(EnemyStates, ANoiseBeforeTheEnemyStartsIsIgnored) {
    bake();
    PrEnemyAI& ai = enemy({0, 0, 0});
    // There is deliberately no tick before this call: the enemy has not started, so the call must
    // return without throwing and leave no alarm or position behind.
    EXPECT_NO_THROW(ai.CheckPlayerNoise({1, 0, 1}));
    EXPECT_EQ(ai.newtAlarm, 0);
    EXPECT_EQ(ai.lastNoisePos, Vector3::zero());
}

TEST_F(EnemyStates, WaypointStepsLoopPingPongAndASinglePoint) {
    struct Case {
        int count;
        bool pingPong;
        int from;
        bool inverse;
        int to;
        bool inverseAfter;
    };
    // A loop goes from the last point, 2, back to 0. Ping-pong turns round when it leaves an end
    // and not when it arrives: going back from 1 to 0 keeps the inverse flag, and the step from 0
    // to 1 clears it. A single point stays at 0 and keeps its direction.
    const std::vector<Case> cases = {
        {3, false, 1, false, 2, false}, {3, false, 2, false, 0, false}, {3, true, 1, false, 2, false},
        {3, true, 2, false, 1, true},   {3, true, 1, true, 0, true},    {3, true, 0, true, 1, false},
        {1, true, 0, false, 0, false},  {1, true, 0, true, 0, true},    {1, false, 0, false, 0, false},
    };
    PrEnemyAI& ai = enemy({0, 0, 0});
    world.tick(kDt);
    for (const Case& c : cases) {
        ai.waypoints.clear();
        for (int i = 0; i < c.count; ++i) ai.waypoints.emplace_back(&waypoint({float(i), 0, 5}).transform());
        // Index and direction are written directly, so each row is independent of where the last
        // one ended.
        ai.waypointPingPong = c.pingPong;
        ai.actualWaypoint = c.from;
        ai.inverseDirection = c.inverse;
        ai.ChangeWaytpoint();
        EXPECT_EQ(ai.actualWaypoint, c.to) << c.count << " points, ping-pong " << c.pingPong << " from " << c.from;
        EXPECT_EQ(ai.inverseDirection, c.inverseAfter) << c.count << " points from " << c.from;
    }
}

// The enemy walks the route once, stops at its last point and attacks the base from there. The
// index ends at 1 and does not wrap to 0 as it does on a looping patrol.
TEST_F(EnemyStates, ABaseDefenceEnemyEntersItsRouteAtTheFirstPointAndHitsTheTargetFromWhereItStopped) {
    bake();
    engine::GameObject& base = world.createObject("Base");
    base.transform().setPosition({6, 0, 14});
    PrEnemyAI& ai = enemy({0, 0, 0}, [&](PrEnemyAI& e) {
        e.towerDefenseAI = true;
        e.towerDefenseTarget = &base.transform();
        e.waypointRoute = &route({{0, 0, 4}, {6, 0, 8}});
    });
    world.tick(kDt);
    world.tick(kDt);
    EXPECT_EQ(ai.actualState, AIState::TowerDefensePath);
    EXPECT_EQ(ai.actualWaypoint, 0);
    EXPECT_NEAR(ai.agent->destination().z, 4, 1e-3);
    // The walk takes an unknown number of frames, so the loop waits for stage 2 but gives up after
    // 1000 frames, or 20 s. The ASSERT below then reports a failure instead of the test hanging.
    for (int i = 0; i < 1000 && ai.towerDefenseStage != 2; ++i) world.tick(kDt);
    EXPECT_TRUE(ai.pathEnded);
    EXPECT_EQ(ai.actualWaypoint, 1);
    ASSERT_EQ(ai.towerDefenseStage, 2);
    const Vector3 spot = ai.attackPos;
    // A zero vector would mean that no attack position was ever stored.
    EXPECT_NE(spot, Vector3::zero());
    run(1);
    // The comparison is exact: during the attack the enemy must not drift from the spot at all.
    EXPECT_EQ(ai.transform().position(), spot);
}

TEST_F(EnemyStates, AnAllySeesAnEnemyThroughAColliderOnItsChild) {
    PrEnemyAI& hostile = enemy({0, 0, 10}, {}, "Pod");
    // With the root's own capsule disabled, a ray can only hit the shell on the child. The ally
    // has to get from that collider to the enemy it belongs to.
    hostile.getComponent<engine::CapsuleCollider>()->setEnabled(false);
    engine::GameObject& shell = world.createObject("Shell");
    shell.setLayer(kCharacters);
    shell.transform().setParent(&hostile.transform(), false);
    shell.transform().setLocalPosition({0, 1.5f, 0});
    shell.addComponent<engine::SphereCollider>()->setRadius(0.8f);
    // Anything else on the sight layers is no enemy.
    engine::GameObject& crate = target({-6, 0, 6}, "Enemy", "TaggedCrate");
    PrEnemyAI& ally = enemy({0, 0, 0}, [](PrEnemyAI& e) { e.friendlyAI = true; }, "Ally");
    world.tick(kDt);
    // enemy() tags its object "Enemy", so the new tag shows that a friendly AI retags itself when
    // it starts.
    ASSERT_EQ(ally.gameObject().tag(), "AIPlayer");
    ally.play = {&hostile.gameObject()};
    ally.playerActualDistance = 99999;
    run(0.2f);
    EXPECT_TRUE(ally.playerIsVisible);
    EXPECT_EQ(ally.actualState, AIState::AimingPlayer);

    ally.play = {&crate};
    ally.playerTransform = nullptr;
    ally.playerActualDistance = 99999;
    ally.GetClosestPlayer();
    ally.playerLastTimeSeen = 0;
    // A full circle rules out the viewing angle as the reason: the crate is rejected for what it
    // is.
    ally.CheckPlayerVisibility(360);
    EXPECT_FALSE(ally.playerIsVisible);
    EXPECT_EQ(ally.actualState, AIState::FriendlyFollow);
}

TEST_F(EnemyStates, TheBodyFollowsTheAgentWithoutFightingIt) {
    bake();
    PrEnemyAI& ai = enemy({0, 0, 0}, [&](PrEnemyAI& e) { e.waypointRoute = &route({{0, 0, 10}, {10, 0, 10}}); });
    world.tick(kDt);
    auto* body = ai.getComponent<engine::Rigidbody>();
    // The agent moves the enemy, so the body is kinematic with its rotation frozen; otherwise
    // gravity and collisions would pull it away from the agent.
    EXPECT_TRUE(body->isKinematic());
    EXPECT_TRUE(body->freezeRotation());
    run(3);
    const Vector3 here = ai.transform().position();
    EXPECT_GT(here.z, 2);
    EXPECT_NEAR(here.y, 0, 0.2f);
    // The drawn position and the agent's own must agree within 5 cm while walking, or the two have
    // drifted apart.
    EXPECT_NEAR(Vector3::distance(here, ai.agent->nextPosition()), 0, 0.05f);
}

TEST_F(EnemyStates, StopAllActivitiesFreezesTheEnemy) {
    bake();
    // At 17 m the player is within the awareness distance but beyond aiming distance, so the enemy
    // is chasing and therefore moving when it is stopped.
    engine::GameObject& player = target({0, 0, 17});
    PrEnemyAI& ai = enemy({0, 0, 0});
    world.tick(kDt);
    run(0.5f);
    ASSERT_EQ(ai.actualState, AIState::ChasingPlayer);
    ai.StopAllActivities();
    EXPECT_TRUE(world.log().contains("Stop Moving"));
    // The agent brakes to a stand, then stays.
    run(0.5f);
    const Vector3 stoppedAt = ai.transform().position();
    // The player now stands at attack distance, and a temperature of 0 for 1.5 s would cost a
    // running enemy health. A stopped one must react to neither.
    player.transform().setPosition({0, 0, 5});
    ai.temperature = 0;
    run(1.5f);
    EXPECT_EQ(ai.actualState, AIState::Wander);
    // An empty list leaves the enemy without candidates, so it cannot pick a target again.
    EXPECT_TRUE(ai.play.empty());
    EXPECT_NEAR(Vector3::distance(ai.transform().position(), stoppedAt), 0, 0.1f);
    EXPECT_EQ(ai.Health, 100);
}

}  // namespace
}  // namespace enemy_test

namespace enemy_test {
namespace {

// One key press reaches all enemies, hostile and friendly alike, and each switches its own label.
TEST_F(EnemyStates, ReleasingF1TogglesEveryEnemysDebugLabel) {
    std::vector<engine::TextMesh*> labels;
    std::vector<PrEnemyAI*> enemies;
    for (float x : {0.0f, 4.0f, 8.0f}) {
        engine::GameObject& label = world.createObject("DebugLabel");
        labels.push_back(label.addComponent<engine::TextMesh>());
        enemies.push_back(&enemy({x, 0, 0}, [&](PrEnemyAI& e) {
            e.DebugText = labels.back();
            // Only the enemy at x = 8 is friendly, so both forms of the text are covered.
            e.friendlyAI = x > 5;
        }));
    }
    world.tick(kDt);
    for (engine::TextMesh* label : labels) EXPECT_FALSE(label->enabled());
    // The switch comes with the release of the key, so two frames are run before the labels are
    // read.
    input.tapKey(engine::Key::F1);
    world.tick(kDt);
    world.tick(kDt);
    // Only the friendly one shows a friend distance. There is no player in this world, so it
    // remains at 99999.
    const std::vector<std::string> texts = {"Patrol\nAlarmed= 0\nForgetPlayer= 5", "Patrol\nAlarmed= 0\nForgetPlayer= 5",
                                            "FriendlyFollow\nAlarmed= 0\nForgetPlayer= 5\nFriendDistance= 99999"};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(enemies[i]->DebugOn);
        EXPECT_TRUE(labels[i]->enabled());
        EXPECT_EQ(labels[i]->text, texts[i]);
    }
}

}  // namespace
}  // namespace enemy_test

namespace enemy_test {
namespace {

// The two players are 8 m and 10 m away on opposite sides, so choosing the wrong one would send
// the ally the other way.
TEST_F(EnemyStates, AnAllyWithoutATargetFollowsTheNearestPlayerAndStopsNearIt) {
    bake();
    target({-10, 0, 0}, "Player", "Far");
    engine::GameObject& near = target({8, 0, 0}, "Player", "Near");
    PrEnemyAI& ally = enemy({0, 0, 0}, [](PrEnemyAI& e) { e.friendlyAI = true; }, "Ally");
    world.tick(kDt);
    EXPECT_EQ(ally.team, 0);
    EXPECT_EQ(ally.closestFriend.get(), &near);
    run(0.2f);
    EXPECT_EQ(ally.actualState, AIState::FriendlyFollow);
    // 8 s is time enough to walk there and stop. The gap is bounded on both sides: the ally must
    // come close, but must not walk right up to the player.
    run(8);
    const float gap = engine::Vector3::distance(ally.transform().position(), near.transform().position());
    EXPECT_LT(gap, 4.5f);
    EXPECT_GT(gap, 2.5f);
}

}  // namespace
}  // namespace enemy_test
