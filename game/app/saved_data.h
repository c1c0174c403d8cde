#pragma once

#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/platform/key_value_store.h"

// The saved player data: integer entries of the world's key/value store. Entries are never deleted
// and never validated on reading; an absent key reads as 0 or means "locked" / "not agreed".
namespace Zorvin::SavedData {

inline constexpr const char* LocalData_Gold = "LocalData_Gold";
inline constexpr const char* LocalData_Mode = "LocalData_Mode";
// Followed by the decimal character index; present means unlocked.
inline constexpr const char* LocalData_Role = "LocalData_Role";
// Followed by the decimal weapon index (1 to 8); present means unlocked.
inline constexpr const char* LocalData_Weapon = "LocalData_Weapon";
inline constexpr const char* LocalData_WeaponID = "LocalData_WeaponID";
// Present means the user accepted the agreement; the value written is 1.
inline constexpr const char* IsAgree = "IsAgree";

// Values of LocalData_Mode.
enum PlayMode : int { Normal = 0, UnlimitedGold = 1, UnlimitedAmmo = 2 };

// The value stored under an unlock key; only the key's presence is ever read.
inline constexpr int UnlockedValue = 0;

// The store of the world's platform services.
engine::KeyValueStore& store(engine::World& world);

std::string roleKey(int index);
std::string weaponKey(int index);

// Index 0 is always available and never has an entry.
bool isRoleUnlocked(const engine::KeyValueStore& store, int index);
bool isWeaponUnlocked(const engine::KeyValueStore& store, int index);
void unlockRole(engine::KeyValueStore& store, int index);
void unlockWeapon(engine::KeyValueStore& store, int index);

// The stored play mode; any value but 0, 1 or 2 (only an edited save holds one) is logged and played
// as the normal mode.
PlayMode playMode(const engine::KeyValueStore& store, engine::Log& log);
// The stored gold balance, 0 when absent; a negative one is logged and read as 0.
int gold(const engine::KeyValueStore& store, engine::Log& log);
// Read (as `gold` does), add, write; returns the new balance.
int addGold(engine::KeyValueStore& store, int amount, engine::Log& log);
// The gold a base-defence level pays: 5 times a whole number drawn from 4 to 19 inclusive.
int levelReward(engine::Random& random);
// The weapon the character starts a level with: the stored index when present, else 0.
int startingWeapon(const engine::KeyValueStore& store);

bool hasAgreed(const engine::KeyValueStore& store);
void saveAgreement(engine::KeyValueStore& store);

}  // namespace Zorvin::SavedData
