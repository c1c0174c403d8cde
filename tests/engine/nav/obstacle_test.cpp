/*
 * Checks how obstacles cut holes in a baked mesh and how paths and agents react. A door sits in
 * the only gap of the walled floor, so whether a full route from south to north exists tells
 * whether it is carved. The tests change the obstacle, tick the world so that the change reaches
 * the mesh, and then query.
 */
#include "nav_fixture.h"

namespace engine::navtest {
namespace {

// The walled floor with a door filling the gap at the wall's end.
class ObstacleTest : public NavFixture {
protected:
    void SetUp() override {
        addWalledFloor();
        addSettings();
        ASSERT_TRUE(nav.bake());
        GameObject& door = world.createObject("Door");
        door.transform().setPosition({8, 1, 0});
        obstacle = door.addComponent<NavMeshObstacle>();
        // Spans x = 5.9 to 10.1, slightly more than the gap from 6 to 10, so no sliver stays open
        // at either end. Carving is left for each test to turn on.
        obstacle->size = {4.2f, 2, 0.5f};
    }

    bool routeOpen() {
        NavMeshPath path;
        // A partial path counts as closed, since calculatePath returns true only when the goal
        // itself is reached.
        return nav.calculatePath(kSouth, kNorth, path);
    }

    static constexpr Vector3 kSouth{-5, 0, -5};
    static constexpr Vector3 kNorth{-5, 0, 5};
    NavMeshObstacle* obstacle = nullptr;
};

TEST_F(ObstacleTest, CarvingClosesTheRouteAndTurningItOffOpensIt) {
    world.tick(kDt);
    EXPECT_TRUE(routeOpen()) << "a non-carving obstacle leaves the mesh alone";
    obstacle->carving = true;
    world.tick(kDt);
    EXPECT_FALSE(routeOpen());
    NavMeshPath path;
    nav.calculatePath(kSouth, kNorth, path);
    EXPECT_EQ(path.status, NavMeshPathStatus::Partial);
    // The obstacle stays in place; without carving, the cut area must become walkable again.
    obstacle->carving = false;
    world.tick(kDt);
    EXPECT_TRUE(routeOpen());
}

TEST_F(ObstacleTest, DisablingOrDestroyingTheObstacleRemovesItsCarving) {
    obstacle->carving = true;
    world.tick(kDt);
    ASSERT_FALSE(routeOpen());
    // Disabling and enabling both keep the carving flag, so the hole goes and comes back without
    // setting it again.
    obstacle->setEnabled(false);
    world.tick(kDt);
    EXPECT_TRUE(routeOpen());
    obstacle->setEnabled(true);
    world.tick(kDt);
    EXPECT_FALSE(routeOpen());
    world.destroy(obstacle->gameObject());
    // Destruction is given two frames here, where disabling is given one.
    world.tick(kDt);
    world.tick(kDt);
    EXPECT_TRUE(routeOpen());
}

TEST_F(ObstacleTest, AgentReplansWhenTheDoorLocksAndReachesTheGoalOnceItOpens) {
    NavMeshAgent& agent = addAgent(kSouth);
    ASSERT_TRUE(agent.setDestination(kNorth));
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Complete);
    runFor(1);
    obstacle->carving = true;
    world.tick(kDt);
    // Nobody called setDestination again: the agent notices the changed mesh and replans within
    // the same frame.
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Partial);
    EXPECT_FALSE(agent.pathPending());
    // It walks to the reachable point nearest to the goal and waits there, south of the door.
    runFor(12, [&] {
        // Checked in each frame, so slipping through the closed door on the way is caught too.
        EXPECT_LT(agent.transform().position().z, 0.0f);
        return agent.remainingDistance() > 0;
    });
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    EXPECT_LT(agent.transform().position().z, 0.0f);

    // The agent kept its original goal while waiting, so opening the door is enough to send it on.
    obstacle->carving = false;
    world.tick(kDt);
    EXPECT_EQ(agent.pathStatus(), NavMeshPathStatus::Complete);
    // It had arrived with zero left; the new distance shows a fresh path round the wall rather
    // than the old partial one.
    EXPECT_GT(agent.remainingDistance(), 5.0f);
    runFor(15, [&] { return agent.remainingDistance() > 0; });
    EXPECT_LT(Vector3::distance(agent.transform().position(), kNorth), 0.2f);
}

TEST_F(ObstacleTest, CarvingSurvivesBakingAgain) {
    obstacle->carving = true;
    world.tick(kDt);
    ASSERT_FALSE(routeOpen());
    // The bake rebuilds the mesh from static geometry alone. The obstacle has not changed, so the
    // next tick must carve it again merely because the mesh is new.
    ASSERT_TRUE(nav.bake());
    EXPECT_TRUE(routeOpen()) << "a fresh bake starts uncarved";
    world.tick(kDt);
    EXPECT_FALSE(routeOpen());
}

TEST_F(ObstacleTest, CylinderCarvesTheGapToo) {
    obstacle->shape = NavMeshObstacleShape::Cylinder;
    // A diameter of 4 m at x = 8 covers the gap exactly, from 6 to 10.
    obstacle->radius = 2.0f;
    obstacle->height = 2.0f;
    obstacle->carving = true;
    world.tick(kDt);
    EXPECT_FALSE(routeOpen());
    obstacle->radius = 0.5f;  // too thin to close the 4 m gap
    world.tick(kDt);
    EXPECT_TRUE(routeOpen());
}

TEST_F(ObstacleTest, MovingACarvingObstacleMovesTheCut) {
    obstacle->carving = true;
    world.tick(kDt);
    ASSERT_FALSE(routeOpen());
    // Out on the northern floor, clear of both route ends. The old hole must close and a new one
    // open in the same frame.
    obstacle->transform().setPosition({0, 1, 5});
    world.tick(kDt);
    EXPECT_TRUE(routeOpen());
    NavMeshHit hit;
    EXPECT_FALSE(nav.samplePosition({0, 0, 5}, 0.3f, hit));
    // The box ends at z = 5.25, so this point, over 2 m away, must be untouched.
    EXPECT_TRUE(nav.samplePosition({0, 0, 7.5f}, 0.3f, hit));
}

TEST_F(ObstacleTest, BoxTurnsWithTheObjectsYaw) {
    obstacle->size = {6, 2, 0.4f};
    obstacle->transform().setPosition({0, 1, 5});
    obstacle->transform().setEulerAngles({0, 45, 0});
    obstacle->carving = true;
    world.tick(kDt);
    NavMeshHit hit;
    // Yaw 45 turns the box's long x axis towards (1, 0, -1): points along that line are cut, points
    // along the other diagonal are not.
    const float d = 2.0f / std::sqrt(2.0f);
    EXPECT_FALSE(nav.samplePosition({d, 0, 5 - d}, 0.3f, hit));
    EXPECT_FALSE(nav.samplePosition({-d, 0, 5 + d}, 0.3f, hit));
    EXPECT_TRUE(nav.samplePosition({d, 0, 5 + d}, 0.3f, hit));
    EXPECT_TRUE(nav.samplePosition({-d, 0, 5 - d}, 0.3f, hit));
}

TEST_F(ObstacleTest, ObstacleOutsideTheMeshOrDegenerateIsHarmless) {
    // Nothing to cut at this place: the tick must cope, and the real gap stays open.
    obstacle->transform().setPosition({500, 0, 500});
    obstacle->carving = true;
    world.tick(kDt);
    EXPECT_TRUE(routeOpen());
    obstacle->transform().setPosition({8, 1, 0});
    // Back in the gap but with no area, so it closes nothing even with carving on.
    obstacle->size = {0, 2, 0};
    world.tick(kDt);
    EXPECT_TRUE(routeOpen());
}

}  // namespace
}  // namespace engine::navtest
