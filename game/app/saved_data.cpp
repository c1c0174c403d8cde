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

int addGold(engine::KeyValueStore& store, int amount) {
    // Saturates rather than wrapping, whatever an edited store holds.
    const long long sum = static_cast<long long>(store.getInt(LocalData_Gold)) + amount;
    const int balance = static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
    store.setInt(LocalData_Gold, balance);
    return balance;
}

int levelReward(engine::Random& random) {
    return 5 * random.rangeInclusive(4, 19);
}

int startingWeapon(const engine::KeyValueStore& store) {
    return store.hasKey(LocalData_WeaponID) ? store.getInt(LocalData_WeaponID) : 0;
}

bool hasAgreed(const engine::KeyValueStore& store) {
    return store.hasKey(IsAgree);
}

void saveAgreement(engine::KeyValueStore& store) {
    store.setInt(IsAgree, 1);
}

}  // namespace Zorvin::SavedData
