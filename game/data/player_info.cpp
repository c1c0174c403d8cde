/*
 * Keeps a single player info object across scene loads by means of a static reference, and lists
 * its fields for reflection.
 */
#include "game/data/player_info.h"

#include "engine/core/world.h"

engine::Ref<PrPlayerInfo> PrPlayerInfo::player1;

void PrPlayerInfo::awake() {
    if (!player1) {
        player1 = this;
        // The whole game object is kept, along with any other components on it.
        world().dontDestroyOnLoad(gameObject());
    } else if (player1.get() != this) {
        // Immediate removal means the duplicate does not linger until the end of the frame. The
        // test above spares the registered instance should awake run on it again.
        world().destroyImmediate(gameObject());
    }
}

// Only the reference is dropped; the object itself is not destroyed, and the next instance to
// awake takes the place.
void PrPlayerInfo::resetStatics() { player1 = nullptr; }

void PrPlayerInfo::reflect(engine::TypeBuilder<PrPlayerInfo>& t) {
    t.field("playerNumber", &PrPlayerInfo::playerNumber);
    t.field("usingJoystick", &PrPlayerInfo::usingJoystick);
    t.field("lastPlayerPosition", &PrPlayerInfo::lastPlayerPosition);
    t.field("playerName", &PrPlayerInfo::playerName);
    t.field("lives", &PrPlayerInfo::lives);
    t.field("health", &PrPlayerInfo::health);
    t.field("actualHealth", &PrPlayerInfo::actualHealth);
    t.field("maxWeaponCount", &PrPlayerInfo::maxWeaponCount);
    t.field("weapons", &PrPlayerInfo::weapons);
    t.field("weaponsAmmo", &PrPlayerInfo::weaponsAmmo);
    t.field("weaponsClips", &PrPlayerInfo::weaponsClips);
    t.field("grenadeType", &PrPlayerInfo::grenadeType);
    t.field("grenades", &PrPlayerInfo::grenades);
    t.field("loadPrevSettings", &PrPlayerInfo::loadPrevSettings);
    t.field("lastObjectiveActive", &PrPlayerInfo::lastObjectiveActive);
}
