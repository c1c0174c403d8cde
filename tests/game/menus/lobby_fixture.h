#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/content/content.h"
#include "engine/core/scene.h"
#include "engine/input/input_system.h"
#include "game/data/settings.h"
#include "game/menus/register.h"

// A world on the shipped content with the input map, for the title menu and the lobby scenes.
class MenuSceneTest : public ::testing::Test {
protected:
    static bool registerTypes() {
        registerMenusTypes();
        return true;
    }

    void SetUp() override {
        ASSERT_TRUE(input.loadMap(content.root() / "input.json"));
        world.setScreenSize(1280, 720);
    }

    void open(const std::string& scene) {
        ASSERT_TRUE(world.loadSceneNow(scene));
        world.tick(kDt);
    }
    const std::string& sceneName() const { return world.activeScene().name(); }

    // A pad's button pressed for one frame and let go in the next.
    void pressPad(int pad, engine::PadButton button) {
        input.setPadButton(pad, button, true);
        world.tick(kDt);
        input.setPadButton(pad, button, false);
        world.tick(kDt);
    }
    void pushStick(int pad, float x) {
        input.setPadAxis(pad, engine::PadAxis::LeftX, x);
        world.tick(kDt);
        input.setPadAxis(pad, engine::PadAxis::LeftX, 0);
        world.tick(kDt);
    }

    static constexpr float kDt = 0.02f;
    const bool registered_ = registerTypes();
    engine::World world;
    engine::Content& content = engine::installContent(world);
    engine::InputSystem& input = world.service<engine::InputSystem>();
    PrPlayerSettings& players = content.asset<PrPlayerSettings>("settings/players");
    PrLevelSettings& levels = content.asset<PrLevelSettings>("settings/levels");
};
