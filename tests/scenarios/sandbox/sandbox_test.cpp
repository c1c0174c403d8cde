// The sandbox level played through input: the character walks, its camera follows, and holding
// "Fire" shoots the dummy in front of it.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/src/keyboard_stick.h"
#include "desktop/src/register_all.h"
#include "desktop/standin/standin.h"
#include "engine/content/content.h"
#include "engine/input/input_system.h"
#include "engine/platform/platform_services.h"
#include "game/combat/target_dummy.h"

namespace {

class Sandbox : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::registerAllTypes();
        engine::Content& content = engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        input.loadMap(content.root() / "input.json");
        ASSERT_TRUE(world.loadSceneNow("Sandbox"));
        step(10);
    }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            world.tick(1.0f / 60);
            stick.update(world);
        }
    }
    desktop::KeyboardStick stick;
    engine::World world;
    engine::InputSystem& input = world.service<engine::InputSystem>();
};

TEST_F(Sandbox, HoldingFireShootsTheDummyAhead) {
    TargetDummy* ahead = world.find("Dummy2")->getComponentInChildren<TargetDummy>();
    ASSERT_NE(ahead, nullptr);
    const int before = ahead->damageTaken;
    input.press("Fire");
    step(60);
    input.release("Fire");
    step(30);
    EXPECT_GT(ahead->damageTaken, before);
    for (const engine::LogEntry& e : world.log().entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

TEST_F(Sandbox, TheCharacterWalksAndTheCameraFollows) {
    engine::GameObject* soldier = world.find("Soldier");
    engine::GameObject* camera = world.find("PlayerCamera");
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(camera, nullptr);
    const engine::Vector3 start = soldier->transform().position();
    const engine::Vector3 cameraStart = camera->transform().position();
    input.setKey(engine::Key::D, true);  // the keyboard thumbs the on-screen stick to the right
    step(90);
    input.setKey(engine::Key::D, false);
    const engine::Vector3 moved = soldier->transform().position() - start;
    EXPECT_GT(moved.x, 1.0f);
    EXPECT_LT(std::abs(moved.z), 0.5f);
    EXPECT_GT((camera->transform().position() - cameraStart).magnitude(), 0.5f);
}

}  // namespace
