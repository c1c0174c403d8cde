/*
 * Builds a gun from a template, tracks the characters in its trigger sphere, and turns and fires
 * at the chosen one. Trigger callbacks fill playerGO; update counts the life time, lets
 * scanTargets pick a target from that list, then acts on actualState, which together with
 * actualTargetPos carries the choice from the scan to the aiming. A shot starts the recoil
 * movement that lateUpdate plays on the gun. start creates the weapon and copies its rate into the
 * timers, so it has to precede any firing.
 */
#include "game/enemies/turret.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/render/material.h"
#include "game/combat/fighter.h"

namespace {

// Where the turret aims on a character: its aim point.
const engine::Vector3 kAimRaise{0, 1.6f, 0};

}  // namespace

void PrTurret::start() {
    playerGO.clear();
    if (weaponSlot && weapon) {
        engine::GameObject& gun = world().instantiate(*weapon, weaponSlot->position(), weaponSlot->rotation());
        gun.transform().setParent(weaponSlot.get(), true);
        weaponGO = &gun;
        weaponComp = gun.getComponent<PrWeapon>();
        weaponComp->Player = &gameObject();
        weaponComp->AIEnemyTarget = Target;
        weaponComp->AIWeapon = true;
        weaponComp->turretWeapon = true;
        // Players only gives team 1, both gives 3, enemies only gives 0; with neither flag the
        // weapon keeps the team it came with.
        if (attackPlayers && !attackEnemies) weaponComp->team = 1;
        else if (attackPlayers && attackEnemies) weaponComp->team = 3;
        else if (attackEnemies) weaponComp->team = 0;
        initialRot = weaponSlot->rotation();
        if (auto* sphere = getComponent<engine::SphereCollider>()) sphere->setRadius(awarnessDistance);
        if (overrideWeaponStats) OverrideWeaponParameters();
        // Read after the override, so that a fireRate of 0.5 sets both timers to 0.5. shootTimer
        // is the reset value, actualTimer the running one.
        actualTimer = shootTimer = weaponComp->FireRate;
    }
    if (areaMesh) SetAreaVisuals(showArea);
}

void PrTurret::update() {
    const float dt = deltaTime();
    // Zero means no limit. Once the limit is reached, the check below ends this very frame's work.
    if (timeLimit > 0) {
        actualTimeLimit += dt;
        if (actualTimeLimit >= timeLimit) isActive = false;
    }
    if (!weaponSlot || !isActive) return;
    if (targetsInRange) scanTargets();

    engine::Transform& slot = *weaponSlot;
    if (actualState == turretState::ChasingTarget) {
        const engine::Quaternion look = engine::Quaternion::lookRotation(actualTargetPos - slot.position());
        // Covers a share of the remaining turn each frame, so the gun slows as it closes in: speed
        // 1 at 60 frames a second takes about 1/60 of what is left.
        slot.setRotation(engine::Quaternion::lerp(slot.rotation(), look, rotationSpeed * dt));
        // The shot falls on the frame after the timer drops below zero: from 0.5 with frames of
        // 0.2 it goes 0.3, 0.1, -0.1, and the fourth frame fires. Outside ChasingTarget the timer
        // stands still.
        if (actualTimer >= 0) {
            actualTimer -= dt;
        } else if (weaponComp) {
            // A turret built without a weapon turns but never fires.
            actualTimer = shootTimer;
            weaponComp->Shoot();
            // Read after Shoot, so a weapon that is reloading by then gives no recoil.
            animate = !weaponComp->Reloading;
            if (animate) animationTimer = 0;
        }
        // Keeps only the turn about the vertical axis, so the gun rests level; it follows Shoot,
        // at which moment the slot still has its tilt.
        slot.setEulerAngles({0, slot.eulerAngles().y, 0});
    } else if (actualState == turretState::Idle) {
        slot.setRotation(engine::Quaternion::lerp(slot.rotation(), initialRot, 4 * dt));
    }
}

void PrTurret::scanTargets() {
    const engine::Vector3 slotPos = weaponSlot->position();
    // Taken from the turret, not from the slot, so the cone stays put while the gun turns.
    const engine::Vector3 forward = transform().forward();
    // The half angle: a rotationLimit of 60 allows 32.4 to each side, a little more than half.
    const float cone = 0.54f * rotationLimit;
    // Shrinks to each accepted distance, which leaves the nearest: of 7, 4 and 6, the 7 is taken,
    // the 4 replaces it and the 6 is skipped.
    float best = awarnessDistance;
    engine::PhysicsWorld& physics = world().service<engine::PhysicsWorld>();
    for (std::size_t i = 0; i < playerGO.size(); ++i) {
        engine::GameObject* candidate = playerGO[i].get();
        // A destroyed candidate sends no trigger exit: it counts as dead.
        if (!candidate) {
            enemyDead = true;
        } else if (const combat::Fighter* fighter = combat::fighterOf(*candidate)) {
            enemyDead = !fighter->fighterAlive();
        }
        if (enemyDead) {
            // Erasing shifts the later entries, so the scan stops here and takes up the shortened
            // list next frame.
            playerGO.erase(playerGO.begin() + static_cast<std::ptrdiff_t>(i));
            ChangeState();
            return;
        }
        const engine::Vector3 aim = candidate->transform().position() + kAimRaise;
        const engine::Vector3 dir = aim - slotPos;
        if (engine::Vector3::angle(dir, forward) >= cone) {
            ChangeState();
            continue;
        }
        const float d = dir.magnitude();
        if (d >= best) continue;
        engine::RaycastHit hit;
        // A ray that hits nothing skips the candidate; otherwise the tag of whatever was hit
        // decides, so a wall in between blocks the view.
        if (!physics.raycast(slotPos, dir, hit)) continue;
        const std::string& tag = hit.gameObject->tag();
        if ((tag == "Player" && attackPlayers) || (tag == "Enemy" && attackEnemies)) {
            actualTargetPos = aim;
            Target->setPosition(candidate->transform().position());
            actualState = turretState::ChasingTarget;
            best = d;
        } else {
            ChangeState();
        }
    }
}

void PrTurret::lateUpdate() {
    if (!animate || !useAnimation || !weaponGO) return;
    engine::Transform& gun = weaponGO->transform();
    const engine::Vector3 p = gun.localPosition();
    gun.setLocalPosition({p.x, p.y, shootingMovement.evaluate(animationTimer) * movementFactor});
    animationTimer += deltaTime() * animationSpeed;
    // The curve is played from 0 to 2 in its own time: 2 seconds at animationSpeed 1, half a
    // second at 4.
    if (animationTimer > 2) animate = false;
}

// Entering and leaving share this test, so that an exit is handled for the same kinds of character
// as an entry.
bool PrTurret::wanted(const engine::GameObject& go) const {
    return (go.compareTag("Player") && attackPlayers) || (go.compareTag("Enemy") && attackEnemies);
}

void PrTurret::onTriggerEnter(engine::Collider& other) {
    if (!isActive) return;
    engine::GameObject& go = other.gameObject();
    if (!wanted(go)) return;
    playerGO.emplace_back(&go);
    targetsInRange = true;
}

void PrTurret::onTriggerExit(engine::Collider& other) {
    if (!isActive) return;
    engine::GameObject& go = other.gameObject();
    if (!wanted(go)) return;
    const auto it = std::find_if(playerGO.begin(), playerGO.end(),
                                 [&](const engine::Ref<engine::GameObject>& r) { return r.get() == &go; });
    if (it != playerGO.end()) playerGO.erase(it);
    if (playerGO.empty()) {
        targetsInRange = false;
        ChangeState();
    }
}

void PrTurret::OverrideWeaponParameters() {
    weaponComp->FireRate = fireRate;
    weaponComp->BulletDamage = bulletDamage;
    weaponComp->BulletSpeed = bulletSpeed;
    weaponComp->BulletAccel = bulletAccel;
    weaponComp->Bullets = clipSize;
    weaponComp->ReloadTime = reloadTime;
}

void PrTurret::SetAreaVisuals(bool active) {
    // Twice the distance, a diameter: a range of 10 gives a scale of 20.
    areaMesh->transform().setLocalScale(engine::Vector3::one() * (2 * awarnessDistance));
    engine::Material& material = areaMesh->material();
    material.setFloat("_Angle", rotationLimit * 0.5f);
    areaMesh->setEnabled(active);
    if (!applyColors) return;
    if (attackPlayers && attackEnemies) material.setColor("_BaseColor", attackEverythingColor);
    else if (attackPlayers) material.setColor("_BaseColor", attackPlayerColor);
    else if (attackEnemies) material.setColor("_BaseColor", attackEnemiesColor);
}

void PrTurret::ChangeState() {
    if (actualState == turretState::ChasingTarget) actualState = turretState::Idle;
}

void PrTurret::UpBullit1(int dis, int level, int damage) {
    // 4 gives 18, 3 gives 13, and every other value, higher ones included, gives 8.
    setRange(dis == 4 ? 18.0f : dis == 3 ? 13.0f : 8.0f);
    if (text3d) text3d->text = "Lv:" + std::to_string(level);
    // Goes straight to the weapon; the bulletDamage field keeps its value, which
    // OverrideWeaponParameters would write back.
    if (weaponComp) weaponComp->BulletDamage = damage;
}

// The scan distance, the trigger sphere and the drawn area must change together, or the turret
// would show or report a range it does not scan.
void PrTurret::setRange(float range) {
    awarnessDistance = range;
    if (auto* sphere = getComponent<engine::SphereCollider>()) sphere->setRadius(range);
    if (areaMesh) areaMesh->transform().setLocalScale(engine::Vector3::one() * (2 * range));
}

void PrTurret::reflect(engine::TypeBuilder<PrTurret>& t) {
    t.field("isActive", &PrTurret::isActive);
    t.field("actualState", &PrTurret::actualState);
    t.field("awarnessDistance", &PrTurret::awarnessDistance);
    t.field("rotationSpeed", &PrTurret::rotationSpeed);
    t.field("rotationLimit", &PrTurret::rotationLimit);
    t.field("timeLimit", &PrTurret::timeLimit);
    t.field("actualTimeLimit", &PrTurret::actualTimeLimit);
    t.field("initialRot", &PrTurret::initialRot);
    t.field("attackPlayers", &PrTurret::attackPlayers);
    t.field("attackEnemies", &PrTurret::attackEnemies);
    t.field("weaponSlot", &PrTurret::weaponSlot);
    t.field("weapon", &PrTurret::weapon);
    t.field("Target", &PrTurret::Target);
    t.field("weaponComp", &PrTurret::weaponComp);
    t.field("weaponGO", &PrTurret::weaponGO);
    t.field("overrideWeaponStats", &PrTurret::overrideWeaponStats);
    t.field("bulletDamage", &PrTurret::bulletDamage);
    t.field("bulletSpeed", &PrTurret::bulletSpeed);
    t.field("bulletAccel", &PrTurret::bulletAccel);
    t.field("fireRate", &PrTurret::fireRate);
    t.field("clipSize", &PrTurret::clipSize);
    t.field("reloadTime", &PrTurret::reloadTime);
    t.field("useAnimation", &PrTurret::useAnimation);
    t.field("animate", &PrTurret::animate);
    t.field("shootingMovement", &PrTurret::shootingMovement);
    t.field("movementFactor", &PrTurret::movementFactor);
    t.field("animationSpeed", &PrTurret::animationSpeed);
    t.field("animationTimer", &PrTurret::animationTimer);
    t.field("shootTimer", &PrTurret::shootTimer);
    t.field("actualTimer", &PrTurret::actualTimer);
    t.field("showArea", &PrTurret::showArea);
    t.field("areaMesh", &PrTurret::areaMesh);
    t.field("applyColors", &PrTurret::applyColors);
    t.field("attackEverythingColor", &PrTurret::attackEverythingColor);
    t.field("attackEnemiesColor", &PrTurret::attackEnemiesColor);
    t.field("attackPlayerColor", &PrTurret::attackPlayerColor);
    t.field("playerGO", &PrTurret::playerGO);
    t.field("targetsInRange", &PrTurret::targetsInRange);
    t.field("actualTargetPos", &PrTurret::actualTargetPos);
    t.field("enemyDead", &PrTurret::enemyDead);
    t.field("DebugOn", &PrTurret::DebugOn);
    t.field("AreaMesh", &PrTurret::AreaMesh);
    t.field("text3d", &PrTurret::text3d);
    t.operation("OverrideWeaponParameters", &PrTurret::OverrideWeaponParameters);
    t.operation("SetAreaVisuals", &PrTurret::SetAreaVisuals);
    t.operation("ChangeState", &PrTurret::ChangeState);
}
