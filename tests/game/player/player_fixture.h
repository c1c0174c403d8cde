#pragma once

#include <gtest/gtest.h>

#include "engine/content/content.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/ui_system.h"
#include "game/combat/register.h"
#include "game/combat/weapon.h"
#include "game/data/player_info.h"
#include "game/player/char_controller.h"

namespace player_test {

constexpr float kDt = 0.02f;  // one physics step per frame

// A world running from the shipped content, with the input map loaded and, on demand, a floor and
// the player character template.
class PlayerSandbox {
public:
    PlayerSandbox() {
        registerCombatTypes();  // the player types and the weapons the character holds
        content = &engine::installContent(world);
        input.loadMap(content->root() / "input.json");
    }
    PlayerSandbox(const PlayerSandbox&) = delete;
    PlayerSandbox& operator=(const PlayerSandbox&) = delete;
    ~PlayerSandbox() { PrPlayerInfo::resetStatics(); }

    // A static box whose top face is at `top`.
    engine::GameObject& floor(float top = 0, engine::Vector3 size = {60, 1, 60}, int layer = 0) {
        engine::GameObject& g = world.createObject("Floor");
        g.setLayer(layer);
        g.transform().setPosition({0, top - size.y / 2, 0});
        g.addComponent<engine::BoxCollider>()->setSize(size);
        return g;
    }
    engine::GameObject& box(const char* name, engine::Vector3 centre, engine::Vector3 size) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setPosition(centre);
        g.addComponent<engine::BoxCollider>()->setSize(size);
        return g;
    }
    // The character template's root; the controller sits on its child "Soldier".
    engine::GameObject& spawnPlayer(engine::Vector3 at = {0, 0, 0}) {
        engine::GameObject& root =
            world.instantiate(content->loadTemplate("characters/player"), at, engine::Quaternion::identity());
        controller = root.getComponentInChildren<PrTopDownCharController>();
        return root;
    }
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.tick(kDt);
    }
    engine::Transform& soldier() const { return controller->transform(); }
    float yaw() const { return soldier().eulerAngles().y; }

    // The joystick base's centre in screen pixels (the HUD canvas is 1 pixel per unit at 1280 x 720).
    static constexpr engine::Vector2 kStick{190, 190};

    // Presses the stick at its centre, then holds it `offset` pixels away from there.
    void holdStick(engine::Vector2 offset) {
        input.pointerDown(1, kStick);
        world.tick(kDt);
        input.pointerMove(1, kStick + offset);
    }

    engine::World world;
    engine::Content* content = nullptr;
    engine::InputSystem& input = world.service<engine::InputSystem>();
    engine::UISystem& ui = world.service<engine::UISystem>();
    engine::PhysicsWorld& physics = world.service<engine::PhysicsWorld>();
    PrTopDownCharController* controller = nullptr;
};

class PlayerWorld : public ::testing::Test, public PlayerSandbox {};

}  // namespace player_test
