#pragma once

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/data/player_info.h"
#include "game/data/settings.h"
#include "game/player/character_inventory.h"
#include "game/player/joystick.h"
#include "game/player/top_down_camera.h"

// Moves one player character as seen from the top-down camera: reads the on-screen joystick,
// turns towards the running direction or the aim point, moves by root motion or a fixed speed,
// keeps to the ground, shrinks its capsule while crouching, drives the animator, rolls, and keeps
// the player's state across level restarts.
struct PrTopDownCharController : engine::Component {
    enum class EAction { Jump = 0, Roll = 1 };
    static constexpr float k_Half = 0.5f;

    int playerNmb = 1;
    engine::Ref<PrPlayerSettings> playerSettings;
    engine::Ref<engine::Renderer> playerSelection;
    std::vector<std::string> playerCtrlMap{
        "Horizontal", "Vertical", "LookX",  "LookY", "FireTrigger",  "Reload", "EquipWeapon", "Sprint",
        "Aim",        "ChangeWTrigger", "Roll", "Use", "Crouch", "ChangeWeapon", "Throw", "Fire",
        "Mouse ScrollWheel"};
    float m_JumpPower = 12;
    float m_GravityMultiplier = 2;
    float m_MoveSpeedMultiplier = 1;
    float m_MoveSpeedSpecialModifier = 1;
    float m_AnimSpeedMultiplier = 1;
    float m_GroundCheckDistance = 0.25f;
    bool useRootMotion = true;
    float PlayerRunSpeed = 1;
    float PlayerAimSpeed = 1;
    float PlayerSprintSpeed = 1;
    float PlayerCrouchSpeed = 0.75f;
    float RunRotationSpeed = 100;
    float AimingRotationSpeed = 25;
    float AnimatorRunDampValue = 0.25f;
    float AnimatorSprintDampValue = 0.2f;
    float AnimatorAimingDampValue = 0.1f;
    engine::Ref<engine::Rigidbody> m_Rigidbody;
    engine::Ref<engine::Animator> charAnimator;
    bool m_IsGrounded = false;
    float m_OrigGroundCheckDistance = 0;
    float m_TurnAmount = 0;
    float m_ForwardAmount = 0;
    float m_CapsuleHeight = 0;
    engine::Vector3 m_CapsuleCenter{0, 0, 0};
    engine::Ref<engine::CapsuleCollider> m_Capsule;
    bool m_Crouching = false;
    bool crouch = false;
    bool b_CanRotate = true;
    bool m_Jump = false;
    float lastJump = 0;
    bool b_canJump = true;
    bool Jumping = false;
    bool Sprinting = false;
    bool Rolling = false;
    float RollStaminaUse = 0.5f;
    EAction evadeAction = EAction::Jump;
    bool m_isDead = false;
    bool m_CanMove = true;
    engine::Ref<engine::GameObject> AimTargetVisual;
    engine::Ref<engine::Transform> AimFinalPos;
    engine::Ref<PrTopDownCamera> CamScript;
    engine::Ref<engine::Transform> m_Cam;
    engine::Vector3 m_Move{0, 0, 0};
    engine::Vector3 smoothMove{0, 0, 0};
    bool JoystickEnabled = true;
    engine::Ref<engine::GameObject> JoystickTarget;
    engine::Ref<engine::GameObject> JoystickLookRot;
    engine::Ref<engine::GameObject> RollVFX;
    engine::Ref<CharacterInventory> Inventory;
    std::vector<engine::Ref<engine::GameObject>> friends;
    engine::Ref<MyJoystick> myjoystick;

    // Engine calls.
    void start() override;
    void update() override;
    void onAnimatorMove() override;
    void onTriggerEnter(engine::Collider& other) override;

    // On-screen buttons.
    void OnBtnClickJump();
    void OnBtnClickCrouch(engine::GameObject* obj);

    void StopMoving(std::string Case);
    void ActivateJoystick(bool IsOn);
    void SetMultiplayerSettings();
    void SavePlayerInfo();
    void LoadPlayerInfo();
    void CreatePlayerInfo();

    // Steps of a frame.
    void Move(engine::Vector3 move, bool crouch, bool jump);
    void UpdateAnimator(engine::Vector3 move);
    void RunningLook(engine::Vector3 Direction);
    void JoystickLook(float h, float v);
    void MouseAim(engine::Vector3 FinalPos);
    void CheckGroundStatus();
    void HandleGroundedMovement(bool crouch, bool jump);
    void HandleAirborneMovement();
    void ScaleCapsuleForCrouching(bool crouch);
    void PreventStandingInLowHeadroom();
    // Footstep sounds come from the inventory's animation event; the controller plays none.
    void PlayFootStepAudio();

    // Animation events of the roll.
    void EndRoll();
    void CantRotate();
    void CanJump(int Value);

    static void reflect(engine::TypeBuilder<PrTopDownCharController>& t);

    // The view yaw, in degrees: that of the rig of the camera the player sees (the follow camera's
    // parent, or with the follow camera switched off the main camera's). The stick steers by it.
    float cameraRigYaw() const;

private:
    engine::Vector2 padStick() const;
    // Turns towards `to` by the interpolation factor, keeping only the yaw.
    void turnTowards(const engine::Quaternion& to, float factor);
    // The sphere cast over the standing capsule's height: something is in the way of standing up.
    bool headroomBlocked();
    // Fills the saved player state from this character.
    void writePlayerInfo(PrPlayerInfo& info) const;
};
