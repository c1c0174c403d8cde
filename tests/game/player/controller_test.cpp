/*
 * Drives one soldier, or a few, through a small physics world and checks steering, aiming,
 * rolling, crouching, falling and the saved player info. Most tests share a fixture that puts a
 * player on a floor and runs the first frame, which wires up the controller's parts. Tests then
 * either feed input and let frames pass, or call a controller method directly and read the heading
 * or the fields. Direct calls use the length of the last frame, so a tick with the wanted dt has
 * to come before them. Tests that need a different start build a sandbox of their own.
 */
#include <cmath>

#include "engine/ui/graphics.h"
#include "game/combat/char_inventory.h"
#include "game/combat/weapon.h"
#include "game/player/environment_zone.h"
#include "player_fixture.h"

namespace player_test {
namespace {

// Where the character is after holding the stick for a second.
struct Outcome {
    engine::Vector3 position;
    float yaw;
};

// Builds a new world for every call, so two outcomes differ through the stick offset alone. The
// tick before the stick lets the character start up first.
Outcome holdFor(engine::Vector2 offset, int frames) {
    PlayerSandbox s;
    s.floor();
    s.spawnPlayer();
    s.world.tick(kDt);
    s.holdStick(offset);
    s.run(frames);
    return {s.soldier().position(), s.yaw()};
}

// The soldier stands on the floor with its start already done. A test that must change something
// before the start spawns another player or uses a sandbox.
class Controller : public PlayerWorld {
protected:
    void SetUp() override {
        floor();
        spawnPlayer();
        world.tick(kDt);
        // Read after the tick, once the controller has started. If the cast fails, the assertion
        // ends the test here and the body does not run.
        inventory = dynamic_cast<PrTopDownCharInventory*>(controller->Inventory.get());
        ASSERT_NE(inventory, nullptr);
    }
    // Faces the character along +Z (yaw 0).
    void faceForward() { soldier().setRotation(engine::Quaternion::identity()); }
    // The value the animator receives, which is eased over time and so lags behind the stick.
    float speedParameter() { return controller->charAnimator->getFloat("Speed"); }

    PrTopDownCharInventory* inventory = nullptr;
};

TEST_F(Controller, StartMakesTheAimingObjectsAndTakesItsParts) {
    engine::GameObject* target = controller->JoystickTarget.get();
    engine::GameObject* look = controller->JoystickLookRot.get();
    ASSERT_NE(target, nullptr);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(target->name(), "JoystickTarget");
    // The target is a sibling of the soldier, so it does not swing round when the soldier turns.
    // The look object is a child and does turn with it.
    EXPECT_EQ(target->transform().parent(), soldier().parent());
    EXPECT_EQ(look->name(), "JoystickLookRotation");
    EXPECT_EQ(look->transform().parent(), &soldier());
    EXPECT_EQ(controller->m_Cam.get(), &controller->CamScript->getComponentInChildren<engine::Camera>()->transform());
    EXPECT_FLOAT_EQ(controller->m_CapsuleHeight, 1.8f);
    EXPECT_FLOAT_EQ(controller->m_OrigGroundCheckDistance, 0.25f);
    EXPECT_TRUE(controller->m_Rigidbody->freezeRotation());
    // Joystick aiming hides the ground marker.
    EXPECT_TRUE(controller->JoystickEnabled);
    EXPECT_FALSE(controller->AimTargetVisual->activeSelf());
    // Player 1 reads the plain axis names; later players get their number added, as in LookY2.
    EXPECT_EQ(controller->playerCtrlMap.at(2), "LookX");
    EXPECT_TRUE(controller->m_IsGrounded);
}

TEST_F(Controller, LaterPlayersReadTheirOwnInputsAndAlwaysAimWithTheSticks) {
    engine::GameObject& root = world.instantiate(content->loadTemplate("characters/player"), {5, 0, 5},
                                                 engine::Quaternion::identity());
    auto* second = root.getComponentInChildren<PrTopDownCharController>();
    // The number and the flag are set before the first frame because the start reads them: it
    // picks the axis names and turns the joystick flag back on for player 2.
    second->playerNmb = 2;
    second->JoystickEnabled = false;
    world.tick(kDt);
    EXPECT_EQ(second->playerCtrlMap.at(0), "Horizontal2");
    EXPECT_EQ(second->playerCtrlMap.at(3), "LookY2");
    EXPECT_TRUE(second->JoystickEnabled);
    EXPECT_FALSE(second->AimTargetVisual->activeSelf());
}

// Players 2 to 4 play on pads: their own movement axes steer them, the on-screen stick only player 1.
TEST_F(Controller, APadPlayerWalksByItsOwnAxesAndNotByTheOnScreenStick) {
    engine::GameObject& root = world.instantiate(content->loadTemplate("characters/player"), {6, 0, 0},
                                                 engine::Quaternion::identity());
    auto* second = root.getComponentInChildren<PrTopDownCharController>();
    second->playerNmb = 2;
    world.tick(kDt);
    const engine::Vector3 firstAt = soldier().position(), secondAt = second->transform().position();

    // The on-screen stick is pushed while pad 2 is at rest, so a movement of player 2 could only
    // come from the wrong source.
    holdStick({60, 0});
    run(30);
    EXPECT_GT((soldier().position() - firstAt).magnitude(), 0.5f) << "the stick walks player 1";
    EXPECT_LT((second->transform().position() - secondAt).magnitude(), 0.05f) << "and leaves player 2 standing";

    // Player 1 must stand still before its position is recorded, or its slowing down would look
    // like a reaction to pad 2.
    input.pointerUp(1, kStick);
    run(60);  // player 1 comes to rest
    const engine::Vector3 firstStopped = soldier().position();
    input.setAxis("Horizontal2", 0.3f);
    world.tick(kDt);
    run(60);
    const engine::Vector3 moved = second->transform().position() - secondAt;
    // The direction that stick-right has on the ground, as seen from player 2's own camera rig.
    const engine::Vector3 right = engine::Quaternion::euler(0, second->cameraRigYaw(), 0) * engine::Vector3::right();
    // The movement is projected onto that direction, so a long walk the wrong way does not pass.
    EXPECT_GT(engine::Vector3::dot(moved, right), 1.0f) << "player 2 walks the way its stick points";
    EXPECT_LT((soldier().position() - firstStopped).magnitude(), 0.05f) << "player 1 does not hear pad 2";
}

TEST_F(Controller, WithoutAMainCameraStartWarns) {
    PlayerSandbox bare;
    engine::GameObject& root = bare.spawnPlayer();
    // The tag is removed before the first tick, since the start is when the camera is looked for.
    root.getComponentInChildren<engine::Camera>()->gameObject().setTag("Untagged");
    bare.world.tick(kDt);
    EXPECT_TRUE(bare.world.log().contains(
        "Warning: no main camera found. Third person character needs a Camera tagged \"MainCamera\", for "
        "camera-relative controls."));
    EXPECT_FALSE(bare.controller->m_Cam);
}

TEST_F(Controller, TheFollowCameraIsFoundWhileItsRigIsSwitchedOff) {
    // Shared-camera play switches each player's own rig off before the character starts.
    engine::GameObject& shared = world.createObject("SharedCamera");
    // The shared camera carries the main tag, so a plain search by tag could find this one instead
    // of the player's own.
    shared.setTag("MainCamera");
    shared.addComponent<engine::Camera>();
    engine::GameObject& root = world.instantiate(content->loadTemplate("characters/player"), {4, 0, 0},
                                                 engine::Quaternion::identity());
    auto* other = root.getComponentInChildren<PrTopDownCharController>();
    // Switched off before the first frame, so the start has to find a camera that is not active.
    other->CamScript->gameObject().setActive(false);
    world.tick(kDt);
    ASSERT_TRUE(other->m_Cam);
    // The names tell them apart: the player's own is "Camera", the other "SharedCamera".
    EXPECT_EQ(other->m_Cam->gameObject().name(), "Camera");
}

TEST(ControllerMovement, TheStickSteersByTheCameraThePlayerSees) {
    // A shared rig turned 45 degrees; with the follow camera switched off it is the one on screen.
    struct Case {
        bool followCameraOn;
        float heading;  // of stick-up on the ground
    };
    // The shared rig stands in the world in both rows. With the follow camera on, stick-up means
    // heading 0; with it off, the same push has to follow the shared rig's 45 degrees.
    for (const Case c : {Case{true, 0}, Case{false, 45}}) {
        SCOPED_TRACE(c.followCameraOn ? "follow camera" : "shared camera");
        PlayerSandbox s;
        s.floor();
        s.world.instantiate(s.content->loadTemplate("cameras/multiplayer_cam"), {20, 0, 20},
                            engine::Quaternion::euler(0, 45, 0));
        s.spawnPlayer();
        s.controller->CamScript->gameObject().setActive(c.followCameraOn);
        s.world.tick(kDt);
        s.holdStick({0, 300});
        s.run(60);
        const engine::Vector3 p = s.soldier().position();
        EXPECT_GT(p.magnitude(), 1.0f);
        // atan2 with x first measures the angle from +Z towards +X, the way yaw does: equal x and
        // z give 45 degrees.
        EXPECT_NEAR(std::atan2(p.x, p.z) * engine::mathf::Rad2Deg, c.heading, 2.0f);
        EXPECT_NEAR(engine::mathf::deltaAngle(s.yaw(), c.heading), 0, 2.0f);
    }
}

// Deflections of 1, 4 and 60 pixels must end where 300 pixels does, so the length of the push is
// dropped and its direction kept.
TEST(ControllerMovement, AnyStickDeflectionMovesAtFullSpeedInItsDirection) {
    const Outcome reference = holdFor({300, 0}, 50);
    EXPECT_GT(reference.position.x, 1.0f);
    EXPECT_NEAR(reference.position.z, 0, 0.5f);
    EXPECT_NEAR(reference.yaw, 90, 1.0f);
    for (float pixels : {1.0f, 4.0f, 60.0f}) {
        SCOPED_TRACE(testing::Message() << pixels << " pixels");
        const Outcome o = holdFor({pixels, 0}, 50);
        EXPECT_NEAR(o.position.x, reference.position.x, 1e-4f);
        EXPECT_NEAR(o.position.z, reference.position.z, 1e-4f);
        EXPECT_NEAR(o.yaw, reference.yaw, 1e-3f);
    }
}

TEST_F(Controller, WithoutRootMotionTheRunSpeedIsTheTranslationPerSecond) {
    controller->useRootMotion = false;
    controller->PlayerRunSpeed = 2;
    // Facing the way the stick points, so the root motion of the animation only adds speed forward.
    soldier().setRotation(engine::Quaternion::euler(0, 90, 0));
    // One pixel is enough, since the size of the deflection does not matter.
    holdStick({1, 0});
    world.tick(kDt);
    const engine::Vector3 before = soldier().position();
    // Read before the measured frame, as this is the velocity that carries the body through it.
    const engine::Vector3 velocity = controller->m_Rigidbody->velocity();
    world.tick(kDt);
    const float step = soldier().position().x - before.x;
    // One frame: the translation by the run speed plus what the body's velocity carried it.
    EXPECT_NEAR(step, 2 * kDt + velocity.x * kDt, 0.02f);
    EXPECT_FALSE(controller->charAnimator->applyRootMotion);
}

TEST_F(Controller, RunningTurnsAtTenPerSecondAndRollingAtAHundred) {
    // Running for 0.02 s gives 0.02 × 100 × 0.1 = 0.2, and 0.2 of 90 degrees is 18. Rolling for
    // 0.005 s gives 0.5 and so 45. Rolling for 0.02 s gives 2, which is held at 1 and reaches 90
    // in a single frame.
    struct Case {
        bool rolling;
        float dt;
        float yaw;  // after one turn from 0 towards 90
    };
    // The interpolation factor is dt × 100 × 0.1 running and dt × 100 rolling, clamped to 1.
    const Case cases[] = {{false, 0.02f, 18}, {false, 0.05f, 45}, {true, 0.005f, 45}, {true, 0.02f, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.rolling ? "rolling" : "running") << " dt " << c.dt);
        // Sets the frame length that RunningLook uses. The heading is reset after it, because the
        // frame itself might turn the character.
        world.tick(c.dt);
        faceForward();
        controller->Rolling = c.rolling;
        controller->RunningLook({1, 0, 0});
        EXPECT_NEAR(yaw(), c.yaw, 0.05f);
        EXPECT_NEAR(soldier().eulerAngles().x, 0, 1e-3f);
        EXPECT_NEAR(soldier().eulerAngles().z, 0, 1e-3f);
    }
}

TEST_F(Controller, InputBelowAQuarterDoesNotTurn) {
    // These lie under 0.25 both in length and on every axis; (0.2, 0, 0.1) is about 0.22 long. The
    // zero vector has no direction and must leave the heading alone as well.
    for (engine::Vector3 d : {engine::Vector3{0.2f, 0, 0.1f}, engine::Vector3{0, 0, -0.24f}, engine::Vector3{}}) {
        faceForward();
        controller->RunningLook(d);
        EXPECT_NEAR(yaw(), 0, 1e-4f);
    }
    faceForward();
    // Exactly a quarter already turns, so the limit itself belongs to the turning side.
    controller->RunningLook({0, 0, -0.25f});
    EXPECT_GT(std::abs(engine::mathf::deltaAngle(yaw(), 0)), 1.0f);
}

TEST_F(Controller, JoystickAimingTurnsTowardsTheLookAxesAndRestsTwoUnitsAhead) {
    // Aiming turns at dt × 25 per frame: half way in one frame of 0.02 s.
    ASSERT_TRUE(input.setAxis("LookX", 1));
    // Lets a frame pick up the axis and fixes dt at 0.02. The heading is reset afterwards, so the
    // call below accounts for the whole turn.
    world.tick(kDt);
    faceForward();
    controller->JoystickLook(0, 0);
    // 0.02 × 25 is 0.5, half of the 90 degrees towards +X.
    EXPECT_NEAR(yaw(), 45, 0.05f);
    const engine::Vector3 here = soldier().position();
    const engine::Vector3 aim = controller->JoystickTarget->transform().position();
    // The target lies 5 × 10 times the axis value away, so a full push puts it 50 units off.
    EXPECT_NEAR(aim.x - here.x, 50, 1e-3f);
    EXPECT_NEAR(aim.z - here.z, 0, 1e-3f);
    EXPECT_NEAR((controller->AimTargetVisual->transform().position() - aim).magnitude(), 0, 1e-4f);

    // A slight push counts as rest: the offset shrinks to 5 × 10 × 0.1 = 5, and the target is also
    // moved 2 units along the heading, which is +Z here.
    input.setAxis("LookX", 0.1f);
    world.tick(kDt);
    faceForward();
    controller->JoystickLook(0, 0);
    const engine::Vector3 rest = controller->JoystickTarget->transform().position() - soldier().position();
    EXPECT_NEAR(rest.x, 5 * 10 * 0.1f, 1e-3f);
    EXPECT_NEAR(rest.z, 2, 1e-3f);
}

TEST_F(Controller, AimingWithoutTheSticksTurnsTowardsTheAimPoint) {
    world.tick(kDt);
    faceForward();
    // The point lies towards -X, a heading of -90, and half of the turn is -45. The yaw may be
    // reported as 315, which is why deltaAngle does the comparing.
    controller->MouseAim(soldier().position() + engine::Vector3{-5, 0, 0});
    EXPECT_NEAR(std::abs(engine::mathf::deltaAngle(yaw(), -45)), 0, 0.05f);
}

TEST_F(Controller, WhileAimingTheFrameTurnsByTheAimingMode) {
    struct Case {
        bool joystick;
        float heading;  // from 0, after one frame of 0.02 s
    };
    // Joystick aiming at rest keeps the heading; without it the character turns to AimFinalPos.
    const Case cases[] = {{true, 0}, {false, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joystick ? "joystick" : "aim point");
        controller->JoystickEnabled = c.joystick;
        // Eight units towards +X is a heading of 90, and half of that turn in one frame gives the
        // 45 of the second row. The joystick row has the same point and must ignore it.
        controller->AimFinalPos->setPosition(soldier().position() + engine::Vector3{8, 0, 0});
        inventory->Aiming = true;
        faceForward();
        world.tick(kDt);
        EXPECT_NEAR(std::abs(engine::mathf::deltaAngle(yaw(), c.heading)), 0, 0.05f);
    }
}

TEST_F(Controller, WithTheStickAtRestTheCharacterKeepsItsHeadingAndSpeedEasesToZero) {
    holdStick({0, 80});
    run(20);
    const float moving = speedParameter();
    EXPECT_GT(moving, 0.5f);
    input.pointerUp(1, kStick + engine::Vector2{0, 80});
    // One frame for the release to arrive before the heading is recorded.
    world.tick(kDt);
    const float heading = yaw();
    run(10);
    const float easing = speedParameter();
    // Ten frames after the release the value has to lie strictly between moving and zero, which
    // rules out both a sudden stop and no easing at all.
    EXPECT_LT(easing, moving);
    EXPECT_GT(easing, 0);
    run(40);
    EXPECT_NEAR(speedParameter(), 0, 0.01f);
    EXPECT_NEAR(yaw(), heading, 1e-3f);
}

TEST_F(Controller, CrouchedWhileAimingDoesNotMove) {
    // Neither flag blocks movement alone. The second half clears Aiming, leaves crouch set and
    // expects the soldier to walk.
    controller->crouch = true;
    inventory->Aiming = true;
    const engine::Vector3 start = soldier().position();
    holdStick({100, 100});
    run(30);
    // The move vector itself is zero, so the stick is dropped before any movement is worked out
    // from it.
    EXPECT_EQ(controller->m_Move, engine::Vector3::zero());
    EXPECT_NEAR(soldier().position().x, start.x, 1e-3f);
    EXPECT_NEAR(soldier().position().z, start.z, 1e-3f);
    // Not aiming any more, the same stick moves it.
    inventory->Aiming = false;
    run(30);
    EXPECT_GT(soldier().position().x - start.x, 0.3f);
}

TEST_F(Controller, ALowCeilingKeepsTheCapsuleCrouchedUntilTheSpaceIsFree) {
    // The ceiling's underside is at 1.5 m: room for the crouched capsule (1.2 m), not the standing one.
    box("LowCeiling", {6, 1.6f, 0}, {4, 0.2f, 4});
    engine::CapsuleCollider& capsule = *controller->m_Capsule;
    // The call toggles crouch, and it is given no button image to colour.
    controller->OnBtnClickCrouch(nullptr);
    world.tick(kDt);
    EXPECT_TRUE(controller->m_Crouching);
    EXPECT_FLOAT_EQ(capsule.height(), 1.2f);
    // The centre is half the height, 0.6 for 1.2, so the capsule's foot stays on the ground while
    // its top comes down.
    EXPECT_FLOAT_EQ(capsule.center().y, 0.6f);

    // Moved under the ceiling while still crouched, then asked to stand. The order matters: a
    // standing capsule of 1.8 m would not fit below 1.5 m.
    soldier().setPosition({6, 0, 0});
    controller->OnBtnClickCrouch(nullptr);
    run(5);
    // crouch is what the player asks for and m_Crouching is the actual state. Under the ceiling
    // the two differ until there is room.
    EXPECT_FALSE(controller->crouch);
    EXPECT_TRUE(controller->m_Crouching);
    EXPECT_FLOAT_EQ(capsule.height(), 1.2f);

    soldier().setPosition({0, 0, 0});
    world.tick(kDt);
    // No further button press is needed; the first frame in the open brings the capsule back to
    // full height.
    EXPECT_FALSE(controller->m_Crouching);
    EXPECT_FLOAT_EQ(capsule.height(), 1.8f);
    EXPECT_FLOAT_EQ(capsule.center().y, 0.9f);
}

TEST(ControllerMovement, AirborneTheCharacterFallsAtItsGravityMultiple) {
    // Gravity times the multiplier, whatever the body's mass.
    const float g = 9.81f;
    for (float multiplier : {1.0f, 2.0f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << "multiplier " << multiplier);
        PlayerSandbox s;
        // No floor in this world and a start at 100 m, so the character stays in the air during
        // the measured half second.
        s.spawnPlayer({0, 100, 0});
        s.controller->m_GravityMultiplier = multiplier;
        // Two frames pass before the measuring begins, so the start-up does not count towards the
        // fall.
        s.run(2);
        ASSERT_FALSE(s.controller->m_IsGrounded);
        const float before = s.controller->m_Rigidbody->velocity().y;
        s.run(25);
        const float fall = before - s.controller->m_Rigidbody->velocity().y;
        // The velocity gained divided by 0.5 s is the acceleration. With multiplier 2 that is a
        // gain of about 9.81 m/s, or 19.62 m/s².
        EXPECT_NEAR(fall / (25 * kDt), multiplier * g, 0.05f * g);
    }
}

TEST_F(Controller, StandingUnderALowCeilingMarksTheCharacterCrouched) {
    // The underside is at 1.9 m, above the 1.8 m capsule, and still close enough to count as low.
    // The character is marked crouched although crouch was not pressed.
    box("LowCeiling", {0, 1.95f, 0}, {4, 0.1f, 4});
    world.tick(kDt);
    EXPECT_TRUE(controller->m_Crouching);
    EXPECT_TRUE(controller->charAnimator->getBool("Crouch"));
}

TEST_F(Controller, TheCrouchButtonTogglesAndColoursItsImage) {
    engine::Image& image = *world.find("CrouchButton")->getComponent<engine::Image>();
    // Goes through the on-screen button, so the wiring to the controller and the image it colours
    // are tested too.
    ASSERT_TRUE(ui.clickButton("CrouchButton"));
    EXPECT_TRUE(controller->crouch);
    EXPECT_EQ(image.color, engine::Color::red());
    ASSERT_TRUE(ui.clickButton("CrouchButton"));
    EXPECT_FALSE(controller->crouch);
    EXPECT_EQ(image.color, engine::Color::white());
}

TEST_F(Controller, ARollNeedsMoreStaminaThanItCosts) {
    struct Case {
        float stamina;
        bool rolls;
    };
    // A roll costs 0.5 and the stamina has to be greater than that: 0.51 rolls and leaves 0.01,
    // while exactly 0.5 is refused and stays as it was.
    const Case cases[] = {{1.0f, true}, {0.51f, true}, {0.5f, false}, {0.2f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stamina " << c.stamina);
        // Cleared for each row, because a roll still under way would refuse the next one whatever
        // the stamina.
        controller->Rolling = false;
        inventory->ActualStamina = c.stamina;
        controller->OnBtnClickJump();
        EXPECT_EQ(controller->Rolling, c.rolls);
        EXPECT_FLOAT_EQ(inventory->ActualStamina, c.rolls ? c.stamina - 0.5f : c.stamina);
    }
}

TEST_F(Controller, TwoRollsInARowNeedTheStaminaToRefillInBetween) {
    ASSERT_TRUE(ui.clickButton("RollButton"));
    EXPECT_TRUE(controller->Rolling);
    EXPECT_FLOAT_EQ(inventory->ActualStamina, 0.5f);
    // The roll animation turns rotation off and ends the roll with its events.
    run(3);
    EXPECT_EQ(controller->charAnimator->getCurrentStateInfo(0).name, engine::Name("Roll"));
    run(10);
    EXPECT_FALSE(controller->b_CanRotate);
    // 43 frames have passed since the button, enough for the animation's closing event.
    run(30);
    EXPECT_FALSE(controller->Rolling);
    EXPECT_TRUE(controller->b_CanRotate);
    // Resting refills it at half a unit per second.
    EXPECT_NEAR(inventory->ActualStamina, 0.5f + 43 * kDt * 0.5f, 0.02f);

    // Set by hand at the limit and then just above it, which tests the rule without waiting for
    // the refill.
    inventory->ActualStamina = 0.5f;
    controller->OnBtnClickJump();
    EXPECT_FALSE(controller->Rolling);
    inventory->ActualStamina = 0.6f;
    controller->OnBtnClickJump();
    EXPECT_TRUE(controller->Rolling);
    EXPECT_NEAR(inventory->ActualStamina, 0.1f, 1e-6f);
}

TEST_F(Controller, ARollIsRefusedWhileRollingUsingSomethingOrSetToJump) {
    controller->Rolling = true;
    controller->OnBtnClickJump();
    EXPECT_FLOAT_EQ(inventory->ActualStamina, 1);
    // Each reason is taken away before the next is set up, so a refusal has a single cause. The
    // stamina stays at 1 throughout, as a refused roll costs nothing.
    controller->Rolling = false;
    inventory->UsingObject = true;
    controller->OnBtnClickJump();
    EXPECT_FALSE(controller->Rolling);
    inventory->UsingObject = false;
    controller->evadeAction = PrTopDownCharController::EAction::Jump;
    controller->OnBtnClickJump();
    EXPECT_FALSE(controller->Rolling);
    EXPECT_FLOAT_EQ(inventory->ActualStamina, 1);
}

TEST_F(Controller, ARollHidesTheLaserSightAndCancelsTheReload) {
    engine::GameObject& rifle = world.createObject("Rifle");
    engine::GameObject& pistol = world.createObject("Pistol");
    auto* active = rifle.addComponent<PrWeapon>();
    auto* holstered = pistol.addComponent<PrWeapon>();
    active->LaserSight = rifle.addComponent<engine::MeshRenderer>();
    holstered->LaserSight = pistol.addComponent<engine::MeshRenderer>();
    // Both weapons start out reloading with their sights on, so the one left alone can be told
    // from the one that was changed.
    active->Reloading = holstered->Reloading = true;
    active->ActualReloadTime = holstered->ActualReloadTime = 0.5f;
    inventory->Weapon = {&pistol, &rifle};
    // Index 1 is the rifle. The pistol in slot 0 is the holstered one, and its values must survive
    // the roll.
    inventory->ActiveWeapon = 1;
    controller->OnBtnClickJump();
    EXPECT_TRUE(controller->Rolling);
    EXPECT_FALSE(active->LaserSight->enabled());
    EXPECT_FALSE(active->Reloading);
    EXPECT_EQ(active->ActualReloadTime, 0);
    // Only the weapon in hand.
    EXPECT_TRUE(holstered->LaserSight->enabled());
    EXPECT_TRUE(holstered->Reloading);
    EXPECT_EQ(holstered->ActualReloadTime, 0.5f);
}

TEST_F(Controller, ARollWithAnEmptyHandStillRolls) {
    // The active slot holds no weapon, so there is no sight to hide and no reload to cancel, and
    // the roll must go on without either.
    inventory->Weapon = {nullptr, nullptr};
    inventory->ActiveWeapon = 1;
    controller->OnBtnClickJump();
    EXPECT_TRUE(controller->Rolling);
    EXPECT_FLOAT_EQ(inventory->ActualStamina, 0.5f);
}

TEST_F(Controller, EnteringAZoneSetsTheFollowCameraHeightOnlyForATaggedZoneWithItsMarker) {
    struct Case {
        const char* tag;
        bool marker;
        float height;
    };
    const Case cases[] = {{"EnvZone", true, 7}, {"EnvZone", false, 0}, {"Untagged", true, 0}};
    // Zones stay in the world after their row, so each gets its own place. The first spans 8.5 to
    // 11.5 and the next stands at 20, which keeps the soldier out of two at once.
    float x = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << (c.marker ? " with" : " without") << " a zone");
        // Put back to 0, so a height of 7 from the first row cannot be mistaken for the result of
        // a later one.
        controller->CamScript->TargetHeight = 0;
        engine::GameObject& zone = box("Zone", {x, 1, 0}, {3, 2, 3});
        zone.setTag(c.tag);
        // As a trigger the box reports the soldier's entry instead of pushing it out.
        zone.getComponent<engine::BoxCollider>()->setIsTrigger(true);
        if (c.marker) zone.addComponent<PrEnvironmentZone>()->CameraHeight = 7;
        soldier().setPosition({x, 0, 0});
        run(3);
        EXPECT_EQ(controller->CamScript->TargetHeight, c.height);
        x += 10;
    }
}

TEST_F(Controller, OnlyGameOverStopsTheCharacter) {
    // The method takes the reason as text, and any other text than "GameOver" should leave the
    // character alone; "Paused" stands for those here.
    controller->StopMoving("Paused");
    EXPECT_TRUE(controller->m_CanMove);
    EXPECT_FALSE(inventory->isDead);
    controller->StopMoving("GameOver");
    EXPECT_FALSE(controller->m_CanMove);
    EXPECT_FALSE(controller->b_CanRotate);
    EXPECT_TRUE(inventory->isDead);
    // A stopped character neither turns nor aims.
    inventory->Aiming = true;
    const float heading = yaw();
    holdStick({-100, 0});
    run(10);
    // The flag was set after the stop and has to be cleared by the frames that follow.
    EXPECT_FALSE(inventory->Aiming);
    EXPECT_NEAR(yaw(), heading, 1e-4f);
    EXPECT_EQ(controller->m_ForwardAmount, 0);
}

TEST_F(Controller, PlayerInfoIsCreatedSavedAndLoaded) {
    engine::GameObject& weapon = world.createObject("Pistol");
    auto* gun = weapon.addComponent<PrWeapon>();
    gun->ActualBullets = 7;
    gun->ActualClips = 2;
    inventory->Weapon = {&weapon};
    // One weapon in hand against a maximum of two, so the saved lists have to be filled up to two
    // entries.
    inventory->actualWeaponTypes = {3};
    inventory->Health = 150;
    inventory->ActualHealth = 120;
    inventory->grenadesCount = 3;
    controller->CreatePlayerInfo();
    EXPECT_TRUE(world.log().contains("player Info NOT found - Saving Info"));
    ASSERT_TRUE(PrPlayerInfo::player1);
    // The saving below writes into this same object, so the reference shows the new values without
    // being fetched again.
    PrPlayerInfo& info = *PrPlayerInfo::player1;
    EXPECT_EQ(info.gameObject().name(), "playerInfo_1");
    EXPECT_EQ(info.playerNumber, 1);
    EXPECT_TRUE(info.usingJoystick);
    EXPECT_EQ(info.playerName, "Soldier");
    EXPECT_EQ(info.health, 150);
    EXPECT_EQ(info.actualHealth, 120);
    EXPECT_EQ(info.grenades, 3);
    EXPECT_EQ(info.maxWeaponCount, 2);
    // The second slot is empty.
    EXPECT_EQ(info.weapons, (std::vector<int>{3, 0}));
    EXPECT_EQ(info.weaponsAmmo, (std::vector<int>{7, 0}));
    EXPECT_EQ(info.weaponsClips, (std::vector<int>{2, 0}));

    // Saving again has to update the existing info from the live values.
    inventory->ActualHealth = 40;
    inventory->grenadesCount = 2;
    gun->ActualBullets = 1;
    controller->SavePlayerInfo();
    EXPECT_TRUE(world.log().contains("Saving Player Info"));
    EXPECT_EQ(info.actualHealth, 40);
    EXPECT_EQ(info.grenades, 2);
    EXPECT_EQ(info.weaponsAmmo.at(0), 1);

    // The stored flag and the live values are now made to differ, so a match after loading proves
    // that the values came from the info.
    info.usingJoystick = false;
    inventory->Health = 1;
    inventory->ActualHealth = 1;
    inventory->grenadesCount = 9;
    controller->LoadPlayerInfo();
    EXPECT_TRUE(world.log().contains("player Info found - Loading Info"));
    EXPECT_FALSE(controller->JoystickEnabled);
    EXPECT_EQ(inventory->Health, 150);
    EXPECT_EQ(inventory->ActualHealth, 40);
    EXPECT_EQ(inventory->grenadesCount, 2);
}

TEST_F(Controller, LoadingWithoutSavedWeaponsKeepsTheGrenades) {
    controller->CreatePlayerInfo();
    PrPlayerInfo::player1->weapons.clear();
    // Saved grenades are 0 and live ones 4. With no weapons saved, loading must leave the 4 in
    // place.
    PrPlayerInfo::player1->grenades = 0;
    inventory->grenadesCount = 4;
    controller->LoadPlayerInfo();
    EXPECT_EQ(inventory->grenadesCount, 4);
}

TEST_F(Controller, EachPlayerTurnsRelativeToItsOwnCameraRig) {
    // The same stick direction (screen right) means a different ground direction under each rig.
    struct Case {
        float rigYaw;
        float heading;
    };
    // Screen right is 90 degrees clockwise from the rig's yaw: 0 gives 90, 90 gives 180 and -45
    // gives 45.
    const Case cases[] = {{0, 90}, {90, 180}, {-45, 45}};
    // Makes the last frame 0.02 s long, which the full turn of a roll depends on.
    world.tick(kDt);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "rig yaw " << c.rigYaw);
        controller->CamScript->transform().setRotation(engine::Quaternion::euler(0, c.rigYaw, 0));
        faceForward();
        controller->Rolling = true;  // a full turn in one frame of 0.02 s
        controller->RunningLook({1, 0, 0});
        EXPECT_NEAR(std::abs(engine::mathf::deltaAngle(yaw(), c.heading)), 0, 0.05f);
    }
}

}  // namespace
}  // namespace player_test
