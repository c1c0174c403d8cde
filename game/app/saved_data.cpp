/*
 * Wraps the key/value store in named reads and writes, so that key spelling and fallback values
 * live in one place. When playMode or gold meets a value out of range, it logs it and returns a
 * usable one without repairing the entry. The caller passes in the store, which comes from the
 * world's platform services.
 */
#include "game/app/saved_data.h"

#include <algorithm>
#include <climits>

#include "engine/platform/platform_services.h"

namespace Zorvin::SavedData {

engine::KeyValueStore& store(engine::World& world) {
    return engine::platformServices(world).store();
}

std::string roleKey(int index) {
    return LocalData_Role + std::to_string(index);
}

// Index 3 gives LocalData_Weapon3. The suffix is a number, so no weapon key can collide with
// LocalData_WeaponID.
std::string weaponKey(int index) {
    return LocalData_Weapon + std::to_string(index);
}

bool isRoleUnlocked(const engine::KeyValueStore& store, int index) {
    return index == 0 || store.hasKey(roleKey(index));
}

bool isWeaponUnlocked(const engine::KeyValueStore& store, int index) {
    return index == 0 || store.hasKey(weaponKey(index));
}

void unlockRole(engine::KeyValueStore& store, int index) {
    store.setInt(roleKey(index), UnlockedValue);
}

void unlockWeapon(engine::KeyValueStore& store, int index) {
    store.setInt(weaponKey(index), UnlockedValue);
}

PlayMode playMode(const engine::KeyValueStore& store, engine::Log& log) {
    const int stored = store.getInt(LocalData_Mode);
    if (stored == Normal || stored == UnlimitedGold || stored == UnlimitedAmmo) return static_cast<PlayMode>(stored);
    log.warning(std::string(LocalData_Mode) + " holds " + std::to_string(stored) +
                ", not a play mode (0, 1 or 2): the normal mode is played");
    return Normal;
}

int gold(const engine::KeyValueStore& store, engine::Log& log) {
    const int stored = store.getInt(LocalData_Gold);
    if (stored >= 0) return stored;
    log.warning(std::string(LocalData_Gold) + " holds " + std::to_string(stored) + ", below 0: read as 0");
    return 0;
}

int addGold(engine::KeyValueStore& store, int amount, engine::Log& log) {
    // Saturates rather than wrapping, whatever an edited store holds.
    const long long sum = static_cast<long long>(gold(store, log)) + amount;
    // A balance of 2147483640 plus 100 is stored as 2147483647. A stored -5 plus 30 gives 30, not
    // 25, because gold has already read the -5 as 0.
    const int balance = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
    store.setInt(LocalData_Gold, balance);
    return balance;
}

int levelReward(engine::Random& random) {
    // A draw of 4 pays 20 and a draw of 19 pays 95, in steps of 5.
    return 5 * random.rangeInclusive(4, 19);
}

int startingWeapon(const engine::KeyValueStore& store) {
    // The fallback is weapon 0, the one that isWeaponUnlocked accepts without an entry.
    return store.hasKey(LocalData_WeaponID) ? store.getInt(LocalData_WeaponID) : 0;
}

bool hasAgreed(const engine::KeyValueStore& store) {
    return store.hasKey(IsAgree);
}

void saveAgreement(engine::KeyValueStore& store) {
    store.setInt(IsAgree, 1);
}

}  // namespace Zorvin::SavedData
