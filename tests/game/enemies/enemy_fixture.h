/*
 * Builds the small world in which enemy tests run and moves it forward in fixed steps. The
 * constructor registers the component types, installs the content, and creates the floor, the mesh
 * settings and the parent that counts deaths. Tests then add enemies, targets, walls and noises
 * through the helpers, which only create objects; nothing starts until a tick. The mesh is not
 * baked by the constructor, so a test whose enemies must walk calls bake() first. Each test gets
 * its own world, while type registration lasts for the whole process.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_settings.h"
#include "engine/nav/navigation_world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "game/enemies/enemy_ai.h"
#include "game/enemies/register.h"

namespace enemy_test {

// 50 frames make one second. Tests count frames by this step, so changing it shifts their expected
// numbers.
constexpr float kDt = 0.02f;
constexpr int kWalls = 8;
constexpr int kFloor = 9;
constexpr int kCharacters = 14;

// Hears what an enemy sends upwards.
struct DeathCounter : engine::Component {
    int deaths = 0;
    void EnemyDead() { ++deaths; }
    // Messages find their method by this registered name, so it has to match the name that enemies
    // send.
    static void reflect(engine::TypeBuilder<DeathCounter>& t) { t.operation("EnemyDead", &DeathCounter::EnemyDead); }
};

inline void registerTestTypes() {
    // The fixture is constructed anew for each test, but a local static is initialised once per
    // process, so the types are not registered twice.
    static const bool once = [] {
        registerEnemiesTypes();
        engine::registerType<DeathCounter>("EnemyTestDeathCounter");
        return true;
    }();
    (void)once;
}

// A 60 m x 60 m floor with a baked navigation mesh, and enemies and targets built in code, each
// enemy under a parent that counts its deaths.
class EnemyWorld : public ::testing::Test {
protected:
    EnemyWorld() {
        registerTestTypes();
        content = &engine::installContent(world);
        engine::GameObject& floor = world.createObject("Floor");
        floor.setStatic(true);
        floor.setLayer(kFloor);
        // The box is 1 m thick and centred at -0.5, which puts its top at y = 0. Heights given to
        // the helpers are therefore heights above the floor.
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<engine::BoxCollider>()->setSize({60, 1, 60});
        // This is the same radius that enemy() gives its agents, so the mesh keeps them the right
        // distance from edges and walls.
        world.createObject("NavSettings").addComponent<engine::NavMeshSettings>()->agentRadius = 0.4f;
        parent = world.createObject("Spawner").addComponent<DeathCounter>();
    }

    // A failed ASSERT returns from this function only; the calling test is marked as failed but
    // carries on.
    void bake() { ASSERT_TRUE(world.service<engine::NavigationWorld>().bake()); }

    // A hostile soldier facing +z without root motion or random offsets; `configure` runs before it starts.
    PrEnemyAI& enemy(engine::Vector3 at, const std::function<void(PrEnemyAI&)>& configure = {},
                     const std::string& name = "Enemy") {
        engine::GameObject& g = world.createObject(name);
        g.setTag("Enemy");
        g.setLayer(kCharacters);
        g.transform().setParent(&parent->transform(), false);
        // The position is set after the parent, so `at` is a world position wherever the parent
        // stands.
        g.transform().setPosition(at);
        auto* capsule = g.addComponent<engine::CapsuleCollider>();
        capsule->setCenter({0, 1, 0});
        g.addComponent<engine::Rigidbody>();
        g.addComponent<engine::NavMeshAgent>()->radius = 0.4f;
        auto* ai = g.addComponent<PrEnemyAI>();
        ai->useRootmotion = false;
        ai->randomWaypointAccuracy = 0;
        // This runs after the defaults above, so a test can override them. An empty function is
        // skipped, since calling it would throw.
        if (configure) configure(*ai);
        return *ai;
    }
    // A character of that tag on the sight layers, with an upright capsule.
    engine::GameObject& target(engine::Vector3 at, const std::string& tag = "Player", const std::string& name = "Target") {
        engine::GameObject& g = world.createObject(name);
        g.setTag(tag);
        g.setLayer(kCharacters);
        g.transform().setPosition(at);
        auto* capsule = g.addComponent<engine::CapsuleCollider>();
        capsule->setCenter({0, 1, 0});
        capsule->setHeight(2);
        capsule->setRadius(0.4f);
        return g;
    }
    // `at` is the centre of the box: a wall 3 m high that stands on the floor needs y = 1.5.
    engine::GameObject& wall(engine::Vector3 at, engine::Vector3 size) {
        engine::GameObject& g = world.createObject("Wall");
        g.setLayer(kWalls);
        g.transform().setPosition(at);
        g.addComponent<engine::BoxCollider>()->setSize(size);
        return g;
    }
    engine::GameObject& waypoint(engine::Vector3 at) {
        engine::GameObject& g = world.createObject("Waypoint");
        g.transform().setPosition(at);
        return g;
    }
    // A player's noise sphere arriving at `at`.
    engine::GameObject& noise(engine::Vector3 at, float radius = 3) {
        engine::GameObject& g = world.createObject("Noise");
        g.setTag("Noise");
        g.setLayer(2);
        g.transform().setPosition(at);
        auto* sphere = g.addComponent<engine::SphereCollider>();
        // As a trigger the sphere overlaps an enemy without pushing it, and the kinematic body
        // keeps it from falling.
        sphere->setIsTrigger(true);
        sphere->setRadius(radius);
        g.addComponent<engine::Rigidbody>()->setIsKinematic(true);
        return g;
    }
    void run(float seconds) {
        // Adding a half rounds to the nearest frame. A quotient such as 0.3 / 0.02 can land just
        // below 15 in floating point, and plain truncation would then lose a frame.
        const int frames = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < frames; ++i) world.tick(kDt);
    }

    // Members are initialised in the order they are declared, so the world must stay above the two
    // services taken from it.
    engine::World world;
    engine::Content* content = nullptr;
    engine::InputSystem& input = world.service<engine::InputSystem>();
    engine::PhysicsWorld& physics = world.service<engine::PhysicsWorld>();
    DeathCounter* parent = nullptr;
};

}  // namespace enemy_test
