/*
 * Exercises three drawn effects through their components: lines with fixed points, trails that
 * record where their object has been, and decals laid on a surface. Lines and decals are asked
 * directly for points and bounds, with no drawing. Trails depend on time, so their tests move the
 * object and then tick the world, which records a point at the end of the frame.
 */
#include <gtest/gtest.h>

#include "engine/render/line_renderer.h"
#include "engine/render/register.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

class LineTest : public ::testing::Test {
protected:
    void SetUp() override { registerRenderTypes(); }
    World world;
};

TEST_F(LineTest, TwoPointBeamReadsBackItsPointsWidthsAndColours) {
    auto* line = world.createObject("Beam").addComponent<LineRenderer>();
    line->setPositionCount(2);
    line->setPosition(0, {0, 1, 0});
    line->setPosition(1, {0, 1, 10});
    line->startWidth = 0.2f;
    line->endWidth = 0.1f;
    line->startColor = Color{2, 0, 0, 0.5f};

    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->getPosition(0), (Vector3{0, 1, 0}));
    EXPECT_EQ(line->getPosition(1), (Vector3{0, 1, 10}));
    EXPECT_EQ(line->startColor.r, 2) << "colours above 1 are kept for bright beams";
    // With two points, the valid indices are 0 and 1; writing past the end does not grow the line.
    EXPECT_THROW(line->setPosition(2, {}), std::out_of_range);
    EXPECT_THROW(line->getPosition(-1), std::out_of_range);

    const Bounds b = line->bounds();
    // The bounds grow by half the larger width on every side: 10 + 2 * 0.1 = 10.2 along the beam,
    // and 0.2 across it.
    EXPECT_NEAR(b.size().z, 10.2f, 1e-5f);
    EXPECT_NEAR(b.size().x, 0.2f, 1e-5f);
}

TEST_F(LineTest, LocalSpacePointsFollowTheObject) {
    GameObject& g = world.createObject("Local");
    g.transform().setPosition({5, 0, 0});
    // A yaw of 90 degrees turns local +Z to world +X, so (0, 0, 2) becomes (2, 0, 0), and the
    // object's position makes it (7, 0, 0).
    g.transform().setEulerAngles({0, 90, 0});
    auto* line = g.addComponent<LineRenderer>();
    line->positions = {{0, 0, 0}, {0, 0, 2}};
    line->useWorldSpace = false;

    // From here on this name hides the fixture's world.
    const std::vector<Vector3> world = line->worldPositions();
    ASSERT_EQ(world.size(), 2u);
    EXPECT_TRUE(Vector3::approximately(world[0], {5, 0, 0}));
    EXPECT_TRUE(Vector3::approximately(world[1], {7, 0, 0}));

    line->useWorldSpace = true;
    EXPECT_EQ(line->worldPositions()[1], (Vector3{0, 0, 2}));
}

TEST_F(LineTest, TrailRecordsRecentPositionsAndClears) {
    GameObject& g = world.createObject("Bullet");
    auto* trail = g.addComponent<TrailRenderer>();
    trail->time = 0.25f;
    trail->minVertexDistance = 0.5f;

    for (int i = 0; i < 4; ++i) {
        g.transform().setPosition({float(i), 0, 0});
        world.tick(0.1f);
    }
    // Recorded at the end of each frame: x = 0, 1, 2, 3 at t = 0.1 ... 0.4; the first is too old.
    ASSERT_EQ(trail->points().size(), 3u);
    EXPECT_EQ(trail->points().front().position, (Vector3{1, 0, 0}));
    EXPECT_EQ(trail->points().back().position, (Vector3{3, 0, 0}));

    // Only 0.2 from the last recorded point, under the 0.5 needed.
    g.transform().setPosition({3.2f, 0, 0});
    world.tick(0.1f);
    EXPECT_EQ(trail->points().back().position, (Vector3{3, 0, 0})) << "moved less than minVertexDistance";

    trail->clear();
    EXPECT_TRUE(trail->points().empty());
    world.tick(0.1f);
    // An empty trail has no last point to measure from, so it records at once, even though the
    // object has not moved.
    EXPECT_EQ(trail->points().size(), 1u);
}

TEST_F(LineTest, DisabledOrClonedTrailStartsOver) {
    GameObject& g = world.createObject("Rocket");
    auto* trail = g.addComponent<TrailRenderer>();
    world.tick(0.1f);
    ASSERT_EQ(trail->points().size(), 1u);

    TrailRenderer& copy = world.instantiate(*trail);
    EXPECT_TRUE(copy.points().empty());

    trail->setEnabled(false);
    g.transform().setPosition({0, 0, 5});
    world.tick(0.1f);
    EXPECT_EQ(trail->points().size(), 1u) << "a disabled trail records nothing";
    // Switching a trail off also takes it out of the render world's list, where the clone remains.
    EXPECT_EQ(world.service<RenderWorld>().trails().items(), (std::vector<TrailRenderer*>{&copy}));
}

TEST_F(LineTest, DecalCornersLieOnTheSurfaceItFaces) {
    GameObject& g = world.createObject("Scorch");
    g.transform().setPosition({2, 0.01f, 3});
    // The decal's forward points away from the surface, here straight up.
    g.transform().setRotation(Quaternion::lookRotation(Vector3::up(), Vector3::forward()));
    auto* decal = g.addComponent<Decal>();
    decal->size = {2, 1};

    for (const Vector3& c : decal->corners()) EXPECT_NEAR(c.y, 0.01f, 1e-5f);
    const auto corners = decal->corners();
    // Corners run round the edge: 0 to 1 spans size.x and 1 to 2 spans size.y.
    EXPECT_NEAR(Vector3::distance(corners[0], corners[1]), 2, 1e-5f);
    EXPECT_NEAR(Vector3::distance(corners[1], corners[2]), 1, 1e-5f);
    const Bounds b = decal->bounds();
    // Depth goes against forward, so the box extends down from the decal and not above it.
    EXPECT_NEAR(b.min().y, 0.01f - decal->depth, 1e-5f) << "it reaches into the surface below";
    EXPECT_NEAR(b.max().y, 0.01f, 1e-5f);
}

}  // namespace
}  // namespace engine
