#pragma once

#include <vector>

#include "engine/core/world.h"
#include "engine/physics/collider.h"

struct PrTopDownCharInventory;
struct PrWeapon;

namespace demo {

// A weapon rack: a character standing in its "Pickup" zone who presses use is handed the weapon
// `weaponType` of its weapon list, as a weapon pickup would.
struct SandboxWeaponStand : engine::Component {
    int weaponType = 1;

    static void reflect(engine::TypeBuilder<SandboxWeaponStand>& t);
    void onTriggerStay(engine::Collider& other) override;
    void PickupObjectNow(int slot);

private:
    engine::Ref<PrTopDownCharInventory> visitor_;
};

// A practice dummy that shoots back: while a living opponent is within `range` it fires its weapon
// (with endless clips) at the nearest one every `interval` seconds.
struct SandboxHostileDummy : engine::Component {
    engine::Ref<engine::GameObject> weapon;  // template
    float range = 10;
    float interval = 1;
    float nextShot = 0;
    int team = 1;

    static void reflect(engine::TypeBuilder<SandboxHostileDummy>& t);
    void start() override;
    void update() override;

private:
    engine::Ref<PrWeapon> held_;
    engine::Ref<engine::GameObject> aim_;
};

}  // namespace demo
