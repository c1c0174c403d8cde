/*
 * Steps a door through simulated frames and checks its colours, the slide of its wing and the gap
 * it cuts in the navigation mesh. The fixture spawns the player and then builds one door. The
 * tests switch its lock with SetActive or SetKeyColors, or put a body in its trigger. Panel and
 * light colours answer a lock call at once, while the wing and the agent's route need frames, so
 * tests step the world before reading those.
 */
#include "devices_fixture.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_path.h"
#include "engine/nav/nav_mesh_settings.h"
#include "engine/nav/navigation_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/light.h"

namespace devices_test {
namespace {

// A door at (8, 0, 10) with one wing that carves, a panel and a panel light, and a 4 m trigger.
class Doors : public DevicesWorld {
protected:
    // No frame runs between adding the door component and filling in its fields, so its first
    // frame already sees the wing, panel, light and colours.
    void SetUp() override {
        spawn();
        engine::GameObject& g = world.createObject("Door");
        g.setLayer(2);
        g.transform().setPosition({8, 0, 10});
        auto* box = g.addComponent<engine::BoxCollider>();
        box->setIsTrigger(true);
        box->setSize({4, 2, 4});
        // Raising the centre by 1 puts the underside of the 2 m high box at y 0. The trigger then
        // spans x 6 to 10 and z 8 to 12.
        box->setCenter({0, 1, 0});
        engine::GameObject& w = child("Wing", g);
        w.transform().setLocalPosition({0, 1, 0});
        obstacle = w.addComponent<engine::NavMeshObstacle>();
        // With the wing shut the obstacle covers x 5.9 to 10.1, which overlaps each wall end in
        // the routing test by 0.1 and leaves no slit to path through.
        obstacle->size = {4.2f, 2, 0.5f};
        door = g.addComponent<PrDoorManager>();
        door->TargetGameObjects = {&w};
        // An open wing rests at local x 2 and a shut one at 0, which is what wingX() is compared
        // with.
        door->DoorX = 2;
        door->DoorPanels = {child("Panel", g).addComponent<engine::MeshRenderer>()};
        door->PanelLights = {child("Light", g).addComponent<engine::Light>()};
        door->LightActiveColor = {0, 1, 0, 1};
        door->LightInactiveColor = {0.2f, 0.2f, 0.2f, 1};
        door->LightLockedColor = {1, 0.5f, 0, 1};
        wing = &w;
    }
    engine::Color panelColor() const { return door->DoorPanels[0]->material().getColor("_EmissionColor"); }
    engine::Color lightColor() const { return door->PanelLights[0]->color; }
    float wingX() const { return wing->transform().localPosition().x; }
    void standInDoor() { body().setPosition({8, 0, 10}); }
    // A body of that tag that stirs triggers, placed in the door.
    engine::GameObject& visitor(const std::string& tag) {
        engine::GameObject& g = world.createObject(tag);
        g.setTag(tag);
        g.transform().setPosition({8, 0.5f, 10});
        g.addComponent<engine::BoxCollider>();
        g.addComponent<engine::Rigidbody>()->setIsKinematic(true);
        return g;
    }

    PrDoorManager* door = nullptr;
    engine::GameObject* wing = nullptr;
    engine::NavMeshObstacle* obstacle = nullptr;
};

TEST_F(Doors, KeyColoursOnALockedDoorFromTheStartAndItStaysShut) {
    struct Case {
        int key;
        engine::Color panel;
    };
    // Keyed panels show their colour at 0.8 strength, alpha included: yellow's green is 0.9215686
    // * 0.8, about 0.737. Key 0 has no colour of its own and shows InactiveColor.
    const std::vector<Case> cases{{1, {0, 0, 0.8f, 0.8f}},
                                  {2, {0.8f, 0.9215686f * 0.8f, 0.01568628f * 0.8f, 0.8f}},
                                  {3, {0.8f, 0, 0, 0.8f}},
                                  {0, {0, 0.25f, 0, 0.25f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A keyed call overwrites InactiveColor, so it is set again on each pass. Otherwise the
        // last row, key 0, would show the red left by key 3.
        door->InactiveColor = {0, 0.25f, 0, 0.25f};
        door->IsActive = false;
        door->SetKeyColors(c.key);
        const engine::Color got = panelColor();
        EXPECT_NEAR(got.r, c.panel.r, 1e-5f);
        EXPECT_NEAR(got.g, c.panel.g, 1e-5f);
        EXPECT_NEAR(got.b, c.panel.b, 1e-5f);
        EXPECT_NEAR(got.a, c.panel.a, 1e-5f);
        EXPECT_EQ(lightColor(), door->LightLockedColor) << "any key shows the locked light";
    }
    standInDoor();
    run(1);
    EXPECT_FALSE(door->Action);
    // An exact zero is right here, since a wing that was never moved has no rounding error.
    EXPECT_EQ(wingX(), 0.0f);
    EXPECT_TRUE(obstacle->carving);
}

TEST_F(Doors, SetActiveTwiceReturnsStateColoursAndCarving) {
    frames(1);
    ASSERT_TRUE(door->IsActive);
    EXPECT_EQ(panelColor(), door->ActiveColor);
    EXPECT_FALSE(obstacle->carving);
    // Sent by name, the way a usable device reaches its door, so this also covers the message
    // being registered.
    door->gameObject().sendMessage(engine::Name("SetActive"));
    EXPECT_FALSE(door->IsActive);
    EXPECT_EQ(panelColor(), door->InactiveColor);
    EXPECT_EQ(lightColor(), door->LightInactiveColor);
    EXPECT_TRUE(obstacle->carving);
    door->gameObject().sendMessage(engine::Name("SetActive"));
    EXPECT_TRUE(door->IsActive);
    EXPECT_EQ(panelColor(), door->ActiveColor);
    EXPECT_EQ(lightColor(), door->LightActiveColor);
    EXPECT_FALSE(obstacle->carving);
}

TEST_F(Doors, OpensForAPlayerAndALockedDoorClosesWithThePlayerInside) {
    standInDoor();
    run(3);
    EXPECT_TRUE(door->Action);
    EXPECT_NEAR(wingX(), 2.0f, 0.01f);
    // The player has not left the trigger, so the wing can only shut because of the lock.
    door->SetActive();
    run(3);
    EXPECT_NEAR(wingX(), 0.0f, 0.01f) << "locking shuts it on the next frames";
    body().setPosition({0, 0, 0});
    run(0.2f);
    EXPECT_FALSE(door->Action) << "leaving clears the opener whatever the lock";
}

TEST_F(Doors, AnEnemyKeepsItOpenOnlyWhenEnemiesAffectIt) {
    visitor("Enemy");
    run(2);
    EXPECT_TRUE(door->Action);
    EXPECT_GT(wingX(), 1.5f);

    // The enemy stays inside and no exit will clear the flag, so the test clears it by hand. It
    // would be set again if the door still counted enemies.
    door->Action = false;
    door->AffectEnemys = false;
    run(3);
    EXPECT_FALSE(door->Action);
    EXPECT_NEAR(wingX(), 0.0f, 0.01f);
}

TEST_F(Doors, ALockedDoorSendsAnAgentsPathAroundIt) {
    // Walls along z = 10 leave two ways through: the door's gap (x 6 to 10) and a far one (x -40 to -30).
    auto wall = [&](float x0, float x1) {
        engine::GameObject& g = world.createObject("Wall");
        g.setStatic(true);
        g.transform().setPosition({(x0 + x1) / 2, 1, 10});
        g.addComponent<engine::BoxCollider>()->setSize({x1 - x0, 2, 0.5f});
    };
    // The walls are 36 m and 30 m long, centred on x -12 and x 25.
    wall(-30, 6);
    wall(10, 40);
    world.find("Floor")->setStatic(true);
    auto* settings = world.createObject("NavSettings").addComponent<engine::NavMeshSettings>();
    settings->cellSize = 0.25f;
    settings->agentRadius = 0.4f;
    auto& nav = world.service<engine::NavigationWorld>();
    ASSERT_TRUE(nav.bake());
    // Keeps the player out of the doorway, so the lock alone decides the route.
    body().setPosition({0, 0, -20});
    engine::GameObject& walker = world.createObject("Walker");
    walker.transform().setPosition({8, 0, 5});
    auto* agent = walker.addComponent<engine::NavMeshAgent>();
    agent->radius = 0.4f;
    frames(2);
    auto route = [&] {
        engine::NavMeshPath path;
        agent->calculatePath({8, 0, 15}, path);
        return path;
    };
    const engine::NavMeshPath open = route();
    ASSERT_EQ(open.status, engine::NavMeshPathStatus::Complete);
    // The straight line from z 5 to z 15 is 10 m, so 12 leaves some slack. The wing is shut here
    // too: an unlocked door does not carve.
    EXPECT_LT(open.length(), 12.0f);

    door->SetActive();
    // The carved gap reaches the navigation mesh in a frame, so the route is asked for only after
    // one.
    frames(1);
    const engine::NavMeshPath locked = route();
    ASSERT_EQ(locked.status, engine::NavMeshPathStatus::Complete);
    // The detour runs from x 8 to the gap's near edge at x -30 and back. Each leg is about 38.3 m,
    // so some 77 m in all.
    EXPECT_GT(locked.length(), 60.0f) << "round by the far gap";

    door->SetActive();
    frames(1);
    EXPECT_LT(route().length(), 12.0f);
}

}  // namespace
}  // namespace devices_test
