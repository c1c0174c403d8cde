// The player character's weapon handling: slots, drawing and switching, the shoot button, reloading,
// melee and grenades.
#include <algorithm>

#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/math/mathf.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/graphics.h"
#include "game/combat/bullet.h"
#include "game/combat/char_inventory.h"
#include "game/combat/weapon.h"
#include "game/combat/weapon_grip.h"
#include "game/data/player_info.h"

namespace {

// Control-map entries read here.
constexpr int kFireTrigger = 4;
// These are positions in the controller's playerCtrlMap, read through button() and axis().
// Changing the order of that map means changing them too.
constexpr int kReload = 5;
constexpr int kUse = 11;
constexpr int kHolster = 6;
constexpr int kNextWeaponAxis = 9;
constexpr int kNextWeapon = 13;
constexpr int kGrenade = 14;
constexpr int kFire = 15;
constexpr int kWeaponChangeAxis = 16;

// invokeRepeating() and cancelInvoke() find the repeat by this name, so both must use the same
// one.
const engine::Name kOnBtnClickShoot{"OnBtnClickShoot"};
constexpr float kShootRepeat = 0.5f;
// Shortest time in seconds between two changes. A stick held over would otherwise move on by one
// weapon in each frame.
constexpr float kWeaponChangeGuard = 0.25f;

}  // namespace

// Null covers a slot out of range, an empty slot and an object without a PrWeapon, so callers need
// one test and may pass an unchecked number.
PrWeapon* PrTopDownCharInventory::weaponIn(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(Weapon.size())) return nullptr;
    const engine::Ref<engine::GameObject>& held = Weapon[static_cast<std::size_t>(slot)];
    return held ? held->getComponent<PrWeapon>() : nullptr;
}

// The index belongs to WeaponList, not to the slots. On success the new object hangs on the hand
// but is in no slot yet: the caller has to store it or destroy it.
engine::GameObject* PrTopDownCharInventory::makeWeapon(int index) {
    if (index < 0 || index >= static_cast<int>(WeaponList.size()) || !WeaponList[static_cast<std::size_t>(index)]) {
        warnOnce("weapon " + std::to_string(index) + " is not in the weapon list");
        return nullptr;
    }
    engine::Transform& hand = WeaponR ? *WeaponR : transform();
    engine::GameObject& made =
        world().instantiate(*WeaponList[static_cast<std::size_t>(index)], hand.position(), hand.rotation(), &hand);
    // Replaces the hand's world rotation given above with a fixed turn relative to the hand.
    made.transform().setLocalRotation(engine::Quaternion::euler(90, 0, 0));
    if (auto* weapon = made.getComponent<PrWeapon>()) made.setName("Player_" + weapon->WeaponName);
    return &made;
}

// Hands out a weapon in TowerDefense. In other modes it returns at once and leaves the slots as
// they are.
void PrTopDownCharInventory::InstantiateWeapons() {
    if (!charController || !charController->playerSettings ||
        charController->playerSettings->TypeSelected != PrPlayerSettings::GameMode::TowerDefense) {
        return;
    }
    if (Weapon.empty()) {
        warnOnce("has no weapon slots");
        return;
    }
    // The menu offers every weapon of the list: the slots grow to hold the one it chose.
    if (ActiveWeapon >= static_cast<int>(Weapon.size()) && ActiveWeapon < static_cast<int>(WeaponList.size())) {
        // The limit grows with the slots because writePlayerInfo() sizes its lists by it. With 2
        // slots, a list of 6 and choice 4, there are 6 slots afterwards and the weapon sits in
        // slot 4.
        playerWeaponLimit = static_cast<int>(WeaponList.size());
        Weapon.resize(WeaponList.size());
        actualWeaponTypes.resize(WeaponList.size(), 0);
    }
    // A stored choice beyond the list is taken as the first weapon.
    if (ActiveWeapon < 0 || ActiveWeapon >= static_cast<int>(WeaponList.size())) {
        warnOnce("weapon " + std::to_string(ActiveWeapon) + " is out of range; the first weapon is used");
        // Slot 0 exists, since the case of no slots has already returned.
        ActiveWeapon = 0;
    }
    engine::GameObject* made = makeWeapon(ActiveWeapon);
    if (!made) return;
    Weapon[static_cast<std::size_t>(ActiveWeapon)] = made;
    actualWeaponTypes[static_cast<std::size_t>(ActiveWeapon)] = ActiveWeapon;
    InitializeWeapons();
    if (PrWeapon* weapon = currentWeapon()) weapon->UpdateWeaponGUI(HUDWeaponPicture.get());
}

// Sets up whatever ActiveWeapon points at, so both the slot and ActiveWeapon must be right before
// the call. An empty slot leaves everything as it was.
void PrTopDownCharInventory::InitializeWeapons() {
    PrWeapon* w = currentWeapon();
    if (!w) return;
    w->gameObject().setActive(true);
    if (HUDWeaponPicture) {
        if (auto* picture = HUDWeaponPicture->getComponent<engine::Image>()) picture->sprite = w->WeaponPicture;
    }

    w->ShootTarget = AimTarget;
    w->Player = &gameObject();
    // OnBtnClickShoot() measures its waiting time with this copy, so it has to be renewed with
    // each change of weapon.
    FireRateTimer = w->FireRate;
    w->HUDWeaponBullets = HUDWeaponBullets;
    w->HUDWeaponBulletsBar = HUDWeaponBulletsBar;
    w->HUDWeaponClips = HUDWeaponClips;
    // The flag follows the weapon in hand, and EndReload() reads it to decide whether to hide the
    // panel.
    useQuickReload = w->useQuickReload;
    w->HUDquickRelaodMarker = quickReloadMarker;
    w->HUDquickRelaodZone = quickReloadZone;
    // Called after the marker and the zone have been handed over, so that the set-up finds them.
    w->SetupQuickReload();

    if (useArmIK) gripWithLeftHand(*this, *w, ArmIKTarget, CharacterIKController);

    if (WeaponR) w->Audio = WeaponR->gameObject().getComponent<engine::AudioSource>();

    poseForWeapon(charAnimator.get(), w->Type);
    w->UpdateWeaponGUI(HUDWeaponPicture.get());
}

// Shows or puts away the current weapon together with its animation layers and IK. It does not
// touch the Armed member: the caller sets that first.
void PrTopDownCharInventory::EquipWeapon(bool bArmed) {
    if (charAnimator) charAnimator->setBool("Armed", bArmed);
    PrWeapon* w = currentWeapon();
    if (w) {
        w->gameObject().setActive(bArmed);
        w->UpdateWeaponGUI(HUDWeaponPicture.get());
    }
    if (!bArmed) {
        weaponLayersOff(charAnimator.get());
        if (CharacterIKController) CharacterIKController->setEnabled(false);
    } else {
        if (w) weaponLayersFor(charAnimator.get(), w->Type);
        setAnimatorLayerWeight(charAnimator.get(), "PartialActions", 1);
        if (CharacterIKController) CharacterIKController->setEnabled(true);
    }
    // Switching the controller on is not enough, since ikActive is a separate flag that also
    // depends on the weapon.
    EnableArmIK(bArmed);
}

void PrTopDownCharInventory::ChangeWeapon() {
    lastWeaponChange = time();
    const int slots = static_cast<int>(Weapon.size());
    // Tries the slots after the current one, wraps round and ends with the current slot itself.
    // With 4 slots, slot 2 active and weapons in 0 and 2, it skips 3 and takes 0. Without slots
    // the loop does not run, which also avoids a division by zero.
    for (int step = 1; step <= slots; ++step) {
        const int slot = (ActiveWeapon + step) % slots;
        if (weaponIn(slot)) {
            switchTo(slot);
            return;
        }
    }
}

void PrTopDownCharInventory::ChangeToWeapon(int weaponInt) {
    lastWeaponChange = time();
    if (weaponIn(weaponInt)) switchTo(weaponInt);
}

// Puts away the weapons in the slots and lets InitializeWeapons() bring out the chosen one, so two
// are not shown at once. Callers have checked that the slot holds a weapon.
void PrTopDownCharInventory::switchTo(int slot) {
    for (int i = 0; i < static_cast<int>(Weapon.size()); ++i) {
        if (PrWeapon* w = weaponIn(i)) {
            w->TurnOffLaser();
            w->gameObject().setActive(false);
        }
    }
    ActiveWeapon = slot;
    InitializeWeapons();
}

void PrTopDownCharInventory::hideLaser() {
    if (PrWeapon* w = currentWeapon()) w->TurnOffLaser();
}

void PrTopDownCharInventory::cancelReload() {
    if (PrWeapon* w = currentWeapon()) w->CancelReload();
}

void PrTopDownCharInventory::interruptWeapon() {
    hideLaser();
    cancelReload();
}

void PrTopDownCharInventory::EnableArmIK(bool active) {
    if (!CharacterIKController || !useArmIK) return;
    const PrWeapon* w = currentWeapon();
    // True is granted only if the current weapon uses IK. With no weapon in hand the IK goes off
    // whatever was asked.
    CharacterIKController->ikActive = w && w->useIK ? active : false;
}

bool PrTopDownCharInventory::holdsAnyWeapon() const {
    return std::any_of(Weapon.begin(), Weapon.end(), [](const engine::Ref<engine::GameObject>& w) { return bool(w); });
}

bool PrTopDownCharInventory::rollingOrSprinting() const {
    return charController && (charController->Rolling || charController->Sprinting);
}

// Part of the per-frame step, once alive. Without any weapon there is nothing to holster, throw
// with, reload or change.
void PrTopDownCharInventory::weaponInput() {
    // Acts on release, and not while aiming, so the weapon cannot be put away in the middle of a
    // shot.
    if (buttonUp(kHolster) && holdsAnyWeapon() && !Aiming && !rollingOrSprinting() && !isThrowing) {
        cancelReload();
        Armed = !Armed;
        EquipWeapon(Armed);
    }
    // Reads the held button, not the press. isThrowing keeps one throw from starting another, and
    // a button still held after EndThrow() throws again.
    if (button(kGrenade)) throwStep();
    if (buttonDown(kReload)) reloadStep();
    if (buttonDown(kUse)) useStep();
    // The first axis counts from half its travel, the second from the slightest movement either
    // way. Both go forward to the next weapon.
    if (buttonDown(kNextWeapon) || axis(kNextWeaponAxis) >= 0.5f || axis(kWeaponChangeAxis) != 0) nextWeaponStep();
    // Comes after the use key, so a use started in this frame already lowers the aim.
    if (alwaysAim) Aiming = !UsingObject && !(charController && charController->Sprinting);
    padFireStep();
}

// Players 2 to 4 play on pads and have no on-screen shoot button of their own: their fire button or
// trigger presses and releases it.
void PrTopDownCharInventory::padFireStep() {
    if (!charController || charController->playerNmb < 2) return;
    // Button and trigger count as one. Letting go of one while the other is held is not a release.
    const bool held = button(kFire) || axis(kFireTrigger) >= 0.5f;
    if (held == padFireHeld_) return;
    padFireHeld_ = held;
    if (held) {
        // The order matters: going down sets Aiming, without which a gun does not fire. The direct
        // shot is needed because the repeat first calls after half a second.
        OnBtnClickShootDown();
        OnBtnClickShoot();
    } else {
        OnBtnClickShootUp();
    }
}

// Begins the throw only. ThrowG() creates the grenade and lowers the count, and EndThrow() clears
// isThrowing and gives the arm IK back.
void PrTopDownCharInventory::throwStep() {
    if (!holdsAnyWeapon() || grenadesCount <= 0 || isThrowing || rollingOrSprinting() || !Armed) return;
    cancelReload();
    isThrowing = true;
    if (charAnimator) charAnimator->setTrigger("ThrowG");
    hideLaser();
    EnableArmIK(false);
}

void PrTopDownCharInventory::reloadStep() {
    if (!holdsAnyWeapon() || rollingOrSprinting() || isThrowing) return;
    WeaponReload();
    // WeaponReload() does nothing while a reload is running, so a second press passes through it
    // and becomes the attempt at a quick reload.
    if (PrWeapon* w = currentWeapon(); w && w->Reloading) w->TryQuickReload();
}

void PrTopDownCharInventory::nextWeaponStep() {
    if (!holdsAnyWeapon() || isThrowing || time() - lastWeaponChange < kWeaponChangeGuard || !Armed) return;
    cancelReload();
    ChangeWeapon();
}

// This and the next two handlers are called from outside update(), so they test for death
// themselves.
void PrTopDownCharInventory::OnBtnClickReload() {
    if (!isDead) reloadStep();
}

void PrTopDownCharInventory::OnBtnClickChangeWeapon() {
    if (!isDead) nextWeaponStep();
}

void PrTopDownCharInventory::OnBtnClickGrenade() {
    if (!isDead) throwStep();
}

void PrTopDownCharInventory::lateUpdate() {
    compass();
    aimArm();
}

void PrTopDownCharInventory::aimArm() {
    if (!aimingIK || isDead || !Aiming || isThrowing || !WeaponR || !AimTarget) return;
    if (PrWeapon* w = currentWeapon(); w && w->Reloading) return;
    if (charController && (charController->Rolling || charController->Jumping || charController->Sprinting)) return;
    // The parent of the hand is turned, and the hand and the weapon follow as its children.
    if (engine::Transform* forearm = WeaponR->parent()) forearm->lookAt(AimTarget->position());
}

void PrTopDownCharInventory::OnBtnClickShootDown() {
    if (isDead) return;
    PrTopDownCharController* controller = charController.get();
    const PrWeapon* w = currentWeapon();
    // When skipped, the aim is left alone but the repeat below still starts. Melee attacks and
    // alwaysAim depend on that, as neither needs the button to raise the aim.
    const bool skip = (controller && (controller->Rolling || controller->Sprinting)) || UsingObject || !Armed ||
                      isThrowing || (w && w->Type == WT::Melee) || alwaysAim;
    if (!skip) {
        Aiming = true;
        if (w && w->LaserSight && !w->Reloading && !isThrowing) w->LaserSight->setEnabled(true);
        if (charAnimator) {
            charAnimator->setBool("RunStop", false);
            charAnimator->setBool("Aiming", true);
        }
    }
    // One repeat at a time, however often the button goes down.
    cancelInvoke(kOnBtnClickShoot);
    invokeRepeating(kOnBtnClickShoot, kShootRepeat, kShootRepeat);
}

void PrTopDownCharInventory::OnBtnClickShoot() {
    if (isDead) return;
    PrTopDownCharController* controller = charController.get();
    if (controller && (controller->Rolling || controller->Sprinting)) return;
    PrWeapon* w = currentWeapon();
    // CanShoot is false from WeaponReload() until EndReload(). The last test holds back calls that
    // come before the fire rate allows, from the button and the repeat alike.
    if (isThrowing || !CanShoot || !w || time() - LastFireTimer < FireRateTimer) return;
    if (w->Type == WT::Melee) {
        // Rolling serves as a lock during the blow: it stops further attacks, throws, reloads and
        // holstering until EndMelee() clears it.
        if (controller) controller->Rolling = true;
        LastFireTimer = time();
        if (charAnimator) {
            charAnimator->setTrigger("AttackMelee");
            charAnimator->setInteger("MeleeType", world().random().range(0, 2));
        }
        if (controller) {
            controller->useRootMotion = true;
            controller->b_CanRotate = false;
        }
        return;
    }
    if (!Aiming) return;
    LastFireTimer = time();
    w->Shoot();
    // A shot may itself have started a reload, and then neither a second reload nor the shot
    // animation is wanted.
    if (w->Reloading) return;
    // The shot that empties the magazine leads to a reload in place of the "Shoot" trigger.
    if (w->ActualBullets < 1) WeaponReload();
    else if (charAnimator) charAnimator->setTrigger("Shoot");
}

void PrTopDownCharInventory::OnBtnClickShootUp() {
    // The repeat is stopped before the early return, so it ends even when the character died with
    // the button held.
    cancelInvoke(kOnBtnClickShoot);
    if (isDead || alwaysAim) return;
    Aiming = false;
    if (charAnimator) charAnimator->setBool("Aiming", false);
    hideLaser();
}

void PrTopDownCharInventory::WeaponReload() {
    PrWeapon* w = currentWeapon();
    // Refuses a full magazine, a reload already running and a weapon without clips, so callers may
    // call it freely.
    if (!w || w->ActualBullets >= w->Bullets || w->Reloading || w->ActualClips < 1) return;
    w->TurnOffLaser();
    w->Reload();
    CanShoot = false;
    EnableArmIK(false);
    if (w->useQuickReload && quickReloadPanel) quickReloadPanel->setActive(true);
}

void PrTopDownCharInventory::EndReload() {
    CanShoot = true;
    if (charAnimator) charAnimator->setBool("Reloading", false);
    if (useQuickReload && quickReloadPanel && quickReloadMarker && quickReloadZone) quickReloadPanel->setActive(false);
    EnableArmIK(true);
}

void PrTopDownCharInventory::QuickReloadActive(bool state) {
    if (quickReloadPanel) quickReloadPanel->setActive(state);
}

void PrTopDownCharInventory::MeleeEvent() {
    if (PrWeapon* w = currentWeapon()) w->AttackMelee();
}

// Undoes what the melee branch of OnBtnClickShoot() set. Until it runs, Rolling blocks the next
// attack and the character cannot turn.
void PrTopDownCharInventory::EndMelee() {
    if (!charController) return;
    charController->useRootMotion = false;
    charController->Rolling = false;
    charController->Jumping = false;
    charController->b_CanRotate = true;
}

void PrTopDownCharInventory::ThrowG() {
    // Without a template nothing is thrown and the count stays as it is.
    if (!grenadesPrefab) {
        warnOnce("has no grenade template");
        return;
    }
    engine::Transform& hand = WeaponL ? *WeaponL : transform();
    const engine::Vector3 forward = transform().forward();
    engine::GameObject& grenade =
        world().instantiate(*grenadesPrefab, hand.position(), engine::Quaternion::lookRotation(forward));
    auto* bullet = grenade.getComponent<PrBullet>();
    if (bullet) bullet->team = team;
    if (auto* body = grenade.getComponent<engine::Rigidbody>()) {
        const float speed = bullet ? bullet->BulletSpeed : 1.0f;
        // Throws reach further the further away the aim point is: 10 units give 0.5, 40 give 2.
        const float reach = AimTarget ? engine::Vector3::distance(transform().position(), AimTarget->position()) / 20 : 1.0f;
        const float limit = ThrowGrenadeMaxForce * 17;
        engine::Vector3 force = (forward * speed * 25 + engine::Vector3{0, 2000, 0}) * reach;
        // Each world axis is limited separately. With bullet speed 20, a reach of 2 and a maximum
        // force of 100, the forward part of 1000 stays below the limit of 1700, while the upward
        // 4000 is cut to it.
        force = {engine::mathf::clamp(force.x, -limit, limit), engine::mathf::clamp(force.y, -limit, limit),
                 engine::mathf::clamp(force.z, -limit, limit)};
        body->addForce(force);
        body->addRelativeTorque(grenade.transform().forward() * 50, engine::ForceMode::Impulse);
    }
    --grenadesCount;
    showGrenades();
}

void PrTopDownCharInventory::EndThrow() {
    isThrowing = false;
    EnableArmIK(true);
}

void PrTopDownCharInventory::PickupWeapon(int WeaponType) {
    // Made before a slot is touched, so an unknown type changes nothing the character holds.
    engine::GameObject* made = makeWeapon(WeaponType);
    if (!made) return;
    // The first empty slot wins and becomes the active one. With weapons in slots 0 and 2, the new
    // one goes to slot 1.
    for (int slot = 0; slot < static_cast<int>(Weapon.size()); ++slot) {
        if (Weapon[static_cast<std::size_t>(slot)]) continue;
        Weapon[static_cast<std::size_t>(slot)] = made;
        actualWeaponTypes[static_cast<std::size_t>(slot)] = WeaponType;
        // A weapon that lands in the current, empty slot is set up where it is.
        if (slot != ActiveWeapon) ChangeToWeapon(slot);
        else InitializeWeapons();
        return;
    }
    // Reached when no slot is free. If ActiveWeapon names no slot either, the new weapon is
    // destroyed, or it would hang in the hand without belonging to a slot.
    if (!weaponIn(ActiveWeapon) && (ActiveWeapon < 0 || ActiveWeapon >= static_cast<int>(Weapon.size()))) {
        warnOnce("has no weapon slot for a picked-up weapon");
        destroy(made);
        return;
    }
    const auto slot = static_cast<std::size_t>(ActiveWeapon);
    actualWeaponTypes[slot] = WeaponType;
    // The old weapon is removed at once and not later, so it is gone before the new one is set up
    // in the same hand.
    if (engine::GameObject* old = Weapon[slot].get()) world().destroyImmediate(*old);
    Weapon[slot] = made;
    InitializeWeapons();
}

void PrTopDownCharInventory::LoadGrenades(int quantity) {
    // The total stops at maxGrenades: 4 held and 5 found with a maximum of 6 make 6.
    grenadesCount = std::min(grenadesCount + quantity, maxGrenades);
    showGrenades();
}

void PrTopDownCharInventory::LoadBulletsAndClipsState(int weapon) {
    PrWeapon* w = weaponIn(weapon);
    if (!w || !PrPlayerInfo::player1) return;
    const PrPlayerInfo& info = *PrPlayerInfo::player1;
    const auto i = static_cast<std::size_t>(weapon);
    // Ammo and clips are checked separately. A slot that a saved list does not reach keeps the
    // weapon's own numbers.
    if (i < info.weaponsAmmo.size()) w->ActualBullets = info.weaponsAmmo[i];
    if (i < info.weaponsClips.size()) w->ActualClips = info.weaponsClips[i];
}

void PrTopDownCharInventory::MakeNoise(float volume) {
    if (isDead) return;
    // Replaces the current noise, even a louder one. The trigger's radius follows in decayNoise().
    actualNoise = volume;
}

void PrTopDownCharInventory::writePlayerInfo(PrPlayerInfo& info) const {
    info.playerName = gameObject().name();
    info.health = Health;
    info.actualHealth = ActualHealth;
    info.maxWeaponCount = playerWeaponLimit;
    // Also when the info is first made: a restart loads it before any level end has saved it, and
    // would otherwise take the grenades away.
    info.grenades = grenadesCount;
    const auto slots = static_cast<std::size_t>(std::max(0, playerWeaponLimit));
    // Clearing the lists first means that an empty slot is written as zeros and no earlier
    // contents remain.
    info.weapons.assign(slots, 0);
    info.weaponsAmmo.assign(slots, 0);
    info.weaponsClips.assign(slots, 0);
    for (std::size_t i = 0; i < slots; ++i) {
        if (i < actualWeaponTypes.size()) info.weapons[i] = actualWeaponTypes[i];
        if (const PrWeapon* w = weaponIn(static_cast<int>(i))) {
            info.weaponsAmmo[i] = w->ActualBullets;
            info.weaponsClips[i] = w->ActualClips;
        }
    }
}

void PrTopDownCharInventory::readPlayerInfo(const PrPlayerInfo& info) {
    Health = info.health;
    ActualHealth = info.actualHealth;
    // An empty weapon list means that no slots were written to this info, so its grenade number is
    // not taken and the character keeps its own.
    if (!info.weapons.empty()) grenadesCount = info.grenades;
}
