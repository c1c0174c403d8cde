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
#include "engine/ui/ui_system.h"
#include "game/combat/target_dummy.h"
#include "game/combat/weapon.h"
#include "game/data/player_info.h"
#include "game/player/char_controller.h"
#include "game/player/inventory_fields.h"
#include "game/player/top_down_camera.h"

namespace {

class Sandbox : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::registerAllTypes();
        engine::Content& content = engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        input.loadMap(content.root() / "input.json");
        ASSERT_TRUE(world.loadSceneNow("Sandbox"));
        step(1);
        controller = world.findObjectOfType<PrTopDownCharController>();
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override { PrPlayerInfo::resetStatics(); }
    void step(int frames) {
        for (int i = 0; i < frames; ++i) {
            world.tick(1.0f / 60);
            stick.update(world);
        }
    }
    engine::Transform& soldier() const { return controller->transform(); }
    float yaw() const { return soldier().eulerAngles().y; }

    // The joystick base's centre in screen pixels (the HUD canvas is 1 pixel per unit at 1280 x 720).
    static constexpr engine::Vector2 kStick{190, 190};
    // Presses the stick at its centre, then holds it `offset` pixels away from there.
    void holdStick(engine::Vector2 offset) {
        input.pointerDown(1, kStick);
        step(1);
        input.pointerMove(1, kStick + offset);
    }

    desktop::KeyboardStick stick;
    engine::World world;
    engine::InputSystem& input = world.service<engine::InputSystem>();
    engine::UISystem& ui = world.service<engine::UISystem>();
    PrTopDownCharController* controller = nullptr;
};

TEST_F(Sandbox, TheCharacterWalksRollsAndCrouchesUnderTheLowCeiling) {
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
    EXPECT_EQ(world.log().count(engine::LogLevel::Warning), 0);
    EXPECT_TRUE(controller->m_IsGrounded);

    // Walk right towards the ceiling, crouched so as to fit under it.
    ASSERT_TRUE(ui.clickButton("CrouchButton"));
    holdStick({80, 0});
    for (int i = 0; i < 300 && soldier().position().x < 7; ++i) step(1);
    EXPECT_GE(soldier().position().x, 7);
    EXPECT_NEAR(soldier().position().y, 0, 0.05f);
    EXPECT_NEAR(yaw(), 90, 1);
    input.pointerUp(1, kStick + engine::Vector2{80, 0});
    step(20);

    // Standing up under the ceiling is refused; out in the open it works.
    ASSERT_TRUE(ui.clickButton("CrouchButton"));
    step(5);
    EXPECT_TRUE(controller->m_Crouching);
    EXPECT_FLOAT_EQ(controller->m_Capsule->height(), 1.2f);
    holdStick({-80, 0});
    step(150);
    EXPECT_LT(soldier().position().x, 4);
    EXPECT_FALSE(controller->m_Crouching);
    EXPECT_FLOAT_EQ(controller->m_Capsule->height(), 1.8f);

    // A roll from the button uses stamina and ends by its animation event.
    const float stamina = controller->Inventory->ActualStamina;
    ASSERT_TRUE(ui.clickButton("RollButton"));
    EXPECT_TRUE(controller->Rolling);
    EXPECT_FLOAT_EQ(controller->Inventory->ActualStamina, stamina - controller->RollStaminaUse);
    step(50);
    EXPECT_FALSE(controller->Rolling);

    // The follow camera kept up with all of it.
    const engine::Vector3 rig = controller->CamScript->transform().position();
    EXPECT_LT((rig - soldier().position()).magnitude(), 1.5f);
}

TEST_F(Sandbox, SpaceRollsAndCPressesCrouchThroughTheOnScreenButtons) {
    input.setKey(engine::Key::Space, true);
    step(1);
    input.setKey(engine::Key::Space, false);
    step(1);
    EXPECT_TRUE(controller->Rolling);
    step(60);
    EXPECT_FALSE(controller->Rolling);
    input.tapKey(engine::Key::C);
    step(3);
    EXPECT_TRUE(controller->m_Crouching);
}

TEST_F(Sandbox, TheEnvironmentZoneRaisesTheCamera) {
    EXPECT_EQ(controller->CamScript->TargetHeight, 0);
    soldier().setPosition({-7, 0, -7});
    step(3);
    EXPECT_EQ(controller->CamScript->TargetHeight, 4);
}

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

TEST_F(Sandbox, WalkingWithTheStickNeverFires) {
    PrWeapon* gun = world.findObjectOfType<PrWeapon>();
    ASSERT_NE(gun, nullptr);
    const int bullets = gun->ActualBullets;
    const engine::Vector3 start = soldier().position();
    input.setKey(engine::Key::D, true);  // the keyboard's finger on the stick
    for (int i = 0; i < 60; ++i) {
        step(1);
        ASSERT_FALSE(input.getButton("Fire")) << "frame " << i;
    }
    input.setKey(engine::Key::D, false);
    holdStick({0, 80});  // and a finger of the player's own
    step(60);
    input.pointerUp(1, kStick + engine::Vector2{0, 80});
    step(2);
    EXPECT_GT((soldier().position() - start).magnitude(), 1.0f);
    EXPECT_EQ(gun->ActualBullets, bullets);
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
