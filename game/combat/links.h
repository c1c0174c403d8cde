#pragma once

// Combat reaches the characters, enemies, destroyable actors, light animators and destroy timers of
// other subsystems only through the names those components register (type, field and operation
// names), so this library builds and runs whichever of them are linked in.

#include <optional>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/world.h"
#include "game/player/top_down_camera.h"

namespace combat {

inline constexpr std::string_view kInventoryType = "PrTopDownCharInventory";
inline constexpr std::string_view kEnemyAIType = "PrEnemyAI";
inline constexpr std::string_view kDestroyableType = "PrDestroyableActor";
inline constexpr std::string_view kDestroyTimerType = "PrDestroyTimer";

// The object a reflected reference field of a component holds; null when missing or empty.
engine::GameObject* objectField(engine::Component& c, std::string_view field);
// The member name of an enumeration field's current value, or null.
const std::string* enumFieldName(engine::Component& c, std::string_view field);

// The team number of the fighting component of type `typeName` on `go`; a target dummy answers for
// any kind. Empty when the object carries neither.
std::optional<int> teamOf(const engine::GameObject& go, std::string_view typeName);
// The character's damage effect template: the inventory's `DamageFX`, the enemy AI's `damageVFX`.
engine::GameObject* damageEffectOf(const engine::GameObject& go, std::string_view typeName);
// An "Enemy" that auto-aim may pick: its enemy AI is not in the `Dead` state (or the dummy stands).
bool enemyAlive(const engine::GameObject& go);
// A "Player" with a player inventory that is not `isDead` (or a standing dummy).
bool playerAlive(const engine::GameObject& go);

// The follow camera on "PlayerCamera", else (when asked) the multi-player camera on "MutiplayerCamera".
PrTopDownCamera* findPlayerCamera(engine::World& world, bool multiplayerFallback);

// Plays the light animation of the light animator on the light's object.
void animateLight(engine::GameObject& lightObject);

// A destroy timer added to `go` (removing it, or with pooling deactivating it, after `DestroyTime`
// seconds once enabled); null when no destroy timer type is registered.
engine::Component* addDestroyTimer(engine::GameObject& go, bool useObjectPooling, bool enabled, float destroyTime);
// Sets a destroy timer's `DestroyTime` and enabled flag.
void armDestroyTimer(engine::Component& timer, bool enabled, float destroyTime);

}  // namespace combat
