/*
 * Switches the rigid bodies below a character between inert and simulated. At start it gathers
 * bones and particle systems and, by default, makes the bones kinematic with their colliders off.
 * A hit through SetForceToRagdoll activates the ragdoll if needed, which stops the animator and
 * drops the weapon, and then pushes a body. The update counts simulated time and freezes the pose
 * when ragdollTimer runs out. SetExplosiveForce gathers the parts itself, so it does not depend on
 * an earlier start.
 */
#include "game/fx/character_ragdoll.h"

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"
#include "game/fx/destroy_timer.h"
#include "game/fx/layers.h"

namespace {

constexpr float kNearestBoneStart = 200;
constexpr float kWeaponForceShare = 0.1f;
constexpr float kExplosionForce = 20;
constexpr float kExplosionRadius = 2;
constexpr float kExplosionUpwards = 0.25f;

// Collider and body switch together, so an inert bone neither collides nor falls. A bone lacking
// one of the two just skips that half.
void setBoneSimulated(engine::GameObject& bone, bool simulated) {
    if (auto* c = bone.getComponent<engine::Collider>()) c->setEnabled(simulated);
    if (auto* b = bone.getComponent<engine::Rigidbody>()) b->setIsKinematic(!simulated);
}

}  // namespace

void PrCharacterRagdoll::start() {
    InitializeRagdoll();
    collectParticles();
}

void PrCharacterRagdoll::update() {
    if (!active) return;
    activeRagdollTimer += deltaTime();
    if (activeRagdollTimer >= ragdollTimer) {
        freezeBones();
        active = false;
        // Zeroing the count gives a later activation its full time again.
        activeRagdollTimer = 0;
    }
}

void PrCharacterRagdoll::InitializeRagdoll() {
    if (engine::Transform* weapon = heldWeapon()) {
        weaponObject = weapon;
        fx::setLayer(weapon->gameObject(), fx::kPlayerCharacterLayer);
    }
    const std::vector<engine::Rigidbody*> bodies = gameObject().getComponentsInChildren<engine::Rigidbody>();
    // One slot per body, filled from the front. When the character's own body is skipped below, 12
    // bodies give 11 bones and one empty slot at the end, so loops over the slots must test for
    // empty ones.
    ragdollBones.assign(bodies.size(), {});
    std::size_t next = 0;
    for (engine::Rigidbody* body : bodies) {
        engine::GameObject& bone = body->gameObject();
        // The character's own object is told apart by name, so a bone must not share that name.
        if (bone.name() == gameObject().name()) continue;
        fx::setLayer(bone, fx::kDeadCharacterLayer);
        ragdollBones[next++] = &bone;
    }
    if (!DeactivateAtStart) return;
    for (const auto& slot : ragdollBones) {
        engine::GameObject* bone = slot.get();
        if (!bone) continue;
        setBoneSimulated(*bone, false);
        if (auto* joint = bone->getComponent<engine::CharacterJoint>()) joint->setEnableProjection(true);
    }
    // This follows the bone loop, so a weapon with a rigid body, which that loop took for a bone,
    // still ends on the weapon layer.
    if (engine::Transform* weapon = weaponObject.get()) {
        if (auto* c = weapon->gameObject().getComponent<engine::Collider>()) c->setEnabled(false);
        fx::setLayer(weapon->gameObject(), fx::kWeaponLayer);
    }
}

// Calling this while already active adds no time, as activeRagdollTimer is left alone.
void PrCharacterRagdoll::ActivateRagdoll() {
    active = true;
    // The weapon in the hand now: characters take up and switch weapons after their start.
    if (engine::Transform* weapon = heldWeapon()) weaponObject = weapon;
    // A running animator would keep writing its poses over the bones that physics moves.
    if (auto* animator = getComponent<engine::Animator>()) animator->setEnabled(false);
    for (const auto& slot : ragdollBones) {
        if (engine::GameObject* bone = slot.get()) setBoneSimulated(*bone, true);
    }
    if (engine::Transform* weapon = weaponObject.get()) {
        // Without a parent the weapon falls by itself instead of following the hand. The body is
        // added only where none exists, since a frozen ragdoll can be activated again.
        weapon->setParent(nullptr);
        engine::GameObject& go = weapon->gameObject();
        if (!go.getComponent<engine::Rigidbody>()) go.addComponent<engine::Rigidbody>();
        if (auto* c = go.getComponent<engine::Collider>()) c->setEnabled(true);
    }
}

// Ends the simulation early, just as the timeout in update does; the animator stays off.
void PrCharacterRagdoll::DeactivateRagdoll() {
    freezeBones();
    active = false;
    activeRagdollTimer = 0;
}

void PrCharacterRagdoll::SetForceToRagdoll(const engine::Vector3& position, const engine::Vector3& force,
                                           engine::Transform* target) {
    // Activation comes first because a kinematic body ignores forces.
    if (!active) ActivateRagdoll();
    // A target that is no bone (an effects anchor without a body) leaves the push to the nearest bone.
    engine::Rigidbody* body = target ? target->gameObject().getComponent<engine::Rigidbody>() : nullptr;
    if (!body) {
        if (engine::GameObject* bone = nearestBone(position)) body = bone->getComponent<engine::Rigidbody>();
    }
    if (body) body->addForceAtPosition(force, position, engine::ForceMode::Impulse);
    // The weapon gets a tenth of the push: a force of 50 gives it 5. An added destroy timer has
    // default settings and removes it after about one second; an existing timer is kept, so
    // further hits do not prolong its life.
    if (engine::Transform* weapon = weaponObject.get()) {
        engine::GameObject& go = weapon->gameObject();
        if (auto* weaponBody = go.getComponent<engine::Rigidbody>())
            weaponBody->addForceAtPosition(force * kWeaponForceShare, position, engine::ForceMode::Impulse);
        if (!go.getComponent<PrDestroyTimer>()) go.addComponent<PrDestroyTimer>();
    }
}

// The flag active stays as it was, so a blast alone starts no countdown to freezing.
void PrCharacterRagdoll::SetExplosiveForce(engine::Vector3 position) {
    InitializeRagdoll();
    // The blast reaches a body activated this frame, before its start-up step.
    collectParticles();
    for (const auto& slot : ragdollBones) {
        engine::GameObject* bone = slot.get();
        if (!bone) continue;
        if (auto* body = bone->getComponent<engine::Rigidbody>())
            body->addExplosionForce(kExplosionForce, position, kExplosionRadius, kExplosionUpwards,
                                    engine::ForceMode::Impulse);
    }
    for (const auto& p : VFXParticles) {
        if (engine::ParticleSystem* system = p.get()) system->play();
    }
}

void PrCharacterRagdoll::collectParticles() {
    // Both start and SetExplosiveForce fill this list; without the clear each system would be
    // listed twice.
    VFXParticles.clear();
    for (engine::ParticleSystem* p : gameObject().getComponentsInChildren<engine::ParticleSystem>())
        VFXParticles.emplace_back(p);
}

void PrCharacterRagdoll::freezeBones() {
    for (const auto& slot : ragdollBones) {
        if (engine::GameObject* bone = slot.get()) setBoneSimulated(*bone, false);
    }
}

// CarriedWeapon is no Component itself, so the cast goes across to the component side of the same
// object. A reference cast throws std::bad_cast if there is none.
engine::Transform* PrCharacterRagdoll::heldWeapon() const {
    auto* weapon = gameObject().getComponentInChildren<fx::CarriedWeapon>();
    return weapon ? &dynamic_cast<engine::Component&>(*weapon).transform() : nullptr;
}

engine::GameObject* PrCharacterRagdoll::nearestBone(const engine::Vector3& position) const {
    // The first slot is the fallback when no bone is closer than kNearestBoneStart: a point 250
    // away from each bone returns that slot, which may be empty. On equal distances the earlier
    // bone stays.
    engine::GameObject* nearest = ragdollBones.empty() ? nullptr : ragdollBones.front().get();
    float best = kNearestBoneStart;
    for (const auto& slot : ragdollBones) {
        engine::GameObject* bone = slot.get();
        if (!bone) continue;
        const float d = engine::Vector3::distance(bone->transform().position(), position);
        if (d < best) {
            best = d;
            nearest = bone;
        }
    }
    return nearest;
}

void PrCharacterRagdoll::reflect(engine::TypeBuilder<PrCharacterRagdoll>& t) {
    t.field("ragdollBones", &PrCharacterRagdoll::ragdollBones);
    t.field("DeactivateAtStart", &PrCharacterRagdoll::DeactivateAtStart);
    t.field("weaponObject", &PrCharacterRagdoll::weaponObject);
    t.field("VFXParticles", &PrCharacterRagdoll::VFXParticles);
    t.field("active", &PrCharacterRagdoll::active);
    t.field("ragdollTimer", &PrCharacterRagdoll::ragdollTimer);
    t.field("activeRagdollTimer", &PrCharacterRagdoll::activeRagdollTimer);
    t.operation("InitializeRagdoll", &PrCharacterRagdoll::InitializeRagdoll);
    t.operation("ActivateRagdoll", &PrCharacterRagdoll::ActivateRagdoll);
    t.operation("DeactivateRagdoll", &PrCharacterRagdoll::DeactivateRagdoll);
    t.operation("SetExplosiveForce", &PrCharacterRagdoll::SetExplosiveForce);
}
