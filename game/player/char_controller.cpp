/*
 * Moves and turns a player character from stick, pad or mouse input and keeps its animator,
 * capsule and rigidbody in step. The start method fetches the components that the rest relies on,
 * so it has to come first. Each update picks a facing, turns the input into the character's own
 * frame and hands it to the move step, which checks the ground, handles jump or fall, fits the
 * capsule and feeds the animator. Buttons and animation events only change flags or triggers that
 * later frames act on. The inventory supplies the aiming, stamina and object-use state that gates
 * much of this.
 */
#include "game/player/char_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "game/data/messages.h"
#include "game/data/utils.h"
#include "game/player/environment_zone.h"

namespace {

// Animator states from which a jump may start.
constexpr const char* kJumpStates[] = {"Grounded", "Grounded_Unarmed", "Aiming", "Grounded_Armed_Crouch",
                                       "Grounded_Unarmed_Crouch"};

}  // namespace

// ---- engine calls ---------------------------------------------------------------------------

void PrTopDownCharController::start() {
    Inventory = getComponent<CharacterInventory>();

    const engine::Vector3 here = transform().position();
    // The aim target shares the character's parent instead of being its child, so it doesn't swing
    // round when the character turns.
    engine::GameObject& target = world().createObject("JoystickTarget");
    if (engine::Transform* parent = transform().parent()) target.transform().setParent(parent);
    target.transform().setPosition(here);
    JoystickTarget = &target;
    // This helper is a child at the character's own position: pointing it at something yields the
    // rotation the body should turn towards.
    engine::GameObject& lookRotation = world().createObject("JoystickLookRotation");
    lookRotation.transform().setParent(&transform());
    lookRotation.transform().setPosition(here);
    JoystickLookRot = &lookRotation;

    if (engine::Camera::mainCamera(world())) {
        // The follow camera may be switched off (shared-camera play), so inactive children count.
        if (CamScript) {
            if (auto* camera = CamScript->getComponentInChildren<engine::Camera>(true)) m_Cam = &camera->transform();
        }
    } else {
        log().warning(
            "Warning: no main camera found. Third person character needs a Camera tagged \"MainCamera\", for "
            "camera-relative controls.");
    }

    charAnimator = getComponent<engine::Animator>();
    m_Rigidbody = getComponent<engine::Rigidbody>();
    m_Capsule = getComponent<engine::CapsuleCollider>();
    // The standing size is kept because crouching shrinks the live capsule, and standing up
    // restores these values.
    m_CapsuleHeight = m_Capsule->height();
    m_CapsuleCenter = m_Capsule->center();
    // Adds to the constraints already set, so position locks survive. Physics then can't tip the
    // body over; turning is done through the transform.
    m_Rigidbody->setConstraints(m_Rigidbody->constraints() | engine::RigidbodyConstraints::FreezeRotation);
    // Jumping and rising overwrite the live check distance, so the configured one is kept to be
    // restored when falling.
    m_OrigGroundCheckDistance = m_GroundCheckDistance;

    SetMultiplayerSettings();
    if (playerSettings) {
        // The control map must be settled before the first update, because pad movement and stick
        // aiming read their axis names from it. Players from 2 up also switch to stick aiming
        // here.
        playerCtrlMap = PrUtils::SetMultiplayerInputs(playerNmb, *playerSettings, playerCtrlMap);
        if (playerNmb >= 2) JoystickEnabled = true;
    }
    if (AimTargetVisual) AimTargetVisual->setActive(!JoystickEnabled);

    friends.clear();
    for (engine::GameObject* ally : world().findGameObjectsWithTag("AIPlayer")) {
        friends.emplace_back(ally);
        ally->sendMessage(kFindPlayers);
    }
}

void PrTopDownCharController::update() {
    // A dead or stopped character still feeds zeros to the animator, so its damped values settle
    // at rest instead of freezing at the last movement.
    if (m_isDead || !m_CanMove) {
        m_TurnAmount = 0;
        m_ForwardAmount = 0;
        Inventory->setAiming(false);
        UpdateAnimator(engine::Vector3::zero());
        return;
    }
    if (!myjoystick) {
        if (engine::GameObject* area = find("joystickArea")) myjoystick = area->getComponent<MyJoystick>();
    }
    const engine::Vector2 stick = playerNmb >= 2 ? padStick() : myjoystick->input;
    float h = stick.x;
    float v = stick.y;
    // Crouching while aiming pins the character in place, but the facing step below still lets it
    // turn.
    if (crouch && Inventory->aiming()) {
        h = 0;
        v = 0;
    }

    // Facing follows the movement unless the character aims; a roll follows the movement even
    // while aiming. When aiming, the joystick flag decides between the stick and the aim
    // transform's position.
    if (b_CanRotate) {
        if (!Inventory->aiming() || Rolling) RunningLook({h, 0, v});
        else if (JoystickEnabled) JoystickLook(h, v);
        else MouseAim(AimFinalPos->position());
    }

    // Only the direction of the stick counts: (0.3, 0.4) becomes (0.6, 0.8), so diagonals aren't
    // faster and a light push isn't slower. The modifier then sets the length.
    m_Move = engine::Vector3{h, 0, v}.normalized() * m_MoveSpeedSpecialModifier;
    // Screen-relative input into the character's own frame.
    m_Move = engine::Quaternion::euler(0, cameraRigYaw() - transform().eulerAngles().y, 0) * m_Move;

    Move(m_Move, crouch, m_Jump);
    // A jump request lasts for a single move step, whether or not the jump was allowed.
    m_Jump = false;
    Sprinting = false;

    // The stopped branch above clears aiming, so a character that always aims has it set again on
    // each active frame.
    if (Inventory->aimsAlways()) {
        Inventory->setAiming(true);
        charAnimator->setBool("Aiming", true);
    }
    Inventory->setUsingStamina(Sprinting);
}

// Players 2 to 4 play on pads: their movement axes are the stick, as a unit vector like the joystick's.
engine::Vector2 PrTopDownCharController::padStick() const {
    const auto& input = world().service<engine::InputSystem>();
    return engine::Vector2{input.getAxis(playerCtrlMap.at(0)), input.getAxis(playerCtrlMap.at(1))}.normalized();
}

// Turns the animation's displacement into a velocity: 0.1 units in 0.02 seconds gives 5 units per
// second at a multiplier of 1. The zero-time check avoids dividing by zero, and the body's own
// vertical speed is kept so that gravity still works.
void PrTopDownCharController::onAnimatorMove() {
    const float dt = deltaTime();
    if (!m_IsGrounded || dt <= 0) return;
    engine::Vector3 velocity = charAnimator->deltaPosition() * m_MoveSpeedMultiplier / dt;
    velocity.y = m_Rigidbody->velocity().y;
    m_Rigidbody->setVelocity(velocity);
}

void PrTopDownCharController::onTriggerEnter(engine::Collider& other) {
    if (!other.gameObject().compareTag("EnvZone") || !CamScript) return;
    // The height stays in force after leaving the zone, until another zone with this component is
    // entered.
    if (auto* zone = other.getComponent<PrEnvironmentZone>()) CamScript->TargetHeight = zone->CameraHeight;
}

// ---- on-screen buttons ----------------------------------------------------------------------

void PrTopDownCharController::OnBtnClickJump() {
    // Stamina must exceed the cost: with a cost of 10, exactly 10 is refused. The rolling flag
    // stays set until the end-of-roll event, which blocks a second roll and a second charge in
    // between.
    if (Rolling || Inventory->usingObject() || !(Inventory->stamina() > RollStaminaUse) ||
        evadeAction != EAction::Roll) {
        return;
    }
    Rolling = true;
    Inventory->interruptWeapon();
    Inventory->setStamina(Inventory->stamina() - RollStaminaUse);
    charAnimator->setTrigger("Roll");
    if (RollVFX) world().instantiate(*RollVFX, transform().position(), engine::Quaternion::identity());
}

void PrTopDownCharController::OnBtnClickCrouch(engine::GameObject* obj) {
    crouch = !crouch;
    if (!obj) return;
    if (auto* image = obj->getComponent<engine::Image>()) {
        image->color = crouch ? engine::Color::red() : engine::Color::white();
    }
}

// ---- other operations -----------------------------------------------------------------------

void PrTopDownCharController::StopMoving(std::string Case) {
    // Any other case is ignored. Clearing the move flag keeps update in its stopped branch, so a
    // late end-of-roll event that allows rotation again still can't turn the character.
    if (Case != "GameOver") return;
    m_CanMove = false;
    b_CanRotate = false;
    charAnimator->setTrigger("GameOver");
    Inventory->markDead();
}

void PrTopDownCharController::ActivateJoystick(bool IsOn) { AimTargetVisual->setActive(!IsOn); }

// Players count from 1 and colours from 0, so player 2 takes the colour at index 1. A number
// without a colour leaves the marker's tint as it was.
void PrTopDownCharController::SetMultiplayerSettings() {
    if (!playerSelection || !playerSettings) return;
    const std::vector<engine::Color>& colours = playerSettings->playerColor;
    const int index = playerNmb - 1;
    if (index < 0 || index >= static_cast<int>(colours.size())) return;
    playerSelection->material().setColor("_TintColor", colours[static_cast<std::size_t>(index)]);
}

void PrTopDownCharController::SavePlayerInfo() {
    log().info("Saving Player Info");
    // Needs the persistent info to exist already, as it is dereferenced unchecked; the create
    // operation is what adds one.
    PrPlayerInfo& info = *PrPlayerInfo::player1;
    writePlayerInfo(info);
}

void PrTopDownCharController::LoadPlayerInfo() {
    log().info("player Info found - Loading Info");
    const PrPlayerInfo& info = *PrPlayerInfo::player1;
    // Restores the joystick flag and the inventory only; the stored player number is not read
    // back.
    JoystickEnabled = info.usingJoystick;
    Inventory->readPlayerInfo(info);
}

void PrTopDownCharController::CreatePlayerInfo() {
    log().info("player Info NOT found - Saving Info");
    engine::GameObject& holder = world().createObject("playerInfo_" + std::to_string(playerNmb));
    holder.addComponent<PrPlayerInfo>();
    // The first player info stays the persistent one; a later one removes itself at creation.
    writePlayerInfo(*PrPlayerInfo::player1);
}

// Shared by saving and creating, so both store the same set. The inventory is fetched in start, so
// an earlier call records just the number and the joystick flag.
void PrTopDownCharController::writePlayerInfo(PrPlayerInfo& info) const {
    info.playerNumber = playerNmb;
    info.usingJoystick = JoystickEnabled;
    if (Inventory) Inventory->writePlayerInfo(info);
}

// ---- steps of a frame -----------------------------------------------------------------------

void PrTopDownCharController::Move(engine::Vector3 move, bool crouch, bool jump) {
    // Using an object suspends the whole step, animator included. Otherwise the order matters: the
    // ground check picks the grounded or airborne path, a jump clears the grounded flag before the
    // capsule is fitted, and the animator comes last to see the results.
    if (Inventory->usingObject()) return;
    CheckGroundStatus();
    m_TurnAmount = move.x;
    m_ForwardAmount = move.z;
    if (m_IsGrounded) HandleGroundedMovement(crouch, jump);
    else HandleAirborneMovement();
    ScaleCapsuleForCrouching(crouch);
    PreventStandingInLowHeadroom();
    UpdateAnimator(move);
}

void PrTopDownCharController::UpdateAnimator(engine::Vector3 move) {
    const float dt = deltaTime();
    engine::Animator& animator = *charAnimator;
    animator.setFloat("Y", m_ForwardAmount, AnimatorAimingDampValue, dt);
    animator.setFloat("X", m_TurnAmount, AnimatorAimingDampValue, dt);
    // Sprinting reports a fixed 2, while other movement reports the length of the move vector,
    // which is the special speed modifier when the stick is pushed.
    if (Sprinting) animator.setFloat("Speed", 2, AnimatorRunDampValue, dt);
    else animator.setFloat("Speed", move.magnitude(), AnimatorSprintDampValue, dt);
    animator.setBool("Crouch", m_Crouching);
    animator.setBool("OnGround", m_IsGrounded);

    if (m_IsGrounded && move.magnitude() > 0) {
        if (!Inventory->aiming() || Rolling) {
            if (Inventory->usingObject()) {
                animator.applyRootMotion = false;
            } else if (useRootMotion) {
                // With root motion the animation carries the body through the animator callback,
                // so no translation is added here; doing both would move it twice.
                animator.applyRootMotion = true;
            } else if (!Rolling) {
                // A roll without root motion enabled skips this branch and keeps the value set by
                // the ground check, so the roll animation itself moves the character. For the
                // rest, a run speed of 5 over 0.02 seconds moves a unit vector 0.1 units, in self
                // space because the vector is already in the character's frame.
                const float speed = Sprinting ? PlayerSprintSpeed : (crouch ? PlayerCrouchSpeed : PlayerRunSpeed);
                transform().translate(move * speed * dt, engine::Space::Self);
                animator.applyRootMotion = false;
            }
        } else {
            transform().translate(move * PlayerAimSpeed * dt, engine::Space::Self);
            animator.applyRootMotion = false;
        }
        // The animation multiplier applies only while moving on the ground; idle and airborne
        // animations play at normal rate.
        animator.speed = m_AnimSpeedMultiplier;
    } else {
        animator.speed = 1;
    }
}

void PrTopDownCharController::RunningLook(engine::Vector3 Direction) {
    // A stick near rest keeps the current facing, and it also keeps a zero vector out of the look
    // rotation, which has no direction to work with.
    if (Direction.magnitude() < 0.25f) return;
    const engine::Vector3 d = engine::Quaternion::euler(0, cameraRigYaw(), 0) * Direction;
    // Rolling turns ten times as fast: at a rotation speed of 10 and a 0.02 second frame, the
    // factor is 0.2 instead of 0.02.
    const float rate = Rolling ? RunRotationSpeed : RunRotationSpeed * 0.1f;
    turnTowards(engine::Quaternion::lookRotation(d), deltaTime() * rate);
}

void PrTopDownCharController::JoystickLook(float /*h*/, float /*v*/) {
    engine::Transform& target = JoystickTarget->transform();
    // Takes the character's rotation so that the target's forward, used for the resting offset
    // below, is the way the character faces.
    target.setRotation(transform().rotation());
    auto& input = world().service<engine::InputSystem>();
    const float lx = input.getAxis(playerCtrlMap.at(2));
    const float ly = input.getAxis(playerCtrlMap.at(3));
    // The offset is scaled twice, by 10 here and by 5 on the next line, so a full push on one axis
    // puts the target 50 units away in the camera's direction.
    const engine::Vector3 offset = engine::Quaternion::euler(0, cameraRigYaw(), 0) * engine::Vector3{10 * lx, 0, 10 * ly};
    target.setPosition(transform().position() + offset * 5);
    // At rest the aim point stays two units ahead.
    if (std::abs(lx) <= 0.2f && std::abs(ly) <= 0.2f) target.setLocalPosition(target.localPosition() + target.forward() * 2);

    // The helper must be aimed after the target has its final position for this frame, since its
    // rotation is what the body turns towards.
    engine::Transform& look = JoystickLookRot->transform();
    look.lookAt(target.position());
    if (AimTargetVisual) {
        AimTargetVisual->transform().setPosition(target.position());
        AimTargetVisual->transform().lookAt(transform().position());
    }
    turnTowards(look.rotation(), deltaTime() * AimingRotationSpeed);
}

void PrTopDownCharController::MouseAim(engine::Vector3 FinalPos) {
    // The helper moves and turns with the body, so it is aimed afresh on each call rather than
    // once.
    engine::Transform& look = JoystickLookRot->transform();
    look.lookAt(FinalPos);
    turnTowards(look.rotation(), deltaTime() * AimingRotationSpeed);
}

void PrTopDownCharController::CheckGroundStatus() {
    auto& physics = world().service<engine::PhysicsWorld>();
    engine::RaycastHit hit;
    // The ray starts 0.1 above the transform's position, so a distance of 0.2 reaches 0.1 below
    // it. The 0.025 set by a jump ends 0.075 above it, which keeps the floor just left from
    // counting as ground.
    m_IsGrounded = physics.raycast(transform().position() + engine::Vector3::up() * 0.1f, engine::Vector3::down(), hit,
                                   m_GroundCheckDistance, engine::kAllLayers);
    charAnimator->applyRootMotion = m_IsGrounded;
}

void PrTopDownCharController::HandleGroundedMovement(bool crouch, bool jump) {
    // Crouching blocks jumps, and the base layer must be in one of the listed states, so a jump
    // can't start in the middle of another action.
    if (!jump || crouch) return;
    const engine::AnimatorStateInfo state = charAnimator->getCurrentStateInfo(0);
    const bool canJump = std::any_of(std::begin(kJumpStates), std::end(kJumpStates),
                                     [&](const char* name) { return state.isName(name); });
    if (!canJump) return;
    engine::Vector3 velocity = m_Rigidbody->velocity();
    // Replaces only the vertical speed, so the jump height doesn't depend on earlier vertical
    // motion and the horizontal run carries on.
    velocity.y = m_JumpPower;
    m_Rigidbody->setVelocity(velocity);
    // Cleared at once so that the rest of this move step already treats the character as airborne.
    m_IsGrounded = false;
    charAnimator->applyRootMotion = false;
    m_GroundCheckDistance = 0.025f;
}

void PrTopDownCharController::HandleAirborneMovement() {
    // Physics applies gravity once by itself, so only the excess is added: with a multiplier of 2
    // and gravity of -9.81, the extra is -9.81 and the total -19.62.
    const engine::Vector3 gravity = world().service<engine::PhysicsWorld>().gravity();
    // An acceleration, so that the extra pull does not depend on the body's mass.
    m_Rigidbody->addForce(gravity * m_GravityMultiplier - gravity, engine::ForceMode::Acceleration);
    // While rising, the ray is too short to reach the floor, so the take-off isn't cancelled. Once
    // falling, the configured distance returns and landing can be detected.
    m_GroundCheckDistance = m_Rigidbody->velocity().y < 0 ? m_OrigGroundCheckDistance : 0.01f;
}

void PrTopDownCharController::ScaleCapsuleForCrouching(bool crouch) {
    if (m_IsGrounded && crouch) {
        // Without this check the capsule would shrink again on every crouched frame. One pass
        // takes a height of 1.8 to 1.2 and a centre at 0.9 to 0.6, which leaves the bottom where
        // it was.
        if (m_Crouching) return;
        m_Capsule->setHeight(m_Capsule->height() / 1.5f);
        m_Capsule->setCenter(m_Capsule->center() / 1.5f);
        m_Crouching = true;
        return;
    }
    // Reached when crouch is released or the character is airborne. Under a low ceiling the crouch
    // flag holds and the capsule keeps its present size until there is room.
    if (headroomBlocked()) {
        m_Crouching = true;
        return;
    }
    // Restores the stored values rather than multiplying back, so rounding can't build up over
    // many crouches.
    m_Capsule->setHeight(m_CapsuleHeight);
    m_Capsule->setCenter(m_CapsuleCenter);
    m_Crouching = false;
}

void PrTopDownCharController::PreventStandingInLowHeadroom() {
    if (!m_Crouching && headroomBlocked()) m_Crouching = true;
}

void PrTopDownCharController::PlayFootStepAudio() {}

// ---- animation events -----------------------------------------------------------------------

void PrTopDownCharController::EndRoll() {
    // Ends what the roll button began: until this runs, further rolls are refused. It also lifts
    // the rotation lock set by the event below.
    Rolling = false;
    Jumping = false;
    b_CanRotate = true;
}

// Locks the facing only; movement input is still applied.
void PrTopDownCharController::CantRotate() { b_CanRotate = false; }

// The event passes a number, and only 1 allows; any other value forbids.
void PrTopDownCharController::CanJump(int Value) { b_canJump = Value == 1; }

// ---- helpers --------------------------------------------------------------------------------

float PrTopDownCharController::cameraRigYaw() const {
    const engine::Transform* camera = &*m_Cam;
    // With the follow camera switched off for a shared one, the player sees the main camera.
    if (!camera->gameObject().activeInHierarchy()) {
        if (const engine::Camera* seen = engine::Camera::mainCamera(world())) camera = &seen->transform();
    }
    // The yaw comes from the camera's parent when it has one; a camera without a parent serves as
    // its own rig.
    const engine::Transform* rig = camera->parent() ? camera->parent() : camera;
    return rig->eulerAngles().y;
}

void PrTopDownCharController::turnTowards(const engine::Quaternion& to, float factor) {
    // The factor is the share of the remaining turn made this frame: 0.1 closes a tenth of it, so
    // the turn slows as it nears its goal.
    transform().setRotation(engine::Quaternion::slerp(transform().rotation(), to, factor));
    // Drops pitch and roll after the blend, so a target above or below the character turns it
    // without tilting it.
    transform().setLocalEulerAngles({0, transform().localEulerAngles().y, 0});
}

bool PrTopDownCharController::headroomBlocked() {
    // Triggers are volumes to stand in (zones, spawn points), not ceilings.
    const float radius = m_Capsule->radius() * k_Half;
    // Starting one radius up puts the bottom of the sphere at the body's position. The cast uses
    // the stored standing height, not the live one, so a crouched character is tested for the room
    // it needs to stand: the sphere's centre travels up to that height.
    const engine::Vector3 origin = m_Rigidbody->position() + engine::Vector3::up() * radius;
    engine::RaycastHit hit;
    return world().service<engine::PhysicsWorld>().sphereCast(origin, radius, engine::Vector3::up(), hit,
                                                              m_CapsuleHeight - radius, engine::kAllLayers,
                                                              engine::QueryTriggers::Ignore);
}

void PrTopDownCharController::reflect(engine::TypeBuilder<PrTopDownCharController>& t) {
    using C = PrTopDownCharController;
    t.field("playerNmb", &C::playerNmb);
    t.field("playerSettings", &C::playerSettings);
    t.field("playerSelection", &C::playerSelection);
    t.field("playerCtrlMap", &C::playerCtrlMap);
    t.field("m_JumpPower", &C::m_JumpPower);
    t.field("m_GravityMultiplier", &C::m_GravityMultiplier);
    t.field("m_MoveSpeedMultiplier", &C::m_MoveSpeedMultiplier);
    t.field("m_MoveSpeedSpecialModifier", &C::m_MoveSpeedSpecialModifier);
    t.field("m_AnimSpeedMultiplier", &C::m_AnimSpeedMultiplier);
    t.field("m_GroundCheckDistance", &C::m_GroundCheckDistance);
    t.field("useRootMotion", &C::useRootMotion);
    t.field("PlayerRunSpeed", &C::PlayerRunSpeed);
    t.field("PlayerAimSpeed", &C::PlayerAimSpeed);
    t.field("PlayerSprintSpeed", &C::PlayerSprintSpeed);
    t.field("PlayerCrouchSpeed", &C::PlayerCrouchSpeed);
    t.field("RunRotationSpeed", &C::RunRotationSpeed);
    t.field("AimingRotationSpeed", &C::AimingRotationSpeed);
    t.field("AnimatorRunDampValue", &C::AnimatorRunDampValue);
    t.field("AnimatorSprintDampValue", &C::AnimatorSprintDampValue);
    t.field("AnimatorAimingDampValue", &C::AnimatorAimingDampValue);
    // Working state is exposed beside the tuning values, but start fetches the rigidbody,
    // animator, capsule and inventory again and so replaces whatever was set for them.
    t.field("m_Rigidbody", &C::m_Rigidbody);
    t.field("charAnimator", &C::charAnimator);
    t.field("m_IsGrounded", &C::m_IsGrounded);
    t.field("m_OrigGroundCheckDistance", &C::m_OrigGroundCheckDistance);
    t.field("m_TurnAmount", &C::m_TurnAmount);
    t.field("m_ForwardAmount", &C::m_ForwardAmount);
    t.field("m_CapsuleHeight", &C::m_CapsuleHeight);
    t.field("m_CapsuleCenter", &C::m_CapsuleCenter);
    t.field("m_Capsule", &C::m_Capsule);
    t.field("m_Crouching", &C::m_Crouching);
    t.field("crouch", &C::crouch);
    t.field("b_CanRotate", &C::b_CanRotate);
    t.field("m_Jump", &C::m_Jump);
    t.field("lastJump", &C::lastJump);
    t.field("b_canJump", &C::b_canJump);
    t.field("Jumping", &C::Jumping);
    t.field("Sprinting", &C::Sprinting);
    t.field("Rolling", &C::Rolling);
    t.field("RollStaminaUse", &C::RollStaminaUse);
    t.field("evadeAction", &C::evadeAction);
    t.field("m_isDead", &C::m_isDead);
    t.field("m_CanMove", &C::m_CanMove);
    t.field("AimTargetVisual", &C::AimTargetVisual);
    t.field("AimFinalPos", &C::AimFinalPos);
    t.field("CamScript", &C::CamScript);
    t.field("m_Cam", &C::m_Cam);
    t.field("m_Move", &C::m_Move);
    t.field("smoothMove", &C::smoothMove);
    t.field("JoystickEnabled", &C::JoystickEnabled);
    t.field("JoystickTarget", &C::JoystickTarget);
    t.field("JoystickLookRot", &C::JoystickLookRot);
    t.field("RollVFX", &C::RollVFX);
    t.field("Inventory", &C::Inventory);
    t.field("friends", &C::friends);
    t.field("myjoystick", &C::myjoystick);

    // Operations are found by these strings, so a button or animation event has to use the exact
    // name given here.
    t.operation("OnBtnClickJump", &C::OnBtnClickJump);
    t.operation("OnBtnClickCrouch", &C::OnBtnClickCrouch);
    t.operation("StopMoving", &C::StopMoving);
    t.operation("ActivateJoystick", &C::ActivateJoystick);
    t.operation("SetMultiplayerSettings", &C::SetMultiplayerSettings);
    t.operation("SavePlayerInfo", &C::SavePlayerInfo);
    t.operation("LoadPlayerInfo", &C::LoadPlayerInfo);
    t.operation("CreatePlayerInfo", &C::CreatePlayerInfo);
    t.operation("CheckGroundStatus", &C::CheckGroundStatus);
    t.operation("HandleAirborneMovement", &C::HandleAirborneMovement);
    t.operation("ScaleCapsuleForCrouching", &C::ScaleCapsuleForCrouching);
    t.operation("PreventStandingInLowHeadroom", &C::PreventStandingInLowHeadroom);
    t.operation("PlayFootStepAudio", &C::PlayFootStepAudio);
    t.operation("EndRoll", &C::EndRoll);
    t.operation("CantRotate", &C::CantRotate);
    t.operation("CanJump", &C::CanJump);
}
