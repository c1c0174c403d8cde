/*
 * Keeps lists of the characters inside a trigger zone and strikes them on a timer. Trigger
 * callbacks add to and remove from the lists, set damageOn and send speed changes; update lets the
 * timer run only while damageOn is set and calls ApplyDamage when the interval is full.
 * ApplyDamage messages the listed characters, has the effect shown, and for an explosive trap ends
 * with switchOff.
 */
#include "game/enemies/traps.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "game/data/messages.h"

namespace {

using Victims = std::vector<engine::Ref<engine::GameObject>>;

// Matches by address and erases one entry at most: a character listed twice, through two
// colliders, needs two exits to disappear.
void removeOne(Victims& list, const engine::GameObject& go) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const engine::Ref<engine::GameObject>& r) {
        return r.get() == &go;
    });
    if (it != list.end()) list.erase(it);
}

}  // namespace

void PrTraps::start() {
    playerGO.clear();
    enemiesGO.clear();
    // Starts 0.1 short of a full interval so the first victim is struck almost at once: with an
    // interval of 1 the timer begins at 0.9, and later strikes are about a second apart.
    damageTimer = damageByNSeconds - 0.1f;
    if (vfxPrefab) {
        // One instance is made here, hidden, and moved for each victim, so PlayVFX relies on start
        // having run with vfxPrefab set.
        vfxInstance = &world().instantiate(*vfxPrefab, transform().position(), engine::Quaternion::identity());
        vfxInstance->setActive(false);
    }
}

void PrTraps::update() {
    if (!damageOn) return;
    damageTimer += deltaTime();
    if (damageTimer >= damageByNSeconds) {
        damageTimer = 0;
        ApplyDamage();
    }
}

void PrTraps::onTriggerEnter(engine::Collider& other) {
    if (!isActive) return;
    engine::GameObject& go = other.gameObject();
    if (go.compareTag("Player") && affectPlayers) {
        damageOn = true;
        playerGO.emplace_back(&go);
        // Has to follow the insertion, because ApplySpeed reaches only characters already in the
        // lists.
        ApplySpeed(&go, movSpeedFactor);
    }
    if (go.compareTag("Enemy") && affectEnemys) {
        damageOn = true;
        enemiesGO.emplace_back(&go);
        ApplySpeed(&go, movSpeedFactor);
    }
}

void PrTraps::onTriggerExit(engine::Collider& other) {
    if (!isActive) return;
    engine::GameObject& go = other.gameObject();
    if (go.compareTag("Player") && affectPlayers) {
        damageOn = false;
        // Sent before the removal: once off the list, the leaving character would miss the message
        // that restores its speed.
        ApplySpeed(&go, 1);
        removeOne(playerGO, go);
    }
    if (go.compareTag("Enemy") && affectEnemys) {
        damageOn = false;
        ApplySpeed(&go, 1);
        removeOne(enemiesGO, go);
    }
}

void PrTraps::ApplyDamage() {
    // A copy: a victim's death may send it back through the trap's trigger callbacks.
    const Victims victims = [&] {
        Victims all = playerGO;
        all.insert(all.end(), enemiesGO.begin(), enemiesGO.end());
        return all;
    }();
    bool exploded = false;
    for (const engine::Ref<engine::GameObject>& ref : victims) {
        engine::GameObject* victim = ref.get();
        if (!victim) continue;
        victim->sendMessage(kApplyDamage, damage);
        if (vfxPrefab) PlayVFX(victim->transform());
        // Only noted here, so that the whole copy is worked through before the trap goes; a list
        // of nothing but dead references sets off no explosion.
        exploded = exploded || TrapType == Traps::Explosive;
    }
    if (exploded) switchOff();
}

void PrTraps::switchOff() {
    // Nobody inside stays slowed once the trap is gone: no exit comes from a switched-off trap.
    ApplySpeed(nullptr, 1);
    if (auto* collider = getComponent<engine::Collider>()) collider->setEnabled(false);
    damageOn = false;
    gameObject().setActive(false);
}

void PrTraps::PlayVFX(engine::Transform& TargetPos) {
    if (useTargetTransform) {
        vfxInstance->transform().setPosition(TargetPos.position());
    } else {
        vfxInstance->transform().setPositionAndRotation(vfxTransform->position() + vfxPosOffset,
                                                        vfxTransform->rotation());
    }
    vfxInstance->setActive(true);
    for (auto* ps : vfxInstance->getComponentsInChildren<engine::ParticleSystem>()) ps->play(false);
}

void PrTraps::ApplySpeed(engine::GameObject* /*target*/, float speedFactor) {
    // A factor of 1 means the trap changes no speeds, so neither the change nor the reset is sent.
    // At 0.5, entering sends 0.5 and leaving sends 1.
    if (movSpeedFactor == 1) return;
    for (const Victims* list : {&playerGO, &enemiesGO}) {
        for (const engine::Ref<engine::GameObject>& ref : *list) {
            if (ref) ref->sendMessage(kSetNewSpeed, speedFactor);
        }
    }
}

void PrTraps::reflect(engine::TypeBuilder<PrTraps>& t) {
    t.field("TrapType", &PrTraps::TrapType);
    t.field("isActive", &PrTraps::isActive);
    t.field("affectPlayers", &PrTraps::affectPlayers);
    t.field("affectEnemys", &PrTraps::affectEnemys);
    t.field("damageTimer", &PrTraps::damageTimer);
    t.field("playerGO", &PrTraps::playerGO);
    t.field("enemiesGO", &PrTraps::enemiesGO);
    t.field("damageOn", &PrTraps::damageOn);
    t.field("movSpeedFactor", &PrTraps::movSpeedFactor);
    t.field("damage", &PrTraps::damage);
    t.field("damageByNSeconds", &PrTraps::damageByNSeconds);
    t.field("useTargetTransform", &PrTraps::useTargetTransform);
    t.field("vfxTransform", &PrTraps::vfxTransform);
    t.field("vfxPosOffset", &PrTraps::vfxPosOffset);
    t.field("vfxPrefab", &PrTraps::vfxPrefab);
    t.field("vfxInstance", &PrTraps::vfxInstance);
}
