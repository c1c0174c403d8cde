/*
 * Builds the world that the inventory tests share: content, input map, a floor, and a GameSetup
 * object whose Witness records the messages a character sends upwards. A test calls spawn(), which
 * places the shipped player under GameSetup, looks up its inventory and controller, applies the
 * test's own changes and runs the first tick. The pointers it fills are null before that call and
 * must not be used once the object behind them is destroyed. Time advances only through
 * world.tick, in steps of kDt.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_world.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/ui_system.h"
#include "game/combat/bullet.h"
#include "game/combat/char_inventory.h"
#include "game/combat/register.h"
#include "game/combat/target_dummy.h"
#include "game/combat/usable.h"
#include "game/combat/weapon.h"
#include "game/data/player_info.h"

namespace inventory_test {

// Fifty frames a second; expected values in the tests are worked out from this step.
constexpr float kDt = 0.02f;
// Weapon-list indices of the shipped list.
constexpr int kPistol = 0;
constexpr int kRifle = 1;
constexpr int kKnife = 4;

// Hears what a character sends upwards or to a pickup.
struct Witness : engine::Component {
    // Each list keeps one entry per call, in order, so a test can check the arguments and also
    // that a message came exactly once.
    std::vector<int> died;
    std::vector<int> frags;
    std::vector<int> pickedWithSlot;
    std::vector<engine::Vector3> blasts;
    void PlayerDied(int player) { died.push_back(player); }
    void NewFrag(int team) { frags.push_back(team); }
    void PickupObjectNow(int slot) { pickedWithSlot.push_back(slot); }
    void SetExplosiveForce(engine::Vector3 at) { blasts.push_back(at); }
    // Messages are looked up by these names, so a handler missing from this list would not be
    // called.
    static void reflect(engine::TypeBuilder<Witness>& t) {
        t.operation("PlayerDied", &Witness::PlayerDied);
        t.operation("NewFrag", &Witness::NewFrag);
        t.operation("PickupObjectNow", &Witness::PickupObjectNow);
        t.operation("SetExplosiveForce", &Witness::SetExplosiveForce);
    }
};

// A usable device: enabled or not, and who used it.
struct TestDevice : engine::Component, combat::Usable {
    bool enabledForUse = true;
    engine::Ref<engine::GameObject> user;
    int uses = 0;
    bool usableNow() const override { return enabledForUse; }
    void useBy(engine::GameObject& who) override {
        user = &who;
        ++uses;
    }
    // Nothing to register: the device is reached through the Usable interface, not by message
    // name.
    static void reflect(engine::TypeBuilder<TestDevice>&) {}
};

// Called by every fixture constructor, but the static initialiser runs the registration once per
// process.
inline void registerTestTypes() {
    static const bool once = [] {
        registerCombatTypes();
        engine::registerType<Witness>("InventoryTestWitness");
        engine::registerType<TestDevice>("InventoryTestDevice");
        return true;
    }();
    (void)once;
}

// The shipped player character on a floor, spawned under a witness that stands in for the game
// setup. Started in single-player play (no weapon drawn) unless a test asks for tower defence.
class InventoryWorld : public ::testing::Test {
protected:
    InventoryWorld() {
        registerTestTypes();
        content = &engine::installContent(world);
        input.loadMap(content->root() / "input.json");
        engine::GameObject& floor = world.createObject("Floor");
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<engine::BoxCollider>()->setSize({80, 1, 80});
        engine::GameObject& setup = world.createObject("GameSetup");
        witness = setup.addComponent<Witness>();
    }
    // The saved player info is static and would outlive the world, so the next test would find a
    // player already registered.
    ~InventoryWorld() override { PrPlayerInfo::resetStatics(); }

    // Spawns the character; `configure` runs before it starts.
    void spawn(bool towerDefense = false, const std::function<void(PrTopDownCharInventory&)>& configure = {}) {
        // Written on every spawn, for both modes, and before the template is instantiated, so the
        // character starts in the requested mode whatever an earlier spawn chose.
        content->asset<PrPlayerSettings>("settings/players").TypeSelected =
            towerDefense ? PrPlayerSettings::GameMode::TowerDefense : PrPlayerSettings::GameMode::SinglePlayer;
        // The parent is GameSetup, which is what lets messages sent upwards reach the witness.
        engine::GameObject& root = world.instantiate(content->loadTemplate("characters/player"), engine::Vector3::zero(),
                                                     engine::Quaternion::identity(), &world.find("GameSetup")->transform());
        character = &root;
        inventory = root.getComponentInChildren<PrTopDownCharInventory>();
        controller = root.getComponentInChildren<PrTopDownCharController>();
        // Runs after inventory and controller are set, so a callback may change either of them.
        if (configure) configure(*inventory);
        world.tick(kDt);
    }
    void run(float seconds) {
        // Adding 0.5 rounds to the nearest frame; without it a quotient a hair under 48, as 0.96 /
        // 0.02 may give, would be cut to 47.
        const int frames = static_cast<int>(seconds / kDt + 0.5f);
        for (int i = 0; i < frames; ++i) world.tick(kDt);
    }
    engine::Transform& body() const { return inventory->transform(); }
    // An object with a box trigger of that tag at `at`.
    engine::GameObject& zone(const std::string& name, const std::string& tag, engine::Vector3 at) {
        engine::GameObject& g = world.createObject(name);
        g.setTag(tag);
        g.setLayer(2);
        g.transform().setPosition(at);
        auto* box = g.addComponent<engine::BoxCollider>();
        box->setIsTrigger(true);
        box->setSize({2, 2, 2});
        // With a size of 2 and its centre raised by 1, the box stands on the ground: it reaches
        // from y = 0 to 2 and one unit to each side.
        box->setCenter({0, 1, 0});
        return g;
    }
    // A practice dummy of team 1 in front of the character.
    TargetDummy& dummy(engine::Vector3 at) {
        engine::GameObject& g = world.instantiate(content->loadTemplate("props/dummy"), at, engine::Quaternion::identity());
        return *g.getComponent<TargetDummy>();
    }
    int count(const std::string& name) const {
        int n = 0;
        world.forEachObject([&](engine::GameObject& g) { n += g.name() == name; }, true);
        return n;
    }

    // Has to stay ahead of the service references below, which are initialised from it in
    // declaration order.
    engine::World world;
    engine::Content* content = nullptr;
    engine::InputSystem& input = world.service<engine::InputSystem>();
    engine::UISystem& ui = world.service<engine::UISystem>();
    engine::PhysicsWorld& physics = world.service<engine::PhysicsWorld>();
    Witness* witness = nullptr;
    engine::GameObject* character = nullptr;
    PrTopDownCharInventory* inventory = nullptr;
    PrTopDownCharController* controller = nullptr;
};

}  // namespace inventory_test
