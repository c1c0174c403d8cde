#pragma once

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/render/mesh.h"
#include "game/data/settings.h"
#include "game/fx/character_ik.h"

// A character that holds and swaps weapons without fighting: its weapons are AI weapons, so they
// never write to a player's HUD or aim on their own.
class MyChangeWeapon : public engine::Component {
public:
    // Numbers the entries of the weapon list.
    enum class Weapons : int {
        Pistol = 0,
        Rifle = 1,
        Shotgun = 2,
        RocketLauncher = 3,
        Melee = 4,
        Laser = 5,
        FireThrower = 6,
        IceThrower = 7,
        Rifle2 = 8
    };

    // Indexed by weapon number, so it must exceed the largest number used.
    int playerWeaponLimit = 2;
    std::vector<engine::Ref<engine::GameObject>> InitialWeapons;
    engine::Ref<PrWeaponList> WeaponListObject;
    std::vector<engine::Ref<engine::GameObject>> WeaponList;
    engine::Ref<engine::Transform> WeaponR;
    std::vector<engine::Ref<engine::GameObject>> Weapon;
    engine::Ref<engine::Animator> charAnimator;
    Weapons WeaponType = Weapons::Melee;
    int ActiveWeapon = 0;
    engine::Ref<engine::Transform> ArmIKTarget;
    engine::Ref<PrCharacterIK> CharacterIKController;

    static void reflect(engine::TypeBuilder<MyChangeWeapon>& t);

    void start() override;
    void update() override;
    void InstantiateWeapons();
    void PickupWeapon(int weaponType);
    void ChangeToWeapon(int weaponInt);
    void InitializeWeapons();

private:
    engine::GameObject* stored(int weaponInt) const;
};

// Marks a weapon mount point; it only shows a mesh in an editor and does nothing in the game.
class PrWeaponNodeHelper : public engine::Component {
public:
    engine::Ref<engine::Mesh> WeaponReference;
    float meshScale = 1;

    static void reflect(engine::TypeBuilder<PrWeaponNodeHelper>& t);
};
