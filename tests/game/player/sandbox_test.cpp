#include "player_fixture.h"

namespace player_test {
namespace {

// The sandbox level: a walled floor, a low ceiling on posts at x = 7, an environment zone at
// (-7, -7) and the player character with its HUD.
class Sandbox : public PlayerWorld {
protected:
    void SetUp() override {
        world.addScene(content->buildScene({"Sandbox", "scenes/sandbox.json"}));
        world.tick(kDt);
        controller = world.findObjectOfType<PrTopDownCharController>();
        ASSERT_NE(controller, nullptr);
    }
};

TEST_F(Sandbox, TheCharacterWalksRollsAndCrouchesUnderTheLowCeiling) {
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
    EXPECT_EQ(world.log().count(engine::LogLevel::Warning), 0);
    EXPECT_TRUE(controller->m_IsGrounded);

    // Walk right towards the ceiling, crouched so as to fit under it.
    ASSERT_TRUE(ui.clickButton("CrouchButton"));
    holdStick({80, 0});
    for (int i = 0; i < 300 && soldier().position().x < 7; ++i) world.tick(kDt);
    EXPECT_GE(soldier().position().x, 7);
    EXPECT_NEAR(soldier().position().y, 0, 0.05f);
    EXPECT_NEAR(yaw(), 90, 1);
    input.pointerUp(1, kStick + engine::Vector2{80, 0});
    run(20);

    // Standing up under the ceiling is refused; out in the open it works.
    ASSERT_TRUE(ui.clickButton("CrouchButton"));
    run(5);
    EXPECT_TRUE(controller->m_Crouching);
    EXPECT_FLOAT_EQ(controller->m_Capsule->height(), 1.2f);
    holdStick({-80, 0});
    run(150);
    EXPECT_LT(soldier().position().x, 4);
    EXPECT_FALSE(controller->m_Crouching);
    EXPECT_FLOAT_EQ(controller->m_Capsule->height(), 1.8f);

    // A roll from the button uses stamina and ends by its animation event.
    const float stamina = controller->Inventory->ActualStamina;
    ASSERT_TRUE(ui.clickButton("RollButton"));
    EXPECT_TRUE(controller->Rolling);
    EXPECT_FLOAT_EQ(controller->Inventory->ActualStamina, stamina - controller->RollStaminaUse);
    run(50);
    EXPECT_FALSE(controller->Rolling);

    // The follow camera kept up with all of it.
    const engine::Vector3 rig = controller->CamScript->transform().position();
    EXPECT_LT((rig - soldier().position()).magnitude(), 1.5f);
}

TEST_F(Sandbox, TheEnvironmentZoneRaisesTheCamera) {
    EXPECT_EQ(controller->CamScript->TargetHeight, 0);
    soldier().setPosition({-7, 0, -7});
    run(3);
    EXPECT_EQ(controller->CamScript->TargetHeight, 4);
}

}  // namespace
}  // namespace player_test
