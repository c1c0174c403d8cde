/*
 * Gives a character a set of weapons, kept in slots indexed by weapon number, and shows one of
 * them in its hand. At start the slots are emptied, then the initial weapons are looked up by name
 * in the weapon list and picked up. Picking up creates the weapon under the hand or, if its slot
 * is already filled, draws it. Drawing hides every stored weapon, records the new number in
 * ActiveWeapon and sets up the owner, grip, sound and pose of the weapon found there.
 */
#include "game/combat/change_weapon.h"

#include "engine/audio/audio_source.h"
#include "engine/input/input_system.h"
#include "game/combat/weapon.h"
#include "game/combat/weapon_grip.h"

void MyChangeWeapon::reflect(engine::TypeBuilder<MyChangeWeapon>& t) {
    t.field("playerWeaponLimit", &MyChangeWeapon::playerWeaponLimit);
    t.field("InitialWeapons", &MyChangeWeapon::InitialWeapons);
    t.field("WeaponListObject", &MyChangeWeapon::WeaponListObject);
    t.field("WeaponList", &MyChangeWeapon::WeaponList);
    t.field("WeaponR", &MyChangeWeapon::WeaponR);
    t.field("Weapon", &MyChangeWeapon::Weapon);
    t.field("charAnimator", &MyChangeWeapon::charAnimator);
    t.field("WeaponType", &MyChangeWeapon::WeaponType);
    t.field("ActiveWeapon", &MyChangeWeapon::ActiveWeapon);
    t.field("ArmIKTarget", &MyChangeWeapon::ArmIKTarget);
    t.field("CharacterIKController", &MyChangeWeapon::CharacterIKController);
    t.operation("InstantiateWeapons", &MyChangeWeapon::InstantiateWeapons);
    t.operation("PickupWeapon", &MyChangeWeapon::PickupWeapon);
    t.operation("ChangeToWeapon", &MyChangeWeapon::ChangeToWeapon);
    t.operation("InitializeWeapons", &MyChangeWeapon::InitializeWeapons);
}

void MyChangeWeapon::start() {
    ActiveWeapon = static_cast<int>(WeaponType);
    // Sized before InstantiateWeapons runs, since PickupWeapon refuses numbers beyond the slots: a
    // limit of 2 accepts only weapons 0 and 1. A negative limit gives no slots.
    Weapon.assign(static_cast<std::size_t>(std::max(0, playerWeaponLimit)), nullptr);
    if (WeaponListObject) WeaponList = WeaponListObject->weapons;
    charAnimator = getComponentInChildren<engine::Animator>();
    InstantiateWeapons();
}

void MyChangeWeapon::update() {
    if (world().service<engine::InputSystem>().getButtonDown("Use")) PickupWeapon(static_cast<int>(WeaponType));
}

void MyChangeWeapon::InstantiateWeapons() {
    for (const engine::Ref<engine::GameObject>& initial : InitialWeapons) {
        if (!initial) continue;
        for (std::size_t i = 0; i < WeaponList.size(); ++i) {
            // There is no break, so each list entry with this name gets its own slot. An initial
            // weapon listed twice is not created again: the second pass finds it stored and draws
            // it.
            if (WeaponList[i] && WeaponList[i]->name() == initial->name()) PickupWeapon(static_cast<int>(i));
        }
    }
}

void MyChangeWeapon::PickupWeapon(int weaponType) {
    // A number beyond the slots or the list cannot be held.
    if (weaponType < 0 || weaponType >= static_cast<int>(Weapon.size()) ||
        weaponType >= static_cast<int>(WeaponList.size()) || !WeaponList[static_cast<std::size_t>(weaponType)]) {
        return;
    }
    if (stored(weaponType)) {
        ChangeToWeapon(weaponType);
        return;
    }
    engine::Transform& hand = *WeaponR;
    engine::GameObject& made =
        world().instantiate(*WeaponList[static_cast<std::size_t>(weaponType)], hand.position(), hand.rotation(), &hand);
    // Replaces the world rotation given at creation with a fixed one relative to the hand.
    made.transform().setLocalRotation(engine::Quaternion::euler(90, 0, 0));
    if (auto* weapon = made.getComponent<PrWeapon>()) made.setName("Player_" + weapon->WeaponName);
    Weapon[static_cast<std::size_t>(weaponType)] = &made;
    // Passes the active number, not the new one: while the active slot is filled, its weapon stays
    // drawn and the new one is hidden. Picking up the same number again draws it.
    ChangeToWeapon(ActiveWeapon);
}

void MyChangeWeapon::ChangeToWeapon(int weaponInt) {
    engine::GameObject* chosen = stored(weaponInt);
    // An empty slot leaves the current weapon drawn and ActiveWeapon unchanged.
    if (!chosen) return;
    for (const engine::Ref<engine::GameObject>& w : Weapon) {
        if (!w) continue;
        if (auto* weapon = w->getComponent<PrWeapon>(); weapon && weapon->LaserSight) weapon->LaserSight->setEnabled(false);
        w->setActive(false);
    }
    // Set before InitializeWeapons, which finds the weapon through it.
    ActiveWeapon = weaponInt;
    chosen->setActive(true);
    InitializeWeapons();
}

void MyChangeWeapon::InitializeWeapons() {
    engine::GameObject* drawn = stored(ActiveWeapon);
    if (!drawn) return;
    drawn->setActive(true);
    auto* w = drawn->getComponent<PrWeapon>();
    if (!w) return;
    w->AIWeapon = true;
    w->Player = &gameObject();
    gripWithLeftHand(*this, *w, ArmIKTarget, CharacterIKController);
    if (WeaponR) w->Audio = WeaponR->gameObject().getComponent<engine::AudioSource>();
    poseForWeapon(charAnimator.get(), w->Type);
}

engine::GameObject* MyChangeWeapon::stored(int weaponInt) const {
    if (weaponInt < 0 || weaponInt >= static_cast<int>(Weapon.size())) return nullptr;
    return Weapon[static_cast<std::size_t>(weaponInt)].get();
}


void PrWeaponNodeHelper::reflect(engine::TypeBuilder<PrWeaponNodeHelper>& t) {
    t.field("WeaponReference", &PrWeaponNodeHelper::WeaponReference);
    t.field("meshScale", &PrWeaponNodeHelper::meshScale);
}
