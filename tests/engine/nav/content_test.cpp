/*
 * Loads a level from JSON text and checks that the navigation components in it arrive with their
 * values and take effect. The scene goes through the content service into the world, and adding it
 * bakes the mesh without a separate call. Obstacles carve only once the world has ticked, so the
 * path checks come after the first frame. The remaining tests cover a bad enum name and repeated
 * type registration.
 */
#include "engine/content/content.h"
#include "nav_fixture.h"
#include "engine/nav/register.h"

namespace engine::navtest {
namespace {

// The walled floor again, with a door as wide as the gap. At x = 8 and 4.2 m wide it spans 5.9 to
// 10.1 and so overlaps both the wall's end at 6 and the floor's edge at 10. TestBox can be named
// here because the fixture registers it.
constexpr const char* kScene = R"({
  "name": "navlevel",
  "objects": [
    { "name": "Settings", "components": [ { "type": "NavMeshSettings", "fields": {
        "agentRadius": 0.4, "agentHeight": 1.8, "agentClimb": 0.3, "agentSlope": 40,
        "cellSize": 0.25, "cellHeight": 0.1, "tileSize": 24 } } ] },
    { "name": "Floor", "static": true, "transform": { "position": [0, -0.1, 0] },
      "components": [ { "type": "TestBox", "fields": { "size": [20, 0.2, 20] } } ] },
    { "name": "Wall", "static": true, "transform": { "position": [-2, 1, 0] },
      "components": [ { "type": "TestBox", "fields": { "size": [16, 2, 0.5] } } ] },
    { "name": "Door", "transform": { "position": [8, 1, 0] },
      "components": [ { "type": "NavMeshObstacle", "fields": {
          "shape": "Box", "size": [4.2, 2, 0.5], "carving": true } } ] },
    { "name": "Post", "transform": { "position": [0, 0, 6] },
      "components": [ { "type": "NavMeshObstacle", "fields": {
          "shape": "Cylinder", "center": [0, 1, 0], "radius": 0.3, "height": 2, "carving": false } } ] },
    { "name": "Enemy", "transform": { "position": [-5, 0, -5], "rotation": [0, 90, 0] },
      "components": [ { "type": "NavMeshAgent", "fields": {
          "speed": 2.5, "angularSpeed": 200, "acceleration": 12, "stoppingDistance": 1.5, "radius": 0.35,
          "height": 1.7, "updatePosition": true, "updateRotation": false, "isStopped": false } } ] }
  ] })";

class NavContentTest : public NavFixture {
protected:
    Content& content = world.service<Content>();
};

TEST_F(NavContentTest, SceneFileBakesAndPlacesItsAgentsAndObstacles) {
    world.addScene(content.buildSceneFromText("navlevel.json", kScene));
    // The test does not bake; adding the scene has to do it.
    ASSERT_TRUE(nav.isBaked());
    EXPECT_TRUE(world.log().contains("Navigation mesh baked in"));

    NavMeshAgent* agent = world.find("Enemy")->getComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    // The agent must already be on the mesh before any frame, so the bake has to include the
    // scene's floor before the agent is placed.
    EXPECT_TRUE(agent->isOnNavMesh());
    // Exact comparison works because the loaded number and the literal round to the same float.
    EXPECT_EQ(agent->speed, 2.5f);
    EXPECT_EQ(agent->angularSpeed, 200.0f);
    EXPECT_EQ(agent->acceleration, 12.0f);
    EXPECT_EQ(agent->stoppingDistance, 1.5f);
    EXPECT_EQ(agent->radius, 0.35f);
    EXPECT_EQ(agent->height, 1.7f);
    EXPECT_FALSE(agent->updateRotation);

    NavMeshObstacle* post = world.find("Post")->getComponent<NavMeshObstacle>();
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->shape, NavMeshObstacleShape::Cylinder);
    EXPECT_EQ(post->center, (Vector3{0, 1, 0}));
    EXPECT_FALSE(post->carving);

    // The door carves from the first frame: the far side is out of reach.
    world.tick(kDt);
    NavMeshPath path;
    EXPECT_FALSE(nav.calculatePath({-5, 0, -5}, {-5, 0, 5}, path));
    // The second goal is on the agent's own side, which shows that the door closed the gap without
    // harming the rest of the mesh.
    EXPECT_TRUE(nav.calculatePath({-5, 0, -5}, {5, 0, -5}, path));

    // The loaded settings were used: a 0.4 m radius keeps the mesh 0.5 m (two cells) off the wall.
    NavMeshHit hit;
    // The wall's south face is at z = -0.25. A radius of 0.4 m is 1.6 cells of 0.25 m, rounded up
    // to two, so the mesh starts 0.5 m further out at about -0.75.
    ASSERT_TRUE(nav.samplePosition({-4, 0, -0.3f}, 2.0f, hit));
    EXPECT_NEAR(hit.position.z, -0.75f, 0.15f);
}

TEST_F(NavContentTest, UnknownObstacleShapeIsAContentError) {
    std::string text = kScene;
    // Ten characters are the word and its two quotes. The text occurs once in the scene, so only
    // the post's shape changes.
    text.replace(text.find("\"Cylinder\""), 10, "\"Capsule\"");
    // The error comes while the scene is being built, so a mistyped shape does not turn into a
    // default one.
    EXPECT_THROW(content.buildSceneFromText("navlevel.json", text), ContentError);
}

TEST_F(NavContentTest, RegisteringTwiceIsHarmless) {
    // The fixture's constructor has already registered the types, so these are repeats. Each test
    // builds a new fixture, so in one process registration runs many times.
    registerNavTypes();
    registerNavTypes();
    // The names must still lead to the same types afterwards.
    EXPECT_EQ(TypeRegistry::instance().find("NavMeshAgent"), typeOf<NavMeshAgent>());
    EXPECT_EQ(TypeRegistry::instance().find("NavMeshObstacle"), typeOf<NavMeshObstacle>());
    EXPECT_EQ(TypeRegistry::instance().find("NavMeshSettings"), typeOf<NavMeshSettings>());
}

}  // namespace
}  // namespace engine::navtest
