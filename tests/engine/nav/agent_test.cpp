/*
 * Drives navigation agents through a small baked world and checks where they end up. A test adds
 * an agent, gives it a destination, a velocity or a new position, steps the world in frames of
 * 1/30 s and compares the agent's state with the expected geometry. SetUp bakes before agents are
 * added, because the tests expect an agent to be on the mesh as soon as it exists. World and mesh
 * belong to the fixture object, which GoogleTest builds anew for each test, so nothing carries
 * over. The crowd test at the end swaps the walled floor for an open hall.
 */
#include "nav_fixture.h"

namespace engine::navtest {
namespace {

class AgentTest : public NavFixture {
protected:
    void SetUp() override {
        addWalledFloor();
        addSettings();
        ASSERT_TRUE(nav.bake());
    }

    // Start and goal face each other across the wall, which covers x = -10 to 6 here, so the only
    // route is the long one round the wall's +x end.
    static constexpr Vector3 kStart{-5, 0, -5};
    static constexpr Vector3 kGoal{-5, 0, 5};
};

// Leaves height out, since the mesh surface may lie a little above or below the floor and the
// tests care about ground position.
float flatDistance(const Vector3& a, const Vector3& b) { return Vector3::distance({a.x, 0, a.z}, {b.x, 0, b.z}); }

TEST_F(AgentTest, PathGoesAroundTheWall) {
    NavMeshPath path;
    ASSERT_TRUE(nav.calculatePath(kStart, kGoal, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    // Start, goal and at least one bend between them; a straight line would give two corners and
    // cut through the wall.
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(flatDistance(path.corners.front(), kStart), 0, 1e-3);
    EXPECT_NEAR(flatDistance(path.corners.back(), kGoal), 0, 1e-3);
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
        EXPECT_FALSE(crossesWall(path.corners[i - 1], path.corners[i])) << "segment " << i;
    }
    // Round the wall's end at x = 6, keeping the 0.5 m the bake erodes for the agent radius: much
    // longer than the 10 m straight line.
    const float around = 2 * std::hypot(6.5f + 5.0f, 5.0f - 0.75f) + 1.5f;
    // From (-5, -5) to the eroded corner at (6.5, -0.75) is 11.5 by 4.25, about 12.26 m. Twice
    // that, plus 1.5 m past the wall's end from z = -0.75 to 0.75, gives about 26.0 m.
    EXPECT_NEAR(path.length(), around, 0.5f);
}

// An agent without a destination reports zero rather than some large distance, so callers must
// look at hasPath() to tell "arrived" from "nowhere to go". The five frames check that stepping
// does not change this.
TEST_F(AgentTest, RemainingDistanceIsZeroBeforeAnyDestination) {
    NavMeshAgent& agent = addAgent(kStart);
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Invalid);
    world.run(5, kDt);
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
}

TEST_F(AgentTest, DestinationIsPlannedAtOnceAndWalkedToTheEnd) {
    NavMeshAgent& agent = addAgent(kStart);
    ASSERT_TRUE(agent.setDestination(kGoal));
    // No frame has run yet: the path must be complete when setDestination returns, not on a later
    // tick.
    EXPECT_FALSE(agent.pathPending());
    EXPECT_TRUE(agent.hasPath());
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Complete);
    EXPECT_EQ(agent.destination(), kGoal);
    NavMeshPath path;
    ASSERT_TRUE(nav.calculatePath(kStart, kGoal, path));
    EXPECT_NEAR(agent.remainingDistance(), path.length(), 0.3f);

    Vector3 previous = agent.transform().position();
    float lastRemaining = agent.remainingDistance();
    // Counts the frames in which the remaining distance grows by more than 1 mm. Rounding noise
    // passes, while a detour or a replan to a longer path shows up.
    int increases = 0;
    runFor(20, [&] {
        const Vector3 p = agent.transform().position();
        // Tests the step between two frames and not just the position, so a jump through the thin
        // wall is caught too.
        EXPECT_FALSE(crossesWall(previous, p));
        EXPECT_TRUE(mathf::isFinite(p));
        previous = p;
        const float r = agent.remainingDistance();
        if (r > lastRemaining + 1e-3f) ++increases;
        lastRemaining = r;
        // Ends the run on arrival; 20 s is only the upper limit.
        return r > 0;
    });
    EXPECT_EQ(increases, 0);
    // Exactly zero, not merely small: arrival sets a clean value, and the loops in these tests
    // wait for it.
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    EXPECT_LT(flatDistance(agent.transform().position(), kGoal), 0.1f);
    // Arriving does not drop the path; resetPath() or a failed destination does.
    EXPECT_TRUE(agent.hasPath());
}

struct StopCase {
    float stoppingDistance;
};

// Takes the walled floor and its bake from AgentTest and adds the distance as the test parameter.
class StoppingDistanceTest : public AgentTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppingDistanceTest, AgentStopsOnceRemainingDistanceFallsBelowIt) {
    const float stop = GetParam().stoppingDistance;
    // At x = 8 the straight line from z = -8 to 8 runs through the gap, so the remaining distance
    // is a plain 16 m with no bends to disturb the braking.
    NavMeshAgent& agent = addAgent({8, 0, -8});
    agent.stoppingDistance = stop;
    const Vector3 goal{8, 0, 8};
    ASSERT_TRUE(agent.setDestination(goal));
    // Stops in the first frame below the stopping distance, so whenBelow is taken while the agent
    // may still be moving.
    runFor(10, [&] { return agent.remainingDistance() >= stop; });
    EXPECT_LT(agent.remainingDistance(), stop);
    const float whenBelow = flatDistance(agent.transform().position(), goal);
    runFor(3);
    // Three more seconds let it brake. For a stopping distance of 2 m it must then stand more than
    // 0.8 m from the goal: braking may use up part of the distance but not coast on to the goal.
    const float settled = flatDistance(agent.transform().position(), goal);
    // It brakes to a stand short of the goal and stays there.
    EXPECT_GT(settled, stop * 0.4f);
    // It may roll closer while braking but must not drift back out.
    EXPECT_LE(settled, whenBelow);
    const Vector3 stood = agent.transform().position();
    runFor(1);
    EXPECT_LT(Vector3::distance(stood, agent.transform().position()), 1e-3f);
    EXPECT_LT(agent.velocity().magnitude(), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Distances, StoppingDistanceTest,
                         ::testing::Values(StopCase{0.5f}, StopCase{1.0f}, StopCase{1.5f}, StopCase{2.0f}));

TEST_F(AgentTest, UnreachableDestinationLeadsToTheNearestReachablePoint) {
    // A closed pen in the far corner: its inside is walkable but cannot be entered.
    addBox("PenN", {7, 1, 9.5f}, {6, 2, 0.4f});
    // The four boxes overlap at their corners and enclose x = 4.4 to 9.6 and z = 4.7 to 9.3, which
    // leaves no gap to enter by.
    addBox("PenS", {7, 1, 4.5f}, {6, 2, 0.4f});
    addBox("PenW", {4.2f, 1, 7}, {0.4f, 2, 5.4f});
    addBox("PenE", {9.8f, 1, 7}, {0.4f, 2, 5.4f});
    // SetUp baked before the pen existed, so the boxes count only after this second bake.
    ASSERT_TRUE(nav.bake());
    const Vector3 inside{7, 0, 7};
    NavMeshPath path;
    // False means the goal was not reached, yet the path is still filled in: a caller has to read
    // the status to tell a partial path from none.
    EXPECT_FALSE(nav.calculatePath({7, 0, -5}, inside, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Partial);
    ASSERT_FALSE(path.corners.empty());

    // The partial path ends just outside the pen's south wall.
    const Vector3 end = path.corners.back();
    // The pen's south face is at z = 4.3. The agent radius keeps the end of the path off it, and
    // the lower bound rules out a path that gives up early.
    EXPECT_LT(end.z, 4.3f);
    EXPECT_GT(end.z, 3.0f);
    EXPECT_NEAR(end.x, 7, 1.5f);

    NavMeshAgent& agent = addAgent({7, 0, -5});
    NavMeshPath fromAgent;
    EXPECT_FALSE(agent.calculatePath(inside, fromAgent));
    EXPECT_EQ(fromAgent.status, NavMeshPathStatus::Partial);
    // Unlike calculatePath, setDestination reports success for a partial path, because the agent
    // has somewhere to walk.
    ASSERT_TRUE(agent.setDestination(inside));
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Partial);
    EXPECT_NEAR(agent.remainingDistance(), path.length(), 0.3f);
    runFor(15, [&] { return agent.remainingDistance() > 0; });
    // Remaining distance is measured to the end of the partial path, so it reaches zero although
    // the requested point is still metres away.
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    EXPECT_LT(flatDistance(agent.transform().position(), end), 0.1f);
}

TEST_F(AgentTest, DestinationWithNoMeshNearbyFailsAndStops) {
    NavMeshAgent& agent = addAgent(kStart);
    ASSERT_TRUE(agent.setDestination(kGoal));
    runFor(0.5f);
    // Far beyond the 20 m floor. The failed call also discards the path the agent was following,
    // so it does not walk on to the old goal.
    EXPECT_FALSE(agent.setDestination({500, 0, 500}));
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Invalid);
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    // The requested point is kept as given even though it was refused.
    EXPECT_EQ(agent.destination(), (Vector3{500, 0, 500}));
    NavMeshPath path;
    EXPECT_FALSE(agent.calculatePath({500, 0, 500}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Invalid);

    // NaN enters by each route a caller has: destination, velocity, warp and speed. One NaN that
    // reached the position would spread through all later steps, so both position and velocity
    // must still be finite after two seconds.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(agent.setDestination({nan, 0, 0}));
    agent.setVelocity({nan, 0, 0});
    EXPECT_FALSE(agent.warp({0, nan, 0}));
    agent.speed = nan;
    runFor(2);
    EXPECT_TRUE(mathf::isFinite(agent.transform().position()));
    EXPECT_TRUE(mathf::isFinite(agent.velocity()));
}

TEST_F(AgentTest, VelocitySetByCodeMovesTheAgent) {
    NavMeshAgent& agent = addAgent({0, 0, -5});
    const Vector3 v{1.5f, 0, 0};
    const int frames = 30;
    for (int i = 0; i < frames; ++i) {
        // Set again in each frame, as steering code would do it. With no destination the agent has
        // no motion of its own to mix in.
        agent.setVelocity(v);
        world.tick(kDt);
    }
    // 1.5 m/s for 30 frames of 1/30 s is 1.5 m along x.
    EXPECT_NEAR(agent.transform().position().x, v.x * kDt * frames, 0.02f);
    EXPECT_NEAR(agent.transform().position().z, -5, 0.02f);
    EXPECT_NEAR(agent.velocity().x, v.x, 1e-4f);
}

TEST_F(AgentTest, ZeroVelocityHoldsTheAgentAndKeepsItsPath) {
    NavMeshAgent& agent = addAgent(kStart);
    ASSERT_TRUE(agent.setDestination(kGoal));
    runFor(0.5f);
    const Vector3 held = agent.transform().position();
    const float remaining = agent.remainingDistance();
    for (int i = 0; i < 30; ++i) {
        // Zero is a real command here, not "no velocity given": it overrides path following for
        // the frame.
        agent.setVelocity(Vector3::zero());
        world.tick(kDt);
    }
    EXPECT_LT(Vector3::distance(held, agent.transform().position()), 1e-3f);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_NEAR(agent.remainingDistance(), remaining, 1e-2f);
    // Without further calls the agent takes up its path again by itself and must gain more than 1
    // m within a second.
    runFor(1);
    EXPECT_LT(agent.remainingDistance(), remaining - 1.0f);
}

TEST_F(AgentTest, VelocityBlockedByAWallStaysOnTheMesh) {
    NavMeshAgent& agent = addAgent({-4, 0, -2});
    for (int i = 0; i < 90; ++i) {
        // Unblocked, 90 frames at 3 m/s would cover 9 m and end at z = 7. The wall's south face is
        // at z = -0.25, and x = -4 is well away from its open end.
        agent.setVelocity({0, 0, 3});
        world.tick(kDt);
    }
    EXPECT_LT(agent.transform().position().z, -0.25f);
}

TEST_F(AgentTest, WritingThePositionMovesTheAgentAndKeepsItsDestination) {
    NavMeshAgent& agent = addAgent(kStart);
    ASSERT_TRUE(agent.setDestination(kGoal));
    runFor(0.5f);
    // A short move slides it, a long one teleports it; both keep the destination.
    for (const Vector3 target : {Vector3{-4.5f, 0, -4.5f}, Vector3{8, 0, 2}}) {
        agent.transform().setPosition(target);
        world.tick(kDt);
        // The tolerance leaves room for the step the agent takes towards its goal in the same
        // frame.
        EXPECT_LT(flatDistance(agent.nextPosition(), target), 0.2f) << target.x;
        EXPECT_TRUE(agent.hasPath());
        EXPECT_EQ(agent.destination(), kGoal);
    }
    // From (8, 0, 2), north of the wall, the goal is reachable without going round.
    EXPECT_LT(agent.remainingDistance(), 15.0f);
}

TEST_F(AgentTest, PinningThePositionEveryFrameKeepsTheAgentThere) {
    NavMeshAgent& agent = addAgent(kStart);
    ASSERT_TRUE(agent.setDestination(kGoal));
    runFor(0.5f);
    const Vector3 pin = agent.transform().position();
    // Position and velocity are both written in each frame; neither the path nor the agent's own
    // simulated position may pull it away from the pin.
    for (int i = 0; i < 30; ++i) {
        agent.transform().setPosition(pin);
        agent.setVelocity(Vector3::zero());
        world.tick(kDt);
    }
    EXPECT_LT(Vector3::distance(agent.transform().position(), pin), 1e-3f);
}

TEST_F(AgentTest, WarpMovesToTheNearestMeshPoint) {
    NavMeshAgent& agent = addAgent(kStart);
    // The point is 1 m above the floor; the agent lands on the mesh below it, within the height
    // tolerance of the bake.
    ASSERT_TRUE(agent.warp({3, 1.0f, 3}));
    EXPECT_LT(flatDistance(agent.transform().position(), {3, 0, 3}), 1e-3f);
    EXPECT_NEAR(agent.transform().position().y, 0, 0.15f);
    // No mesh is near this point, so the warp fails and must leave the agent where it was.
    EXPECT_FALSE(agent.warp({300, 0, 300}));
    EXPECT_LT(flatDistance(agent.transform().position(), {3, 0, 3}), 1e-3f);
}

TEST_F(AgentTest, TurnsTowardsItsMotionAtTheAngularSpeed) {
    NavMeshAgent& agent = addAgent({-8, 0, -5});
    // High acceleration gives the agent its walking direction almost at once, so the test measures
    // turning and not speeding up.
    agent.acceleration = 100;
    agent.angularSpeed = 90;
    agent.transform().setRotation(Quaternion::euler(0, 180, 0));  // facing -z
    ASSERT_TRUE(agent.setDestination({8, 0, -5}));                 // walks towards +x
    runFor(0.5f);
    const float yaw = agent.transform().eulerAngles().y;
    // From 180 towards 90 at 90 deg/s: about half way after half a second.
    EXPECT_NEAR(mathf::deltaAngle(yaw, 135), 0, 10);
    // The full quarter turn takes one second at 90 deg/s; about one and a half have passed by now,
    // so it must have finished without overshooting.
    runFor(1.0f);
    EXPECT_NEAR(mathf::deltaAngle(agent.transform().eulerAngles().y, 90), 0, 2);
}

TEST_F(AgentTest, AutomaticRotationOffLeavesTheRotation) {
    NavMeshAgent& agent = addAgent({-8, 0, -5});
    agent.updateRotation = false;
    const Quaternion facing = Quaternion::euler(0, 180, 0);
    agent.transform().setRotation(facing);
    ASSERT_TRUE(agent.setDestination({8, 0, -5}));
    runFor(1);
    // Shows that the agent did walk, over 2 m in a second; otherwise an unchanged rotation would
    // prove nothing.
    EXPECT_GT(agent.transform().position().x, -6);
    EXPECT_LT(Quaternion::angle(agent.transform().rotation(), facing), 1e-3f);
}

TEST_F(AgentTest, PositionUpdateOffSimulatesWithoutMovingTheObject) {
    NavMeshAgent& agent = addAgent({-8, 0, -5});
    // The simulation goes on in nextPosition() while the object stays put, for callers that move
    // the object themselves.
    agent.updatePosition = false;
    const Vector3 start = agent.transform().position();
    ASSERT_TRUE(agent.setDestination({8, 0, -5}));
    runFor(1);
    EXPECT_EQ(agent.transform().position(), start);
    EXPECT_GT(agent.nextPosition().x, start.x + 1);
}

TEST_F(AgentTest, StoppedAgentBrakesAndKeepsItsPath) {
    NavMeshAgent& agent = addAgent({-8, 0, -5});
    ASSERT_TRUE(agent.setDestination({8, 0, -5}));
    runFor(1);
    agent.isStopped = true;
    // One second to brake; the half second after it must show no movement at all.
    runFor(1);
    const Vector3 stood = agent.transform().position();
    runFor(0.5f);
    EXPECT_LT(Vector3::distance(stood, agent.transform().position()), 1e-3f);
    EXPECT_TRUE(agent.hasPath());
    // No new setDestination: clearing the flag is enough to walk on along the kept path.
    agent.isStopped = false;
    runFor(0.5f);
    EXPECT_GT(agent.transform().position().x, stood.x + 0.5f);
}

TEST_F(AgentTest, BakingAgainKeepsAgentsAndTheirDestinations) {
    NavMeshAgent& agent = addAgent(kStart);
    ASSERT_TRUE(agent.setDestination(kGoal));
    runFor(1);
    const Vector3 at = agent.transform().position();
    const float remaining = agent.remainingDistance();
    ASSERT_TRUE(nav.bake());
    // No frame runs between the bake and these checks, so bake() itself has to put the agent back
    // on the new mesh and restore its path.
    EXPECT_TRUE(agent.isOnNavMesh());
    EXPECT_LT(flatDistance(agent.nextPosition(), at), 1e-3f);
    EXPECT_TRUE(agent.hasPath());
    EXPECT_NEAR(agent.remainingDistance(), remaining, 0.3f);
}

TEST_F(AgentTest, ResetPathClearsTheDestination) {
    NavMeshAgent& agent = addAgent(kStart);
    ASSERT_TRUE(agent.setDestination(kGoal));
    agent.resetPath();
    EXPECT_FALSE(agent.hasPath());
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    // With no path left, the destination reads as the agent's own position rather than the old
    // goal.
    EXPECT_EQ(agent.destination(), agent.transform().position());
}

TEST_F(AgentTest, ChasingAMovingTargetFollowsIt) {
    NavMeshAgent& agent = addAgent({-8, 0, -8});
    // Starts 5 m ahead of the agent and covers 180 * 0.05 = 9 m in six seconds, ending at (1, 0,
    // -3), south of the wall throughout.
    Vector3 target{-8, 0, -3};
    for (int i = 0; i < 180; ++i) {
        target.x += 0.05f;  // 1.5 m/s along x, set as the destination every frame
        // A new destination in each frame must not reset the agent's speed or leave it without a
        // path, or it would never catch up.
        ASSERT_TRUE(agent.setDestination(target));
        EXPECT_NEAR(flatDistance(agent.destination(), target), 0, 1e-4);
        world.tick(kDt);
    }
    EXPECT_LT(flatDistance(agent.transform().position(), target), 1.0f);
    // On open floor the path is a straight line, so its length must match the distance to the
    // newest target and not an older one.
    EXPECT_NEAR(agent.remainingDistance(), flatDistance(agent.transform().position(), target), 0.1f);
}

TEST_F(AgentTest, DisablingOrDestroyingTakesTheAgentOffTheMesh) {
    NavMeshAgent& a = addAgent({-8, 0, -5}, "A");
    NavMeshAgent& b = addAgent({-6, 0, -5}, "B");
    EXPECT_EQ(nav.agentCount(), 2);
    a.setEnabled(false);
    // Disabling takes effect at once, whereas the destroyed agent is counted only after a tick.
    EXPECT_EQ(nav.agentCount(), 1);
    EXPECT_FALSE(a.isOnNavMesh());
    // A disabled agent is off the mesh and refuses destinations, even reachable ones.
    EXPECT_FALSE(a.setDestination(kGoal));
    world.destroy(b.gameObject());
    world.tick(kDt);
    EXPECT_EQ(nav.agentCount(), 0);

    // Enabled again after being placed elsewhere, it starts from there.
    a.transform().setPosition({5, 0, 5});
    a.setEnabled(true);
    // Enabling puts it back without a tick, at the transform's current position rather than at the
    // place it was disabled.
    EXPECT_EQ(nav.agentCount(), 1);
    EXPECT_LT(flatDistance(a.nextPosition(), {5, 0, 5}), 1e-3f);
    EXPECT_TRUE(a.setDestination({5, 0, 8}));
}

TEST_F(AgentTest, ACloneGetsAnAgentOfItsOwn) {
    NavMeshAgent& original = addAgent({-8, 0, -5});
    original.speed = 2.0f;
    // The clone copies the settings but needs its own entry in the navigation world. If the two
    // shared one, the clone's destination would show up on the original.
    NavMeshAgent& clone = world.instantiate(original, InstantiateOptions{Vector3{-8, 0, -7}});
    EXPECT_EQ(nav.agentCount(), 2);
    EXPECT_EQ(clone.speed, 2.0f);
    ASSERT_TRUE(clone.setDestination({-8, 0, -9}));
    EXPECT_FALSE(original.hasPath());
    EXPECT_LT(flatDistance(clone.nextPosition(), {-8, 0, -7}), 1e-3f);
}

// Fifty agents cross an open hall round a pillar to a formation mirrored along x, so the front rank
// has the farthest to go and every agent meets the others on the way.
class CrowdTest : public NavFixture {
protected:
    // The hall is 40 m by 24 m with a 3 m square pillar in the middle, so the central rows cannot
    // walk straight across.
    void SetUp() override {
        addBox("Floor", {0, -0.1f, 0}, {40, 0.2f, 24});
        addBox("Pillar", {0, 1, 0}, {3, 2, 3});
        addSettings();
        ASSERT_TRUE(nav.bake());
    }
};

TEST_F(CrowdTest, FiftyAgentsReachTheirGoalsWithoutOverlapping) {
    std::vector<NavMeshAgent*> agents;
    std::vector<Vector3> goals;
    for (int i = 0; i < 50; ++i) {
        // Five columns of ten agents, 2 m apart. Agent 0 goes from (-16, -9) to (16, -9), 32 m;
        // agent 49 goes from (-8, 9) to (8, 9), 16 m.
        const float column = static_cast<float>(i / 10) * 2.0f;
        const float row = -9.0f + static_cast<float>(i % 10) * 2.0f;
        agents.push_back(&addAgent({-16.0f + column, 0, row}, "Agent" + std::to_string(i)));
        goals.push_back({16.0f - column, 0, row});
        ASSERT_TRUE(agents.back()->setDestination(goals.back()));
    }
    // Smallest distance between two agents in any frame so far, taken over all 1225 pairs; it
    // starts far above any real distance.
    float closest = 1e9f;
    runFor(30, [&] {
        int arrived = 0;
        for (std::size_t i = 0; i < agents.size(); ++i) {
            const Vector3 p = agents[i]->transform().position();
            // Counted afresh in each frame, so an agent pushed off its goal after arriving no
            // longer counts.
            arrived += agents[i]->remainingDistance() == 0 ? 1 : 0;
            for (std::size_t j = i + 1; j < agents.size(); ++j) {
                closest = std::min(closest, flatDistance(p, agents[j]->transform().position()));
            }
        }
        return arrived < 50;
    });
    for (std::size_t i = 0; i < agents.size(); ++i) {
        // The run also ends when time is up, so this check is what proves arrival; the message
        // names the agent that fell short.
        EXPECT_LT(flatDistance(agents[i]->transform().position(), goals[i]), 0.1f) << agents[i]->gameObject().name();
    }
    // Two agents touch at 0.8 m. The 5% allowance accepts a slight squeeze, down to 0.76 m.
    EXPECT_GT(closest, 2 * kAgentRadius * 0.95f);
}

}  // namespace
}  // namespace engine::navtest
