// The enemy AI's damage, temperature, health bar and death, and the effects it prepares for them.
#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "game/data/messages.h"
#include "game/enemies/enemy_ai.h"
#include "game/fx/character_ragdoll.h"
#include "game/fx/destroy_timer.h"

namespace {

// Lifts a ground position to the height used as the blast's origin and as the upper end of the
// ragdoll push.
const engine::Vector3 kBlastRaise{0, 1.5f, 0};
const engine::Vector3 kHitRaise{0, 1.6f, 0};
constexpr float kHealthBarHeight = 0.6f;

// The object that keeps death effects alive after their enemy is gone, made when missing.
engine::GameObject& bloodParent(engine::World& world) {
    // The lookup goes by name, so the enemies of a world share one parent instead of making one
    // each.
    if (engine::GameObject* parent = world.find("VFXBloodParent")) return *parent;
    return world.createObject("VFXBloodParent");
}

// The health bar's image: the bar's own, or one among its children.
engine::Transform* healthBarImage(engine::GameObject& bar) {
    if (auto* image = bar.getComponentInChildren<engine::Renderer>()) return &image->transform();
    return &bar.transform();
}

}  // namespace

// Builds the effects ahead of time. The explosive and death effects wait inactive under the shared
// parent, outside this object, so destroying the enemy does not take them along. The splat, frost
// and fire hang on the enemy and move with it.
void PrEnemyAI::createEffects() {
    const engine::Vector3 here = transform().position();
    const engine::Quaternion facing = transform().rotation();
    if (useExplosiveDeath && explosiveDeathVFX) {
        engine::GameObject& blast = world().instantiate(*explosiveDeathVFX, here, facing);
        blast.setActive(false);
        blast.transform().setParent(&bloodParent(world()).transform(), true);
        actualExplosiveDeathVFX = &blast;
    }
    if (damageSplatVFX) {
        engine::GameObject& splat = world().instantiate(*damageSplatVFX, here, engine::Quaternion::identity());
        splat.transform().setParent(&transform(), true);
        actualSplatVFX = splat.getComponent<PrBloodSplatter>();
    }
    // Without a dedicated parent, frost and fire attach to the enemy's own transform.
    engine::Transform* effectParent = BurnAndFrozenVFXParent ? BurnAndFrozenVFXParent.get() : &transform();
    if (frozenVFX) {
        engine::GameObject& frost = world().instantiate(*frozenVFX, here, engine::Quaternion::identity());
        frost.transform().setParent(effectParent, true);
        actualFrozenVFX = &frost;
    }
    if (burningVFX) {
        engine::GameObject& fire = world().instantiate(*burningVFX, here, engine::Quaternion::identity());
        fire.transform().setParent(effectParent, true);
        actualBurningVFX = &fire;
    }
    if (deathVFX) {
        engine::GameObject& effect = world().instantiate(*deathVFX, here, facing);
        effect.setActive(false);
        effect.transform().setParent(&bloodParent(world()).transform(), true);
        actualDeathVFX = &effect;
    }
}

// Has to be called before the damage it belongs to, because ApplyDamage and the death code read
// the position for their directions. With the height dropped, those directions depend on where the
// hit came from, not how high it struck.
void PrEnemyAI::BulletPos(engine::Vector3 position) { LastHitPos = {position.x, 0, position.z}; }

void PrEnemyAI::ApplyTempMod(float change) {
    temperature = engine::mathf::clamp(temperature + change, 0.0f, temperatureThreshold);
}

// The damage path with full feedback: it starts the flash, resizes the health bar and plays the
// splat before testing for death. Temperature damage goes through loseHealth, which skips these.
void PrEnemyAI::ApplyDamage(int damage) {
    if (dead || actualState == AIState::Dead) return;
    // Releases the arm from the weapon during the hit; CanAttack is one of the places that turn
    // the IK on again.
    EnableArmIK(false);
    Damaged = true;
    DamagedTimer = 1;
    Health -= damage;
    log().info("怪物受伤" + std::to_string(damage));
    if (HealthBar) {
        // Both values are cast because integer division would give 0 for any partial health. With
        // `Health` 1500 of 3000 the bar is scaled to 0.5.
        healthBarImage(*HealthBar)->setLocalScale(
            {static_cast<float>(Health) / static_cast<float>(Healthleve), kHealthBarHeight, 1});
    }
    if (actualSplatVFX) {
        // The splat has to be turned towards the hit before it plays.
        actualSplatVFX->transform().lookAt(LastHitPos);
        actualSplatVFX->Splat();
    }
    if (Health <= 0) {
        // With the default threshold of 50, a last hit of 70 makes the death explosive, while a
        // last hit of 40 does not, however much damage came before it.
        if (damage >= damageThreshold) explosiveDeath = true;
        // Detached so that the splat outlives the enemy when the explosive ending destroys the
        // game object.
        if (actualSplatVFX) actualSplatVFX->transform().setParent(nullptr, true);
        Die(false);
    }
}

// Passing true marks a resulting death as a temperature death, which leaves out the ragdoll push
// and the death effect.
void PrEnemyAI::ApplyDamageNoVFX(int damage) { loseHealth(damage, true); }

void PrEnemyAI::ApplyDamagePassive(int damage) { loseHealth(damage, true); }

// Damage without flash, bar or splat. It repeats the dead check because callers reach it without
// going through ApplyDamage.
void PrEnemyAI::loseHealth(int damage, bool temperatureDeath) {
    if (dead || actualState == AIState::Dead) return;
    Health -= damage;
    if (Health > 0) return;
    if (damage >= damageThreshold) explosiveDeath = true;
    if (actualSplatVFX) actualSplatVFX->transform().setParent(nullptr, true);
    Die(temperatureDeath);
}

// Meant to run repeatedly, since the timer grows by the frame time. Damage falls on the call after
// the timer reaches 1: with frames of 0.25 s, four calls fill it and the fifth deals the damage
// and restarts it.
void PrEnemyAI::ApplyTemperature() {
    if (!useTemperature) return;
    if (temperature != 1) {
        if (tempTimer < 1) {
            tempTimer += deltaTime();
        } else {
            tempTimer = 0;
            applyTemperatureDamage();
        }
    }
    // The two mixes exclude each other. A temperature of 0.25 gives frozen 0.75 and burning 0; 1.5
    // gives frozen 0 and burning 0.5.
    setMaterialFloat("_FrozenMix", engine::mathf::clamp01(1 - temperature));
    setMaterialFloat("_BurningMix", engine::mathf::clamp01(temperature - 1));
    if (actualFrozenVFX) actualFrozenVFX->setActive(temperature < 1);
    if (actualBurningVFX) actualBurningVFX->setActive(temperature > 1);
}

// Cold and heat cost the same amount, and a death from it counts as a temperature death.
void PrEnemyAI::applyTemperatureDamage() {
    if (temperature != 1) ApplyDamagePassive(temperatureDamage);
}

void PrEnemyAI::UpdateRenderers() {
    if (!Damaged || MeshRenderers.empty()) return;
    // Removes a share of what is left, not a fixed step: at 60 frames a second the share is 0.25,
    // so the flash goes 1, 0.75, 0.5625. Such a fade only creeps towards 0, hence the snap below.
    DamagedTimer = engine::mathf::lerp(DamagedTimer, 0.0f, deltaTime() * 15);
    if (engine::mathf::approximately(DamagedTimer, 0)) {
        DamagedTimer = 0;
        Damaged = false;
    }
    // Written after the snap, so the materials also receive the final 0 before the early return
    // takes over.
    setMaterialFloat("_DamageFX", DamagedTimer);
}

void PrEnemyAI::setMaterialFloat(std::string_view property, float value) {
    for (const engine::Ref<engine::Renderer>& renderer : MeshRenderers) {
        if (!renderer) continue;
        for (engine::Material* material : renderer->materials()) {
            if (material->hasProperty(property)) material->setFloat(property, value);
        }
    }
}

// Sets a new maximum and refills health to it. The damage reaches the weapon only if one exists,
// so the weapon has to be created first. `level` affects nothing but the label.
void PrEnemyAI::UpdateHealth(int level, int hp, int damage) {
    if (text3dlevel) text3dlevel->text = "Lv:" + std::to_string(level);
    Healthleve = hp;
    Health = hp;
    if (HealthBar) healthBarImage(*HealthBar)->setLocalScale({1, kHealthBarHeight, 1});
    if (weapon) weapon->meleeDamage = damage;
}

void PrEnemyAI::RandomHitAnim() {
    // Steps through the indices in order and wraps: with three types the calls give 0, 1, 2, 0.
    ++randomHitAnim;
    if (randomHitAnim >= hitAnimsMaxTypes) randomHitAnim = 0;
}

void PrEnemyAI::Die(bool temperatureDeath) {
    // Whatever else hits it in the same frame finds it dead already.
    if (dead) return;
    dead = true;
    EnableArmIK(false);
    sendMessageUpwards(kEnemyDead);
    // Dropping the tag removes the body from later FindPlayers searches and keeps hostile sight
    // rays from accepting it as a target.
    gameObject().setTag("Untagged");
    // Points from the enemy towards the hit, so PodDestruction multiplies it by a negative factor
    // to push away from it.
    const engine::Vector3 hitDir = LastHitPos - transform().position();
    engine::Transform* root = transform().find("Root");
    if (explosionFX) {
        // Attached to "Root" where there is one, so that the explosion follows the part of a pod
        // that falls.
        engine::Transform& anchor = root ? *root : transform();
        engine::GameObject& blast = world().instantiate(*explosionFX, anchor.position(), engine::Quaternion::identity());
        blast.transform().setParent(&anchor, true);
    }
    if (type == enemyType::Soldier) {
        SoldierDestruction(temperatureDeath);
    } else {
        PodDestruction(hitDir);
    }
}

void PrEnemyAI::SoldierDestruction(bool temperatureDeath) {
    actualState = AIState::Dead;
    if (enemyAnimator) enemyAnimator->setBool("Dead", true);
    // The controller is switched off and the body made kinematic so that neither keeps moving the
    // character during its death.
    if (auto* controller = getComponent<engine::CharacterController>()) controller->setEnabled(false);
    if (auto* body = getComponent<engine::Rigidbody>()) body->setIsKinematic(true);
    if (agent) destroy(*agent);
    // Cleared at once because other code, such as CheckPlayerNoise, tests `agent` before using it.
    agent = nullptr;

    const engine::Vector3 here = transform().position();
    if (useRagdollDeath) {
        if (auto* ragdoll = getComponent<PrCharacterRagdoll>()) {
            ragdoll->ActivateRagdoll();
            // Directed from the hit to the body. For an enemy at height 0 the vertical part is 1.5
            // - 1.6 = -0.1 before scaling, so the push is almost level; the random factor varies
            // it by up to a fifth.
            ragdollForce = ((here + kBlastRaise) - (LastHitPos + kHitRaise)) * ragdollForceFactor *
                           world().random().range(0.8f, 1.2f);
            // A temperature death has no hit behind it, so `LastHitPos` would give a meaningless
            // push.
            if (!temperatureDeath) ragdoll->SetForceToRagdoll(LastHitPos + kHitRaise, ragdollForce, BurnAndFrozenVFXParent.get());
        }
    }
    if (explosiveDeath && actualExplosiveDeathVFX) {
        engine::GameObject& blast = *actualExplosiveDeathVFX;
        blast.transform().setPositionAndRotation(here, transform().rotation());
        blast.setActive(true);
        blast.sendMessage(kSetExplosiveForce, LastHitPos + kBlastRaise);
        // The explosion replaces the body, so this ending removes the enemy whatever
        // `destroyOnDead` says.
        destroy(&gameObject());
    } else if (deathVFX && actualDeathVFX && !temperatureDeath) {
        engine::GameObject& effect = *actualDeathVFX;
        // Placed at height 0 first because `LastHitPos` also has height 0, which keeps the lookAt
        // level. The height offset is applied only after the effect has been turned.
        effect.transform().setPosition({here.x, 0, here.z});
        effect.transform().lookAt(LastHitPos);
        effect.transform().setPosition({here.x, deathVFXHeightOffset, here.z});
        effect.setActive(true);
        for (auto* particles : effect.getComponentsInChildren<engine::ParticleSystem>()) particles->play(false);
    }
}

// Takes the pod's own body, controller and agent away and hands the motion to the "Root" child's
// body. Without that child the pod simply stays where it is.
void PrEnemyAI::PodDestruction(engine::Vector3 hitDir) {
    if (auto* body = getComponent<engine::Rigidbody>()) destroy(*body);
    if (auto* controller = getComponent<engine::CharacterController>()) destroy(*controller);
    // The pod's own shell goes with its body, or it would hold the falling "Root" inside it.
    if (auto* shell = getComponent<engine::Collider>()) shell->setEnabled(false);
    if (agent) destroy(*agent);
    agent = nullptr;
    if (enemyAnimator) enemyAnimator->setEnabled(false);
    if (engine::Transform* root = transform().find("Root")) {
        if (auto* sphere = root->gameObject().getComponent<engine::SphereCollider>()) sphere->setEnabled(true);
        if (auto* body = root->gameObject().getComponent<engine::Rigidbody>()) {
            body->setIsKinematic(false);
            // For a pod at the origin hit at (1, 0, 0), the impulse is (-10, 0, 0), away from the
            // hit. It grows with the distance between the hit and the pod's centre.
            body->addForce(hitDir * -10.0f, engine::ForceMode::Impulse);
        }
    }
    if (destroyOnDead) {
        // Relies on a PrDestroyTimer already placed on the object; none is added here.
        if (auto* timer = getComponent<PrDestroyTimer>()) timer->setEnabled(true);
    }
    gameObject().setName(gameObject().name() + "_DEAD");
}
