/*
 * Fills the engine's type registry with the combat components and the WT enumeration, after
 * registering the engine, player and effects types they build on. Everything runs inside one
 * guarded initialiser.
 */
#include "game/combat/register.h"

#include "engine/audio/register.h"
#include "engine/core/reflect.h"
#include "engine/physics/register.h"
#include "engine/render/register.h"
#include "game/fx/register.h"
#include "game/player/register.h"
#include "game/combat/bullet.h"
#include "game/combat/char_inventory.h"
#include "game/combat/laser_beam.h"
#include "game/combat/target_dummy.h"
#include "game/combat/weapon.h"

void registerCombatTypes() {
    // A function-local static is initialised on the first call only, so later calls skip the
    // lambda and concurrent first calls wait for it to finish.
    static const bool once = [] {
        // What weapons and projectiles are made of: bodies, renderers, clips, and the cameras they shake.
        engine::registerPhysicsTypes();
        engine::registerRenderTypes();
        engine::registerAudioTypes();
        registerPlayerTypes();
        registerFxTypes();
        engine::registerEnum<WT>("WT", {{"Pistol", WT::Pistol},
                                        {"Rifle", WT::Rifle},
                                        {"Minigun", WT::Minigun},
                                        {"RocketLauncher", WT::RocketLauncher},
                                        {"Melee", WT::Melee},
                                        {"Laser", WT::Laser}});
        engine::registerType<PrBullet>("PrBullet");
        engine::registerType<PrWeaponLaserBeam>("PrWeaponLaserBeam");
        engine::registerType<PrWeapon>("PrWeapon");
        engine::registerType<TargetDummy>("TargetDummy");
        // This string must stay equal to kInventoryType in links.h, or the lookups there no longer
        // find the inventory.
        engine::registerType<PrTopDownCharInventory>("PrTopDownCharInventory");
        return true;
    }();
    (void)once;
}
