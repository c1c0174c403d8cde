#pragma once

#include "engine/core/name.h"

// The names of the object messages components send each other, with their argument and usual
// delivery. Handlers register operations of exactly these names.

// Attack sequence, to the hit object, no receiver required.
inline const engine::Name kPlayerTeam{"PlayerTeam"};              // int: attacker's team
inline const engine::Name kBulletPos{"BulletPos"};                // vector: where the attack came from
inline const engine::Name kApplyTempMod{"ApplyTempMod"};          // float: temperature change
inline const engine::Name kApplyDamage{"ApplyDamage"};            // int: damage
inline const engine::Name kApplyDamageNoVFX{"ApplyDamageNoVFX"};  // int: damage

// From a weapon upwards to its owner.
inline const engine::Name kEndReload{"EndReload"};                  // none
inline const engine::Name kQuickReloadActive{"QuickReloadActive"};  // bool
inline const engine::Name kStartReload{"StartReload"};              // none
// To the owning character, receiver required.
inline const engine::Name kMakeNoise{"MakeNoise"};  // float: loudness

// To every object of a tag.
inline const engine::Name kFindPlayers{"FindPlayers"};  // none

// Upwards from players, enemies, actors, pickups and objectives to whoever keeps score.
inline const engine::Name kPlayerDied{"PlayerDied"};  // int: player number (slot + 1)
inline const engine::Name kNewFrag{"NewFrag"};        // int: killer's team; -(k + 1) takes a frag from slot k
inline const engine::Name kEnemyDead{"EnemyDead"};    // none, once per enemy
inline const engine::Name kActorDestroyed{"ActorDestroyed"};        // none
inline const engine::Name kTargetPickedUp{"TargetPickedUp"};        // none
inline const engine::Name kCollectablePickup{"CollectablePickup"};  // none, right after TargetPickedUp
inline const engine::Name kObjComplete{"ObjComplete"};              // bool: completed
inline const engine::Name kPlayerReachedEndZone{"PlayerReachedEndZone"};                  // int: player number
inline const engine::Name kUpdateLastPlayerPosObjective{"UpdateLastPlayerPosObjective"};  // int: player slot
inline const engine::Name kGameOver{"GameOver"};                                          // none

// To one object.
inline const engine::Name kPickupObjectNow{"PickupObjectNow"};      // int: weapon slot; receiver required
inline const engine::Name kSetNewSpeed{"SetNewSpeed"};              // float: speed factor
inline const engine::Name kSetExplosiveForce{"SetExplosiveForce"};  // vector: explosion centre
inline const engine::Name kAnimateLight{"AnimateLight"};            // int: 1 plays the light animation
inline const engine::Name kStopUse{"StopUse"};                      // none
inline const engine::Name kSetKeyColors{"SetKeyColors"};            // int: 1 blue, 2 yellow, 3 red
inline const engine::Name kResetActiveColor{"ResetActiveColor"};    // none
// What a usable device sends its target unless it is configured otherwise.
inline const engine::Name kAction{"Action"};  // none

// Broadcast from the base economy manager.
inline const engine::Name kChangeBulletALL{"ChangeBulletALL"};  // none
inline const engine::Name kUpDoorLevel{"UpDoorLevel"};          // int: door id

// Upwards to the base economy manager.
inline const engine::Name kCreateCoinOil{"CreateCoinOil"};  // int array {building kind, level}
inline const engine::Name kCloseTextShow{"CloseTextShow"};  // none
