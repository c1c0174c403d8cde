#include "game/enemies/register.h"

#include "engine/core/reflect.h"
#include "game/combat/register.h"
#include "game/enemies/destroyable_actor.h"
#include "game/enemies/traps.h"
#include "game/enemies/turret.h"

void registerEnemiesTypes() {
    static const bool once = [] {
        // The weapons, bodies, renderers and effects props are made of.
        registerCombatTypes();
        engine::registerEnum<turretState>("turretState", {{"Idle", turretState::Idle},
                                                          {"ChasingTarget", turretState::ChasingTarget},
                                                          {"Shooting", turretState::Shooting},
                                                          {"Dead", turretState::Dead}});
        engine::registerEnum<Traps>("Traps", {{"AreaDamage", Traps::AreaDamage}, {"Explosive", Traps::Explosive}});
        engine::registerType<PrDestroyableActor>("PrDestroyableActor");
        engine::registerType<PrTurret>("PrTurret");
        engine::registerType<PrTraps>("PrTraps");
        return true;
    }();
    (void)once;
}
