// The player character's health: the receiving end of the damage messages, heat and cold, death.
#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/ui/graphics.h"
#include "game/combat/char_inventory.h"
#include "game/combat/enemy_brain.h"
#include "game/combat/weapon.h"
#include "game/data/messages.h"
#include "game/fx/character_ragdoll.h"

namespace {

// BulletPos stores hits at height 0; this lifts the point where a ragdoll or explosion is pushed
// from to 1.5 above that.
const engine::Vector3 kBlastRaise{0, 1.5f, 0};

}  // namespace

// Has to arrive before the damage, because a fatal hit makes Die send enemyTeam at once. The
// complement used for a team mate always differs from the team: ~0 is -1 and ~2 is -3.
void PrTopDownCharInventory::PlayerTeam(int enTeam) {
    enemyTeam = enTeam;
    // A team mate's kill is credited to no team.
    if (enTeam == team) enemyTeam = ~enTeam;
}

// Height is dropped, which keeps the death effect level when it turns towards this point. Send it
// before the damage, since takeHit and Die read it.
void PrTopDownCharInventory::BulletPos(engine::Vector3 BulletPosition) {
    LastHitPos = {BulletPosition.x, 0, BulletPosition.z};
}

// 1 is neutral, lower is freezing and higher is burning. With a threshold of 2, adding 1.5 to 1
// stops at 2.
void PrTopDownCharInventory::ApplyTempMod(float temperatureMod) {
    temperature = engine::mathf::clamp(temperature + temperatureMod, 0.0f, temperatureThreshold);
}

void PrTopDownCharInventory::ApplyDamage(int Damage) { takeHit(Damage, true); }

void PrTopDownCharInventory::ApplyDamageNoVFX(int Damage) { takeHit(Damage, false); }

void PrTopDownCharInventory::takeHit(int damage, bool withBlood) {
    // Once health is below 1, further hits neither flash nor kill again.
    if (ActualHealth < 1) return;
    SetHealth(ActualHealth - damage);
    Damaged = true;
    DamagedTimer = 1;
    if (withBlood && actualSplatVFX) {
        actualSplatVFX->transform().lookAt(LastHitPos);
        actualSplatVFX->Splat();
    }
    if (ActualHealth <= 0) {
        releaseSplatter();
        // Judged by the size of the killing hit, not by the health left: with a threshold of 50, a
        // hit of 60 on 10 health explodes, a hit of 40 on 30 does not. Set before Die, which reads
        // it.
        if (damage >= damageThreshold) explosiveDeath = true;
        Die(false);
    }
}

// Unlike takeHit, causes no flash or blood and never marks the death as explosive.
void PrTopDownCharInventory::ApplyDamagePassive(int damage) {
    if (isDead) return;
    SetHealth(ActualHealth - damage);
    if (ActualHealth <= 0) {
        releaseSplatter();
        Die(false);
    }
}

// Called before Die, which may destroy the character's object and its children.
void PrTopDownCharInventory::releaseSplatter() {
    if (actualSplatVFX) actualSplatVFX->transform().setParent(nullptr, true);
}

void PrTopDownCharInventory::SetHealth(int HealthInt) {
    ActualHealth = HealthInt;
    if (!HUDHealthBar) return;
    // The bar is empty below 2 health and otherwise at least a tenth full: of 100, 5 health shows
    // 0.1, 50 shows 0.5 and 1 shows 0. Only the bar is clamped; ActualHealth may go negative or
    // exceed Health. Testing Health for 0 avoids a division by zero.
    const float share = HealthInt < 2 || Health == 0
                            ? 0.0f
                            : engine::mathf::clamp(static_cast<float>(ActualHealth) / static_cast<float>(Health), 0.1f, 1.0f);
    HUDHealthBar->transform().setLocalScale({share, 1, 1});
}

void PrTopDownCharInventory::ApplyOneShotHealth() {
    ActualHealth = 1;
    if (!HUDHealthBar) return;
    if (engine::Transform* parent = HUDHealthBar->transform().parent()) parent->gameObject().setActive(false);
}

void PrTopDownCharInventory::fadeHitFlash() {
    if (!Damaged || MeshRenderers.empty()) return;
    // Removes a share of what is left each frame: at 0.02 s per frame, 1 becomes 0.8, then 0.64.
    // Such a fade only creeps towards 0, so the check below ends it.
    DamagedTimer = engine::mathf::lerp(DamagedTimer, 0.0f, deltaTime() * 10);
    if (engine::mathf::approximately(DamagedTimer, 0)) {
        DamagedTimer = 0;
        Damaged = false;
    }
    // Runs after the snap to 0, so the last write clears the flash completely.
    setMaterialFloat("_DamageFX", DamagedTimer);
    if (HUDDamageFullScreen) {
        if (auto* image = HUDDamageFullScreen->getComponent<engine::Image>()) image->color = {1, 1, 1, DamagedTimer * 0.5f};
    }
}

void PrTopDownCharInventory::setMaterialFloat(std::string_view property, float value) {
    for (const engine::Ref<engine::Renderer>& renderer : MeshRenderers) {
        if (!renderer) continue;
        for (engine::Material* material : renderer->materials()) {
            // Materials without the property are skipped, so meshes with different shaders can
            // share one list.
            if (material->hasProperty(property)) material->setFloat(property, value);
        }
    }
}

void PrTopDownCharInventory::ApplyTemperature() {
    if (temperature != 1) {
        // Damage comes about once a second while the temperature is off neutral. The timer keeps
        // its value at neutral, so a later spell of heat or cold resumes the count.
        if (tempTimer >= 1) {
            tempTimer = 0;
            applyTemperatureDamage();
        } else {
            tempTimer += deltaTime();
        }
    }
    // At most one mix is above 0: a temperature of 0.4 gives 0.6 frozen and 0 burning, 1.5 gives 0
    // frozen and 0.5 burning.
    setMaterialFloat("_FrozenMix", engine::mathf::clamp01(1 - temperature));
    setMaterialFloat("_BurningMix", engine::mathf::clamp01(temperature - 1));
    if (actualFrozenVFX) actualFrozenVFX->setActive(temperature < 1);
    if (actualBurningVFX) actualBurningVFX->setActive(temperature > 1);
}

void PrTopDownCharInventory::applyTemperatureDamage() {
    if (temperature == 1 || isDead) return;
    SetHealth(ActualHealth - temperatureDamage);
    if (ActualHealth <= 0) {
        releaseSplatter();
        Die(true);
    }
}

// Every step whose part is missing is skipped: the death messages always go out.
void PrTopDownCharInventory::Die(bool temperatureDeath) {
    // Keeps the death messages and the frag from being sent twice.
    if (isDead) return;
    if (Compass) Compass->setActive(false);
    if (CharacterIKController) CharacterIKController->ikActive = false;
    isDead = true;

    if (charAnimator) charAnimator->setBool("Dead", true);
    if (charController) charController->m_isDead = true;

    if (PrWeapon* weapon = currentWeapon()) weapon->TurnOffLaser();

    if (auto* body = getComponent<engine::Rigidbody>()) body->setIsKinematic(true);
    if (auto* collider = getComponent<engine::Collider>()) collider->setEnabled(false);
    gameObject().setTag("Untagged");

    if (charController && charController->playerSelection) charController->playerSelection->setEnabled(false);

    DestroyHUD();
    // The noise of a dead character would still draw enemies.
    if (NoiseTrigger) NoiseTrigger->setEnabled(false);
    actualNoise = 0;

    if (useRagdollDeath && !temperatureDeath) {
        if (auto* ragdoll = getComponent<PrCharacterRagdoll>()) {
            // Points from the hit towards the character, so the body is thrown away from the shot.
            // Deaths by heat or cold have no such hit and skip the ragdoll.
            const engine::Vector3 direction = (transform().position() - LastHitPos).normalized();
            const float strength = ragdollForceFactor * world().random().range(0.8f, 1.2f);
            ragdoll->SetForceToRagdoll(LastHitPos + kBlastRaise, direction * strength, BurnAndFrozenVFXParent.get());
        }
    }

    // Read while the controller still exists; it is destroyed at the end of this method.
    const int playerNumber = charController ? charController->playerNmb : 1;
    sendMessageUpwards(kPlayerDied, playerNumber);
    sendMessageUpwards(kNewFrag, enemyTeam);

    // Only a real enemy AI stops; the first "Enemy" may be a practice dummy.
    if (engine::GameObject* enemy = world().findWithTag("Enemy")) {
        if (auto* brain = enemy->getComponent<combat::EnemyBrain>()) brain->switchOff();
    }

    if (explosiveDeath && actualExplosiveDeathVFX) {
        engine::GameObject& blast = *actualExplosiveDeathVFX;
        blast.transform().setPositionAndRotation(transform().position(), transform().rotation());
        blast.setActive(true);
        blast.sendMessage(kSetExplosiveForce, LastHitPos + kBlastRaise);
        destroy(&gameObject());
    } else if (actualDeathVFX) {
        engine::GameObject& effect = *actualDeathVFX;
        const engine::Vector3 here = transform().position();
        // Placed at height 0, like LastHitPos, so that lookAt turns it without tilting; only then
        // is it raised just above the ground.
        effect.transform().setPosition({here.x, 0, here.z});
        effect.transform().lookAt(LastHitPos);
        effect.transform().setPosition({here.x, 0.05f, here.z});
        effect.setActive(true);
        for (auto* particles : effect.getComponentsInChildren<engine::ParticleSystem>()) particles->play(false);
    }

    AIUpdatePlayerCount();
    if (charController) destroy(*charController);
    if (auto* collider = getComponent<engine::Collider>()) destroy(*collider);
}

// Borrows the hit flash without touching health; fadeHitFlash then fades it out as after a hit.
void PrTopDownCharInventory::SpawnTeleportFX() {
    Damaged = true;
    DamagedTimer = 1;
}
