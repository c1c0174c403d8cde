/*
 * Builds the small worlds used by the navigation tests: boxes turned into triangles, a floor with
 * a wall, settings and agents. The constructor registers the component types first, then a test
 * adds geometry and settings, bakes, and adds agents.
 */
#include "nav_fixture.h"

#include "engine/nav/register.h"

namespace engine::navtest {

void TestBox::appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    // The arrays may already hold other geometry, so new indices start after the existing
    // vertices.
    const int base = static_cast<int>(vertices.size());
    const Vector3 h = size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: bit 0 is x, bit 1 y and bit 2 z. Corner 5 is therefore
        // (+x, -y, +z).
        const Vector3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        vertices.push_back(transform().transformPoint(local));
    }
    // Two triangles per face; the top face (y+) winds so its normal points up.
    static const int faces[6][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        const int tri[6] = {f[0], f[1], f[2], f[0], f[2], f[3]};
        // Reading the six indices backwards reverses both triangles and so their normals.
        for (int k = 0; k < 6; ++k) indices.push_back(base + tri[flipWinding ? 5 - k : k]);
    }
}

// nav refers to a service inside world, so world must stay declared before it.
NavFixture::NavFixture() : nav(world.service<NavigationWorld>()) {
    registerNavTypes();
    registerType<TestBox>("TestBox");
}

GameObject& NavFixture::addBox(const std::string& name, const Vector3& center, const Vector3& size) {
    GameObject& g = world.createObject(name);
    g.setStatic(true);
    g.transform().setPosition(center);
    g.addComponent<TestBox>()->size = size;
    return g;
}

void NavFixture::addWalledFloor() {
    // Centred at -0.1 and 0.2 thick, which puts the top at y = 0.
    addBox("Floor", {0, -0.1f, 0}, {20, 0.2f, 20});
    addBox("Wall", {-2, 1, 0}, {16, 2, 0.5f});
}

NavMeshSettings& NavFixture::addSettings() {
    auto* s = world.createObject("NavSettings").addComponent<NavMeshSettings>();
    s->cellSize = 0.25f;
    s->cellHeight = 0.1f;
    s->agentRadius = kAgentRadius;
    return *s;
}

NavMeshAgent& NavFixture::addAgent(const Vector3& position, const std::string& name) {
    GameObject& g = world.createObject(name);
    // Set before the component is added, because tests expect the agent on the mesh at this place
    // without a tick.
    g.transform().setPosition(position);
    auto* a = g.addComponent<NavMeshAgent>();
    a->radius = kAgentRadius;
    return *a;
}

bool crossesWall(const Vector3& a, const Vector3& b) {
    // Points on the same side cannot cross. This also keeps the division below from dividing by
    // zero.
    if ((a.z < 0) == (b.z < 0)) return false;
    // Fraction of the segment at which z is 0. From (4, -1) to (8, 3) it is 0.25, so x = 5 and the
    // wall is hit.
    const float t = a.z / (a.z - b.z);
    const float x = a.x + (b.x - a.x) * t;
    return x < 6.0f;
}

}  // namespace engine::navtest
