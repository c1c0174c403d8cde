/*
 * Bakes small scenes of boxes and probes the mesh with position samples, statistics and log
 * messages. A test adds its geometry and settings first and bakes afterwards, because the bake
 * reads the scene as it stands at that moment. The first half covers what ends up in the mesh and
 * how it can be dumped. The second half feeds it empty, broken or oversized input and expects
 * either a logged refusal or a mesh built from what is usable.
 */
#include <fstream>
#include <sstream>

#include "nav_fixture.h"

namespace engine::navtest {
namespace {

class BakeTest : public NavFixture {};

TEST_F(BakeTest, BakesTheStaticGeometryAndLogsTheTime) {
    addWalledFloor();
    addSettings();
    ASSERT_TRUE(nav.bake());
    EXPECT_TRUE(nav.isBaked());
    EXPECT_GT(nav.stats().tiles, 1);
    EXPECT_GT(nav.stats().polygons, 1);
    EXPECT_TRUE(world.log().contains("Navigation mesh baked in"));
    // Builds the text from the statistics, so the log and stats() must agree without fixing
    // numbers that change with the bake settings.
    std::ostringstream expected;
    expected << "(" << nav.stats().tiles << " tiles, " << nav.stats().polygons << " polygons)";
    EXPECT_TRUE(world.log().contains(expected.str()));
}

TEST_F(BakeTest, SamplesTheFloorButNotTheWallOrOutside) {
    addWalledFloor();
    addSettings();
    ASSERT_TRUE(nav.bake());
    NavMeshHit hit;
    // The point floats 0.5 m above the floor, so the hit lies straight below it and the distance
    // is about that height. The 0.15 m tolerance covers the rounding of heights to 0.1 m cells.
    ASSERT_TRUE(nav.samplePosition({3, 0.5f, 4}, 1.0f, hit));
    EXPECT_NEAR(hit.position.x, 3, 1e-3);
    EXPECT_NEAR(hit.position.z, 4, 1e-3);
    EXPECT_NEAR(hit.position.y, 0, 0.15);
    EXPECT_NEAR(hit.distance, 0.5f, 0.15);

    // Inside the wall the nearest walkable point is beside it, at least the agent radius away.
    ASSERT_TRUE(nav.samplePosition({-4, 0, 0}, 2.0f, hit));
    // Half the wall's thickness plus the radius is 0.65 m; less the 0.2 m tolerance, the hit must
    // be at least 0.45 m from the wall's centre line. fabs allows either side.
    EXPECT_GE(std::fabs(hit.position.z), 0.25f + kAgentRadius - 0.2f);

    EXPECT_FALSE(nav.samplePosition({0, 0, 40}, 2.0f, hit));
    // The hit object is reused from the successful query above, so the failing one must clear the
    // flag and not leave the old result standing.
    EXPECT_FALSE(hit.hit);
    // Over the floor but 30 m up: the range limits height as well as ground distance.
    EXPECT_FALSE(nav.samplePosition({0, 30, 0}, 2.0f, hit));
}

TEST_F(BakeTest, WindingOfTheGeometryDoesNotMatter) {
    GameObject& floor = addBox("Floor", {0, -0.1f, 0}, {8, 0.2f, 8});
    // With the order reversed, the floor's top face points down. Set before the bake, since the
    // triangles are read then.
    floor.getComponent<TestBox>()->flipWinding = true;
    addSettings();
    ASSERT_TRUE(nav.bake());
    NavMeshHit hit;
    EXPECT_TRUE(nav.samplePosition({1, 0, 1}, 0.5f, hit));
}

TEST_F(BakeTest, OnlyStaticActiveGeometryIsBaked) {
    addBox("Floor", {0, -0.1f, 0}, {8, 0.2f, 8});
    // The boxes stand 20 m apart and are 8 m wide, so a sample within 0.5 m of one centre cannot
    // hit a neighbour by mistake.
    addBox("Moving", {20, -0.1f, 0}, {8, 0.2f, 8}).setStatic(false);
    addBox("Hidden", {0, -0.1f, 20}, {8, 0.2f, 8}).setActive(false);
    addBox("Disabled", {-20, -0.1f, 0}, {8, 0.2f, 8}).getComponent<TestBox>()->setEnabled(false);
    addSettings();
    ASSERT_TRUE(nav.bake());
    NavMeshHit hit;
    EXPECT_TRUE(nav.samplePosition({0, 0, 0}, 0.5f, hit));
    EXPECT_FALSE(nav.samplePosition({20, 0, 0}, 0.5f, hit));
    EXPECT_FALSE(nav.samplePosition({0, 0, 20}, 0.5f, hit));
    EXPECT_FALSE(nav.samplePosition({-20, 0, 0}, 0.5f, hit));
}

TEST_F(BakeTest, BakesOnTheFirstFrameWhenNoSceneLoaded) {
    addWalledFloor();
    EXPECT_FALSE(nav.isBaked());
    // Neither settings nor a call to bake(): the first tick bakes on its own, with no
    // NavMeshSettings in the world.
    world.tick(kDt);
    EXPECT_TRUE(nav.isBaked());
}

TEST_F(BakeTest, DumpsThePolygonsAsObj) {
    addWalledFloor();
    addSettings();
    ASSERT_TRUE(nav.bake());
    // The process id keeps test processes running at the same time from writing the same file.
    const auto file = std::filesystem::temp_directory_path() / ("outpost_nav_dump_" + std::to_string(::getpid()) + ".obj");
    ASSERT_TRUE(nav.dumpObj(file));
    std::ifstream in(file);
    int vertices = 0;
    int faces = 0;
    int maxIndex = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") ++vertices;
        if (kind == "f") {
            ++faces;
            // OBJ indices start at 1, so the largest one may equal the vertex count but not exceed
            // it.
            for (int i; words >> i;) maxIndex = std::max(maxIndex, i);
        }
    }
    std::filesystem::remove(file);
    EXPECT_EQ(faces, nav.stats().polygons);
    EXPECT_GT(vertices, 0);
    EXPECT_LE(maxIndex, vertices);
    // The folder does not exist, so the file cannot be opened and the dump must report that.
    EXPECT_FALSE(nav.dumpObj("/nonexistent-folder/nav.obj"));
}

// ---- bad input ----

TEST_F(BakeTest, NothingToBakeFailsVisiblyAndQueriesStaySafe) {
    EXPECT_FALSE(nav.bake());
    EXPECT_TRUE(world.log().contains("Navigation mesh not baked"));
    NavMeshHit hit;
    EXPECT_FALSE(nav.samplePosition({0, 0, 0}, 10, hit));
    NavMeshPath path;
    EXPECT_FALSE(nav.calculatePath({0, 0, 0}, {1, 0, 1}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Invalid);
    // An agent can still be created without a mesh; it stays off it, refuses destinations and does
    // not move when the world runs.
    NavMeshAgent& agent = addAgent({0, 0, 0});
    EXPECT_FALSE(agent.isOnNavMesh());
    EXPECT_FALSE(agent.setDestination({1, 0, 1}));
    EXPECT_EQ(agent.remainingDistance(), 0);
    world.run(3, kDt);
    EXPECT_EQ(agent.transform().position(), Vector3::zero());
}

struct BrokenGeometry : Component, GeometrySource {
    void appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        // Vertices 0 to 3 form a good 8 m square and vertex 4 holds a NaN. Of the triangles, the
        // first two make up the square; the other three use the NaN vertex, the missing index 7
        // and the index -1. The last index, 2, belongs to no full triangle.
        vertices = {{-4, 0, -4}, {-4, 0, 4}, {4, 0, 4}, {4, 0, -4}, {nan, 0, 0}};
        indices = {0, 1, 2, 0, 2, 3, 0, 1, 4, 0, 7, 1, -1, 0, 1, 2};
    }
};

TEST_F(BakeTest, BadTrianglesAreSkippedWithAWarning) {
    GameObject& g = world.createObject("Broken");
    g.setStatic(true);
    g.addComponent<BrokenGeometry>();
    addSettings();
    ASSERT_TRUE(nav.bake());
    // Three bad triangles: the single leftover index is not counted. The two good ones must still
    // give a walkable floor.
    EXPECT_TRUE(world.log().contains("Navigation bake skipped 3 bad triangles of 'Broken'"));
    NavMeshHit hit;
    EXPECT_TRUE(nav.samplePosition({0, 0, 0}, 0.5f, hit));
}

TEST_F(BakeTest, UnusableSettingsFallBackToDefaults) {
    addBox("Floor", {0, -0.1f, 0}, {8, 0.2f, 8});
    NavMeshSettings& s = addSettings();
    // Three kinds of bad value: negative, NaN and far above the limit. NaN needs care because
    // ordinary range comparisons with it are false.
    s.cellSize = -1;
    s.agentSlope = std::numeric_limits<float>::quiet_NaN();
    s.tileSize = 100000;
    ASSERT_TRUE(nav.bake());
    EXPECT_TRUE(world.log().contains("NavMeshSettings: cellSize must be a positive number"));
    EXPECT_TRUE(world.log().contains("NavMeshSettings: agentSlope must lie in [0, 89]"));
    EXPECT_TRUE(world.log().contains("NavMeshSettings: tileSize must lie in [8,"));
}

TEST_F(BakeTest, AHugeLevelForItsCellSizeIsRefused) {
    addBox("Floor", {0, -0.1f, 0}, {8, 0.2f, 8});
    // The tiny box stretches the level to about 90 km a side, some 360,000 cells of 0.25 m,
    // although there is hardly any geometry in it.
    addBox("FarAway", {90000, -0.1f, 90000}, {1, 0.2f, 1});
    addSettings();
    EXPECT_FALSE(nav.bake());
    EXPECT_TRUE(world.log().contains("too large for the cell and tile size"));
}

}  // namespace
}  // namespace engine::navtest
