#pragma once

#include <gtest/gtest.h>

#include "engine/core/geometry_source.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_settings.h"
#include "engine/nav/navigation_world.h"

namespace engine::navtest {

// A solid box of the given size around its object's origin, as triangles for the bake.
struct TestBox : Component, GeometrySource {
    Vector3 size = Vector3::one();
    bool flipWinding = false;
    static void reflect(TypeBuilder<TestBox>& t) { t.field("size", &TestBox::size); }
    void appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;
};

// A 20 m x 20 m floor with its top at y = 0, and a wall along z = 0 from x = -10 to x = 6 that leaves a
// 4 m gap at the +x end. Walking from one side to the other goes through the gap.
class NavFixture : public ::testing::Test {
protected:
    static constexpr float kDt = 1.0f / 30.0f;
    static constexpr float kAgentRadius = 0.4f;

    NavFixture();

    GameObject& addBox(const std::string& name, const Vector3& center, const Vector3& size);
    void addWalledFloor();
    NavMeshSettings& addSettings();
    NavMeshAgent& addAgent(const Vector3& position, const std::string& name = "Agent");
    // Steps the world; fn (when given) runs after each frame and stops the run by returning false.
    template <class F>
    int runFor(float seconds, F&& fn) {
        const int frames = static_cast<int>(seconds / kDt);
        for (int i = 0; i < frames; ++i) {
            world.tick(kDt);
            if (!fn()) return i + 1;
        }
        return frames;
    }
    void runFor(float seconds) {
        runFor(seconds, [] { return true; });
    }

    World world;
    NavigationWorld& nav;
};

// Whether the segment a-b passes through the wall of the walled floor (z = 0 for x < 6).
bool crossesWall(const Vector3& a, const Vector3& b);

}  // namespace engine::navtest
