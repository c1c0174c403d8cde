#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "game/fx/register.h"

namespace fx_test {

constexpr float kDt = 0.02f;

// A world with physics and the layers the characters move between declared as the content does.
class FxTest : public ::testing::Test {
protected:
    FxTest() {
        registerFxTypes();
        world.setLayerName(10, "DeadCharacter");
        world.setLayerName(11, "Weapon");
        world.setLayerName(14, "PlayerCharacter");
    }

    engine::GameObject& child(const std::string& name, engine::GameObject& parent, const engine::Vector3& local) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setParent(&parent.transform(), false);
        g.transform().setLocalPosition(local);
        return g;
    }

    // Objects of that name, inactive ones included.
    int count(const std::string& name) const {
        int n = 0;
        world.forEachObject([&](engine::GameObject& g) { n += g.name() == name; }, true);
        return n;
    }

    engine::World world;
    engine::PhysicsWorld& physics = world.service<engine::PhysicsWorld>();
};

}  // namespace fx_test
