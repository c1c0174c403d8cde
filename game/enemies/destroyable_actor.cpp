/*
 * Runs an object that can be hit, frozen, burned and destroyed. ApplyDamage flashes the material
 * and rescales the bar, while passive and temperature damage go through loseHealth; both paths end
 * in DestroyActor once ActualHealth is zero or less. DestroyActor may then blast the neighbours,
 * which can destroy further actors before the first call returns. start has to run before any
 * damage arrives, because ActualHealth is 0 until it copies Health.
 */
#include "game/enemies/destroyable_actor.h"

#include <vector>

#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics_world.h"
#include "engine/render/material.h"
#include "engine/ui/graphics.h"
#include "game/combat/player_camera.h"
#include "game/data/messages.h"

namespace {

// Tags must match exactly. A friendly PrEnemyAI retags itself "AIPlayer" and is therefore passed
// over by blasts.
bool takesBlastDamage(const engine::GameObject& go) {
    const std::string& tag = go.tag();
    return tag == "Player" || tag == "Enemy" || tag == "Destroyable";
}

}  // namespace

void PrDestroyableActor::start() {
    // Overwrites whatever ActualHealth held before, so an actor starts with full health.
    ActualHealth = Health;
    playerCamera = combat::findPlayerCamera(world(), false);
    if (HealthBar) HealthBar->setActive(ShowHealthBar);
    if (useTemperature) {
        const engine::Vector3 position = transform().position();
        const engine::Quaternion rotation = transform().rotation();
        // Each effect is created once and parented to the actor so that it moves along; update
        // then only switches it on and off.
        if (frozenVFX) {
            actualFrozenVFX = &world().instantiate(*frozenVFX, position, rotation);
            actualFrozenVFX->transform().setParent(&transform(), true);
        }
        if (burningVFX) {
            actualBurningVFX = &world().instantiate(*burningVFX, position, rotation);
            actualBurningVFX->transform().setParent(&transform(), true);
        }
    }
    renderer_ = getComponentInChildren<engine::MeshRenderer>(true);
}

void PrDestroyableActor::update() {
    if (Damaged) {
        // Takes away a share of what is left each frame. At 0.02 s per frame the value goes 1,
        // 0.8, 0.64, nearing zero without landing on it, so the approximately test below is what
        // ends the flash.
        DamagedTimer = engine::mathf::lerp(DamagedTimer, 0.0f, deltaTime() * 10);
        if (engine::mathf::approximately(DamagedTimer, 0)) {
            DamagedTimer = 0;
            Damaged = false;
        }
        // Written after the reset above, so the material also receives the final exact 0.
        setMaterialFloat("_DamageFX", DamagedTimer);
    }
    if (!useTemperature) return;
    // 1 is the neutral temperature: below it the actor is frozen, above it burning, and both cost
    // temperatureDamage about once a second. With the default 5 damage and 100 health, the
    // twentieth tick destroys it.
    if (temperature != 1) {
        tempTimer += deltaTime();
        if (tempTimer >= 1) {
            tempTimer = 0;
            applyTemperatureDamage();
        }
    }
    // At temperature 0.25 the frozen mix is 0.75 and the burning mix 0; at 1.5 they are 0 and 0.5.
    // The clamps keep the two from showing together.
    setMaterialFloat("_FrozenMix", engine::mathf::clamp01(1 - temperature));
    setMaterialFloat("_BurningMix", engine::mathf::clamp01(temperature - 1));
    if (actualFrozenVFX) actualFrozenVFX->setActive(temperature < 1);
    if (actualBurningVFX) actualBurningVFX->setActive(temperature > 1);
}

void PrDestroyableActor::ApplyDamage(int damage) {
    if (!Destroyable) return;
    Damaged = true;
    DamagedTimer = 1;
    ActualHealth -= damage;
    if (HealthBar) {
        // The bar's x scale is the share of health left, so 30 of 100 gives 0.3. Without the casts
        // the integer division would give 0 for anything short of full health.
        HealthBar->transform().setLocalScale(
            {static_cast<float>(ActualHealth) / static_cast<float>(Health), 0.6f, 1});
    }
    // A destroyed actor can still be hit, for example by a chained blast, so the flag keeps
    // DestroyActor from running twice.
    if (ActualHealth <= 0 && !Destroyed) DestroyActor();
}

void PrDestroyableActor::ApplyTempMod(float temperatureMod) {
    // With the default threshold of 2, 1.8 plus 0.5 stops at 2; 0.3 minus 0.5 stops at 0.
    temperature = engine::mathf::clamp(temperature + temperatureMod, 0.0f, temperatureThreshold);
}

void PrDestroyableActor::applyTemperatureDamage() { loseHealth(temperatureDamage); }

void PrDestroyableActor::ApplyDamagePassive(int damage) { loseHealth(damage); }

void PrDestroyableActor::loseHealth(int damage) {
    if (Destroyed) return;
    ActualHealth -= damage;
    if (ActualHealth <= 0) DestroyActor();
}

// Shows or hides the bar's parent rather than the bar itself, so whatever else hangs under that
// parent goes with it. A bar without a parent only gets its colour.
void PrDestroyableActor::ActivateHealthBar(bool active) {
    if (!HealthBar) return;
    if (auto* image = HealthBar->getComponent<engine::Image>()) image->color = HealthBarColor;
    engine::Transform* parent = HealthBar->transform().parent();
    HealthBarParent = parent ? &parent->gameObject() : nullptr;
    if (HealthBarParent) HealthBarParent->setActive(active);
}

void PrDestroyableActor::DestroyActor() {
    // Set before anything else, because the message and the blast below can lead back to this
    // actor, and the damage methods test this flag.
    Destroyed = true;
    sendMessageUpwards(kActorDestroyed);
    const engine::Vector3 centre = transform().position() + DestroyFXOffset;
    if (DestroyFX) world().instantiate(*DestroyFX, centre, engine::Quaternion::identity());
    if (playerCamera) playerCamera->ExplosionShake(shakeFactor, shakeDuration);
    // The lines below still use this object, so they rely on destroy not freeing it at once,
    // unlike the destroyImmediate calls in blast.
    destroy(&gameObject());
    if (RadialDamage) blast(centre);
    for (engine::GameObject* canvas : world().findGameObjectsWithTag("Canvas")) {
        if (auto* keeper = canvas->getComponent<enemies::BuildPointKeeper>()) {
            keeper->ShowBullitPoint(team);
            // Only the first keeper found is told; other canvases are not asked.
            break;
        }
    }
}

void PrDestroyableActor::blast(const engine::Vector3& centre) {
    // Gone at once, so that neither this blast nor a chained one finds this actor again.
    if (auto* body = getComponent<engine::Rigidbody>()) world().destroyImmediate(*body);
    // Collected into a separate list first, so the loop does not walk the object's own components
    // while removing them.
    std::vector<engine::Collider*> own;
    gameObject().getComponents(own);
    for (engine::Collider* c : own) world().destroyImmediate(*c);

    // Held by reference: chained actors drop their colliders and enemies may vanish while it is handed out.
    std::vector<engine::Ref<engine::Collider>> inRange;
    // The search covers all layers; the tag test below decides who is hurt.
    for (engine::Collider* c :
         world().service<engine::PhysicsWorld>().overlapSphere(centre, DamageRadius, engine::kAllLayers)) {
        inRange.emplace_back(c);
    }
    for (const engine::Ref<engine::Collider>& ref : inRange) {
        engine::Collider* c = ref.get();
        // An earlier message in this loop may have destroyed the collider, which leaves the
        // reference null.
        if (!c) continue;
        engine::GameObject& go = c->gameObject();
        // Sent once per collider, so an object with two colliders in range is sent Damage twice:
        // 100 in all with the default 50.
        if (takesBlastDamage(go)) go.sendMessage(kApplyDamage, Damage);
    }
}

void PrDestroyableActor::setMaterialFloat(std::string_view property, float value) {
    if (!renderer_) return;
    for (engine::Material* material : renderer_->materials()) {
        // Materials without the property are skipped, so one actor can mix shaders that have these
        // effects with shaders that do not.
        if (material->hasProperty(property)) material->setFloat(property, value);
    }
}

// Names are given as strings, so renaming a member does not change the name it is registered
// under. renderer_ is left out because start looks it up again.
void PrDestroyableActor::reflect(engine::TypeBuilder<PrDestroyableActor>& t) {
    t.field("Health", &PrDestroyableActor::Health);
    t.field("Destroyable", &PrDestroyableActor::Destroyable);
    t.field("ActualHealth", &PrDestroyableActor::ActualHealth);
    t.field("Destroyed", &PrDestroyableActor::Destroyed);
    t.field("useTemperature", &PrDestroyableActor::useTemperature);
    t.field("temperature", &PrDestroyableActor::temperature);
    t.field("temperatureThreshold", &PrDestroyableActor::temperatureThreshold);
    t.field("temperatureDamage", &PrDestroyableActor::temperatureDamage);
    t.field("onFireSpeedFactor", &PrDestroyableActor::onFireSpeedFactor);
    t.field("tempTimer", &PrDestroyableActor::tempTimer);
    t.field("shakeFactor", &PrDestroyableActor::shakeFactor);
    t.field("shakeDuration", &PrDestroyableActor::shakeDuration);
    t.field("DestroyFX", &PrDestroyableActor::DestroyFX);
    t.field("DestroyFXOffset", &PrDestroyableActor::DestroyFXOffset);
    t.field("playerCamera", &PrDestroyableActor::playerCamera);
    t.field("frozenVFX", &PrDestroyableActor::frozenVFX);
    t.field("actualFrozenVFX", &PrDestroyableActor::actualFrozenVFX);
    t.field("burningVFX", &PrDestroyableActor::burningVFX);
    t.field("actualBurningVFX", &PrDestroyableActor::actualBurningVFX);
    t.field("RadialDamage", &PrDestroyableActor::RadialDamage);
    t.field("DamageRadius", &PrDestroyableActor::DamageRadius);
    t.field("Damage", &PrDestroyableActor::Damage);
    t.field("Damaged", &PrDestroyableActor::Damaged);
    t.field("DamagedTimer", &PrDestroyableActor::DamagedTimer);
    t.field("team", &PrDestroyableActor::team);
    t.field("ShowHealthBar", &PrDestroyableActor::ShowHealthBar);
    t.field("HealthBar", &PrDestroyableActor::HealthBar);
    t.field("HealthBarColor", &PrDestroyableActor::HealthBarColor);
    t.field("HealthBarParent", &PrDestroyableActor::HealthBarParent);
    t.field("AreaRing", &PrDestroyableActor::AreaRing);
    t.field("text3d", &PrDestroyableActor::text3d);
    t.operation("ApplyDamage", &PrDestroyableActor::ApplyDamage);
    t.operation("ApplyTempMod", &PrDestroyableActor::ApplyTempMod);
    t.operation("ApplyDamagePassive", &PrDestroyableActor::ApplyDamagePassive);
    t.operation("ActivateHealthBar", &PrDestroyableActor::ActivateHealthBar);
    t.operation("DestroyActor", &PrDestroyableActor::DestroyActor);
    t.operation("applyTemperatureDamage", &PrDestroyableActor::applyTemperatureDamage);
}
