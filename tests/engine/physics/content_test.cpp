/*
 * Loads scenes and a build list from JSON text and runs the simulation, so that what the content
 * code parsed is judged by how objects behave and not only by stored values. One test builds a
 * scene from a string, adds it to the world, steps it, then probes it with rays and a clone. The
 * other writes build.json into a temporary folder, expects malformed layer pairs to throw
 * ContentError, and installs a valid list into the fixture's running world. Content is reached as
 * a service of a World, so a second World keeps a separate install.
 */
#include "engine/content/content.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "physics_fixture.h"

namespace engine::testing {
namespace {

// Counts enter events, so a ball that falls into the zone and comes to rest there must leave the
// count at 1, however many steps it stays inside.
struct Counter : Component {
    int entered = 0;
    void onTriggerEnter(Collider&) override { ++entered; }
};

// The ground's top is at y = 0 and the zone spans y = -1 to 3. The ball's underside starts at 3.5,
// outside the zone, so the overlap begins during the simulation and not at load.
constexpr const char* kScene = R"({
  "name": "yard",
  "objects": [
    { "name": "Ground", "static": true, "transform": { "position": [0, -0.5, 0] },
      "components": [ { "type": "BoxCollider", "fields": { "size": [20, 1, 20] } } ] },
    { "name": "Zone", "layer": 2, "transform": { "position": [0, 1, 0] },
      "components": [ { "type": "SphereCollider", "fields": { "isTrigger": true, "radius": 2 } },
                      { "type": "PhysicsTestCounter" } ] },
    { "name": "Ball", "transform": { "position": [0, 4, 0] },
      "components": [
        { "type": "SphereCollider", "fields": { "radius": 0.5, "center": [0, 0, 0] } },
        { "type": "Rigidbody", "fields": { "mass": 3, "drag": 0.1, "constraints": "FreezeRotation" } } ] },
    { "name": "Pillar", "transform": { "position": [5, 0, 0], "rotation": [0, 0, 90] },
      "components": [ { "type": "CapsuleCollider", "fields": { "radius": 0.5, "height": 3, "axis": "X" } },
                      { "type": "MeshCollider", "enabled": false, "fields": { "primitive": "Cube", "convex": true } } ] }
  ] })";

TEST_F(PhysicsTest, ScenesLoadCollidersAndBodiesFromContent) {
    // The static's initialiser runs once per process, so repeating the test does not register the
    // name twice. It has to come before the scene is built, which refers to the type by this name.
    static const bool once = [] {
        registerType<Counter>("PhysicsTestCounter");
        return true;
    }();
    (void)once;
    Content& content = world.service<Content>();
    world.addScene(content.buildSceneFromText("yard.json", kScene));
    GameObject* ball = world.find("Ball");
    ASSERT_NE(ball, nullptr);
    auto* body = ball->getComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->mass(), 3);
    EXPECT_TRUE(body->freezeRotation());

    // 150 steps of 0.02 s are 3 s, ample for the 3.5 m drop from 4 to the resting height of 0.5,
    // one radius above the ground.
    steps(150);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
    EXPECT_EQ(world.find("Zone")->getComponent<Counter>()->entered, 1);
    // The trigger sits on "Ignore Raycast": default rays pass through it.
    RaycastHit hit;
    ASSERT_TRUE(physics.raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.gameObject, ball);
    // The capsule lies along the object's X axis, turned upright by the rotation.
    ASSERT_TRUE(physics.raycast({5, 10, 0}, Vector3::down(), hit));
    // Half of the height of 3 is 1.5, measured from the object's origin at y = 0.
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);

    // A clone of a live object gets its own body and colliders.
    GameObject& twin = world.instantiate(*ball, Vector3{3, 3, 3}, Quaternion::identity());
    steps(100);
    EXPECT_NEAR(twin.transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(ball->transform().position().x, 0, 1e-3f);
    // Sharing the original's body would also tie the two positions together, hence the check above
    // that the ball stayed at x = 0.
    EXPECT_NE(twin.getComponent<SphereCollider>()->attachedRigidbody(), body);

    const char* bad = R"({ "name": "bad", "objects": [ { "name": "B", "components": [
        { "type": "Rigidbody", "fields": { "constraints": "FreezeSideways" } } ] } ] })";
    EXPECT_THROW(content.buildSceneFromText("bad.json", bad), ContentError);
}

TEST_F(PhysicsTest, TheBuildListDeclaresLayersAndTheLayerPairsThatNeverCollide) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("outpost-layers-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto install = [&](const char* pairs) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before install reads the file.
        std::ofstream(dir / "build.json") << R"({"scenes": [], "layers": {"Bones": 10, "Bodies": 14},
                                                "ignoredLayerCollisions": )" << pairs << "}";
        // A World per call keeps a rejected list away from the fixture's world, which is used
        // further down.
        World w;
        w.service<Content>().install(dir);
    };
    struct Bad {
        const char* pairs;
        const char* mentions;
    };
    // The cases are a name that was not declared, a pair with one entry, a layer number in place
    // of its name (14 is declared, yet only names are accepted), and an object where the list
    // belongs.
    for (const Bad& c : {Bad{R"([["Bones", "Nowhere"]])", "unknown layer \"Nowhere\""},
                         Bad{R"([["Bones"]])", "a pair of layer names"}, Bad{R"([["Bones", 14]])", "a pair of layer names"},
                         Bad{R"({"Bones": "Bodies"})", "a list of [layer, layer] pairs"}}) {
        SCOPED_TRACE(c.pairs);
        try {
            install(c.pairs);
            // Reached only if install did not throw; the loop still goes on to the remaining
            // cases.
            ADD_FAILURE() << "installed";
        } catch (const ContentError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("build.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
        }
    }

    // The physics already runs when the content comes in: it takes the matrix before its next step.
    std::ofstream(dir / "build.json") << R"({"scenes": [], "layers": {"Bones": 10, "Bodies": 14},
                                            "ignoredLayerCollisions": [["Bones", "Bodies"]]})";
    world.service<Content>().install(dir);
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(world.layersCollide(10, 14));
    // Ignoring a pair affects just that pair: Bones still meet Bones, and other layers still meet
    // Bodies.
    EXPECT_TRUE(world.layersCollide(10, 10));
    EXPECT_TRUE(world.layersCollide(0, 14));
    box("Ground", {0, -0.5f, 0}, {20, 1, 20}, 14);
    sphere("Bone", {-2, 2, 0}, 0.5f, 10).gameObject().addComponent<Rigidbody>();
    sphere("Stone", {2, 2, 0}, 0.5f, 0).gameObject().addComponent<Rigidbody>();
    steps(100);
    // The slab spans y = -1 to 0, so a centre below -1 has passed right through it.
    EXPECT_LT(world.find("Bone")->transform().position().y, -1.0f) << "falls through the ground it never meets";
    EXPECT_NEAR(world.find("Stone")->transform().position().y, 0.5f, 0.02f);
}

}  // namespace
}  // namespace engine::testing
