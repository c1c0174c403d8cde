#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/render/particle_system.h"

namespace fx {

// The weapon a character carries, as the ragdoll sees it: dropped when the character dies. The weapon
// component implements it, so the ragdoll finds it by type among the character's children.
class CarriedWeapon {
public:
    virtual ~CarriedWeapon() = default;
};

}  // namespace fx

// Turns a character's bone hierarchy into a physics ragdoll when it dies and pushes it, or blows an
// explosive-death body apart. Live bones are inert: the character is animated, not simulated.
struct PrCharacterRagdoll : engine::Component {
    // Bones are the children with rigid bodies; a slot reads empty once its bone is gone.
    std::vector<engine::Ref<engine::GameObject>> ragdollBones;
    bool DeactivateAtStart = true;
    engine::Ref<engine::Transform> weaponObject;
    std::vector<engine::Ref<engine::ParticleSystem>> VFXParticles;
    bool active = false;
    float ragdollTimer = 5;
    float activeRagdollTimer = 0;

    void start() override;
    void update() override;
    void InitializeRagdoll();
    void ActivateRagdoll();
    void DeactivateRagdoll();
    // Pushes `target`'s body, or without one the bone nearest to `position`, with `force` as an impulse
    // there; with no bone left nothing is pushed.
    void SetForceToRagdoll(const engine::Vector3& position, const engine::Vector3& force, engine::Transform* target);
    void SetExplosiveForce(engine::Vector3 position);

    static void reflect(engine::TypeBuilder<PrCharacterRagdoll>& t);

private:
    void collectParticles();
    void freezeBones();
    // The first weapon among the active children.
    engine::Transform* heldWeapon() const;
    engine::GameObject* nearestBone(const engine::Vector3& position) const;
};
