// The sandbox level played through input: the character walks, its camera follows, it takes a weapon
// from a rack, shoots, reloads and throws through its inventory, and dies under a hostile dummy's fire.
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
#include "game/combat/char_inventory.h"
#include "game/player/top_down_camera.h"

namespace {

// Hears what the game setup hears of a death.
struct DeathWitness : engine::Component {
    std::vector<int> died;
    std::vector<int> frags;
    void PlayerDied(int player) { died.push_back(player); }
    void NewFrag(int team) { frags.push_back(team); }
    static void reflect(engine::TypeBuilder<DeathWitness>& t) {
        t.operation("PlayerDied", &DeathWitness::PlayerDied);
        t.operation("NewFrag", &DeathWitness::NewFrag);
    }
};

class Sandbox : public ::testing::Test {
protected:
    void SetUp() override {
        desktop::registerAllTypes();
        engine::registerType<DeathWitness>("SandboxTestDeathWitness");
        engine::Content& content = engine::installContent(world);
        engine::platformServices(world).setBridge(desktop::makeStandIn(world, std::filesystem::path("none")));
        input.loadMap(content.root() / "input.json");
        ASSERT_TRUE(world.loadSceneNow("Sandbox"));
        // The game setup spawns the character in the first frame; it starts in the second.
        step(2);
        controller = world.findObjectOfType<PrTopDownCharController>();
        ASSERT_NE(controller, nullptr);
        inventory = controller->getComponent<PrTopDownCharInventory>();
        ASSERT_NE(inventory, nullptr);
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
    // Stands in the rack's zone and presses use; the pick-up animation hands the weapon over.
    void takeWeaponFrom(const char* rack) {
        soldier().setPosition(world.find(rack)->transform().position());
        step(3);
        input.tap("Use");
        step(40);
    }
    void tapButton(const char* name) {
        input.tap(name);
        step(1);
    }

    PrTopDownCharController* controller = nullptr;
    PrTopDownCharInventory* inventory = nullptr;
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
    const float stamina = controller->Inventory->stamina();
    ASSERT_TRUE(ui.clickButton("RollButton"));
    EXPECT_TRUE(controller->Rolling);
    EXPECT_FLOAT_EQ(controller->Inventory->stamina(), stamina - controller->RollStaminaUse);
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

TEST_F(Sandbox, HoldingFireShootsTheDummyAheadWithThePickedUpRifle) {
    EXPECT_EQ(inventory->currentWeapon(), nullptr);
    takeWeaponFrom("RifleStand");
    PrWeapon* rifle = inventory->currentWeapon();
    ASSERT_NE(rifle, nullptr);
    EXPECT_EQ(rifle->gameObject().name(), "Player_Rifle");
    EXPECT_FALSE(inventory->UsingObject);

    soldier().setPosition({0, 0, 0});
    soldier().setRotation(engine::Quaternion::identity());
    TargetDummy* ahead = world.find("Dummy2")->getComponentInChildren<TargetDummy>();
    ASSERT_NE(ahead, nullptr);
    const int before = ahead->damageTaken;
    input.press("Fire");
    step(70);
    input.release("Fire");
    step(30);
    EXPECT_GT(ahead->damageTaken, before);
    // The first shot at the press, then one every half second of holding.
    EXPECT_EQ(rifle->ActualBullets, rifle->Bullets - 3);
    for (const engine::LogEntry& e : world.log().entries()) EXPECT_NE(e.level, engine::LogLevel::Error) << e.text;
}

TEST_F(Sandbox, ThePlayerFightsDiesUnderTheHostileDummyAndTheGameSetupHearsIt) {
    auto* witness = world.find("GameSetup")->addComponent<DeathWitness>();
    takeWeaponFrom("RifleStand");
    PrWeapon* rifle = inventory->currentWeapon();
    ASSERT_NE(rifle, nullptr);

    // Shoot the dummy ahead through the on-screen button.
    soldier().setPosition({0, 0, 0});
    soldier().setRotation(engine::Quaternion::identity());
    TargetDummy* ahead = world.find("Dummy2")->getComponentInChildren<TargetDummy>();
    const int before = ahead->damageTaken;
    input.press("Fire");
    step(2);
    input.release("Fire");
    step(30);
    EXPECT_GT(ahead->damageTaken, before);
    EXPECT_EQ(rifle->ActualBullets, rifle->Bullets - 1);

    // Reload from the input map: a clip goes, the magazine fills once the reload time has passed.
    const int clips = rifle->ActualClips;
    tapButton("Reload");
    EXPECT_TRUE(rifle->Reloading);
    EXPECT_FALSE(inventory->CanShoot);
    EXPECT_TRUE(inventory->quickReloadPanel->activeSelf());
    step(100);
    EXPECT_FALSE(rifle->Reloading);
    EXPECT_TRUE(inventory->CanShoot);
    EXPECT_EQ(rifle->ActualBullets, rifle->Bullets);
    EXPECT_EQ(rifle->ActualClips, clips - 1);
    EXPECT_FALSE(inventory->quickReloadPanel->activeSelf());

    // A grenade leaves the left hand at the throw animation's release.
    const int grenades = inventory->grenadesCount;
    tapButton("Throw");
    EXPECT_TRUE(inventory->isThrowing);
    step(60);
    EXPECT_FALSE(inventory->isThrowing);
    EXPECT_EQ(inventory->grenadesCount, grenades - 1);
    EXPECT_NE(world.find("Grenade(Clone)"), nullptr);

    // Within the hostile dummy's reach the character is shot until it dies.
    soldier().setPosition({-10, 0, -3});
    int frames = 0;
    while (!inventory->isDead && frames < 60 * 30) {
        step(1);
        ++frames;
    }
    ASSERT_TRUE(inventory->isDead);
    EXPECT_EQ(inventory->enemyTeam, 1);
    EXPECT_EQ(witness->died, std::vector<int>{1});
    EXPECT_EQ(witness->frags, std::vector<int>{1});
    EXPECT_EQ(inventory->gameObject().tag(), "Untagged");
    step(2);
    EXPECT_EQ(world.find("PlayerHUD"), nullptr);
    // The game setup counts the slot as dead: the start button cannot bring it back without lives.
    input.tap("Player1Start");
    step(2);
    EXPECT_TRUE(world.log().contains("Player can´t respawn, you must restart the game using F5"));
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
