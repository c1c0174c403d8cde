/*
 * Makes the pickups, the spawner, the door and the usable device known to the reflection system
 * under fixed names. It first calls the registrations of the modules these types build on, then
 * registers the enumerations, and then the component types whose fields use them.
 */
#include "game/devices/register.h"

#include "engine/core/reflect.h"
#include "engine/nav/register.h"
#include "engine/ui/register.h"
#include "game/combat/register.h"
#include "game/devices/door_manager.h"
#include "game/devices/items_spawner.h"
#include "game/devices/pickup_object.h"
#include "game/devices/usable_device.h"

void registerDevicesTypes() {
    // A function-local static is initialised once, even with several threads calling, so the
    // lambda's body runs on the first call and later calls skip it.
    static const bool once = [] {
        // Doors carve with navigation obstacles; pickups label themselves with UI texts.
        engine::registerNavTypes();
        engine::registerUITypes();
        registerCombatTypes();
        using Ammo = PrPickupAmmo::Ammo;
        engine::registerEnum<Ammo>("PrPickupAmmo.Ammo", {{"Small", Ammo::Small}, {"Medium", Ammo::Medium}, {"Full", Ammo::Full}});
        using PickupKey = PrPickupKey::Key;
        // The alias keeps this Key apart from the Key of PrUsableDevice below. Blue is 0 here and
        // 1 there, so the two enumerations need separate entries.
        engine::registerEnum<PickupKey>("PrPickupKey.Key", {{"Blue", PickupKey::Blue},
                                                            {"Yellow", PickupKey::Yellow},
                                                            {"Red", PickupKey::Red},
                                                            {"Full", PickupKey::Full}});
        using Weapons = PrPickupWeapon::Weapons;
        engine::registerEnum<Weapons>("PrPickupWeapon.Weapons", {{"Pistol", Weapons::Pistol},
                                                                 {"Rifle", Weapons::Rifle},
                                                                 {"Shotgun", Weapons::Shotgun},
                                                                 {"RocketLauncher", Weapons::RocketLauncher},
                                                                 {"Melee", Weapons::Melee},
                                                                 {"Laser", Weapons::Laser},
                                                                 {"FireThrower", Weapons::FireThrower},
                                                                 {"IceThrower", Weapons::IceThrower}});
        using DeviceKey = PrUsableDevice::Key;
        // Only this key enumeration has None, which is why its colours start at 1.
        engine::registerEnum<DeviceKey>("PrUsableDevice.Key", {{"None", DeviceKey::None},
                                                               {"Blue", DeviceKey::Blue},
                                                               {"Yellow", DeviceKey::Yellow},
                                                               {"Red", DeviceKey::Red}});
        // The base type goes first; the five kinds after it name it through t.base in their
        // reflect functions.
        engine::registerType<PrPickupObject>("PrPickupObject");
        engine::registerType<PrPickupAmmo>("PrPickupAmmo");
        engine::registerType<PrPickupGrenades>("PrPickupGrenades");
        engine::registerType<PrPickupHealth>("PrPickupHealth");
        engine::registerType<PrPickupKey>("PrPickupKey");
        engine::registerType<PrPickupWeapon>("PrPickupWeapon");
        engine::registerType<PrItemsSpawner>("PrItemsSpawner");
        engine::registerType<PrDoorManager>("PrDoorManager");
        engine::registerType<PrUsableDevice>("PrUsableDevice");
        // The value is unimportant; returning something lets the static be initialised by the
        // lambda.
        return true;
    }();
    (void)once;
}
