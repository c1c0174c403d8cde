/*
 * Gives physics tests a World with its physics service, along with helpers that place colliders,
 * advance time and count warnings. The collider helpers build on object(), which sets position and
 * layer before the component is added. Queries may follow a helper directly; only motion needs
 * steps().
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/register.h"

namespace engine::testing {

// Seconds per step, so 50 steps make one simulated second.
constexpr float kStep = 0.02f;

// Returns an AssertionResult so that a failure prints both vectors. A NaN distance fails as well,
// because it does not compare as less than or equal to the tolerance.
inline ::testing::AssertionResult near(const Vector3& actual, const Vector3& expected, float tolerance) {
    if (Vector3::distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
                                         << tolerance << " of (" << expected.x << ", " << expected.y << ", "
                                         << expected.z << ")";
}

// A world with physics and helpers that place simple colliders.
class PhysicsTest : public ::testing::Test {
public:
    // Runs again for each test, after the members below are built, so registering has to bear
    // repetition.
    PhysicsTest() { registerPhysicsTypes(); }

    GameObject& object(const std::string& name, const Vector3& position, int layer = 0) {
        GameObject& g = world.createObject(name);
        g.transform().setPosition(position);
        g.setLayer(layer);
        return g;
    }
    BoxCollider& box(const std::string& name, const Vector3& position, const Vector3& size = Vector3::one(), int layer = 0) {
        auto* c = object(name, position, layer).addComponent<BoxCollider>();
        c->setSize(size);
        return *c;
    }
    SphereCollider& sphere(const std::string& name, const Vector3& position, float radius = 0.5f, int layer = 0) {
        auto* c = object(name, position, layer).addComponent<SphereCollider>();
        c->setRadius(radius);
        return *c;
    }
    // A ground slab whose top face is at y = 0.
    BoxCollider& floor(float size = 40.0f) { return box("Floor", {0, -0.5f, 0}, {size, 1, size}); }

    void steps(int n) { world.run(n, kStep); }
    int warnings() { return world.log().count(LogLevel::Warning); }

    World world;
    // Must stay below world, because members are initialised in the order they are declared.
    PhysicsWorld& physics = world.service<PhysicsWorld>();
};

}  // namespace engine::testing
