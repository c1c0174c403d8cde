#pragma once

// How a character holds the weapon in its hands, shared by the fighting player and the weapon holder:
// the animator's weapon layers and the left hand on the weapon's grip.

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "game/combat/weapon.h"
#include "game/fx/character_ik.h"

// Sets a layer's weight by name; nothing without the animator or the layer.
void setAnimatorLayerWeight(engine::Animator* animator, const char* layer, float weight);
// The layers of a weapon of this type in the hands: "PistolLyr" for a pistol, and the type's own action
// layer on with every other type's off, so what plays never depends on the weapon held before. A melee
// weapon turns them all off: its strikes are states of the whole body.
void weaponLayersFor(engine::Animator* animator, WT type);
// Holstered: the weapon layers and "PartialActions" off.
void weaponLayersOff(engine::Animator* animator);
// weaponLayersFor, and "Armed" for any weapon but a melee one.
void poseForWeapon(engine::Animator* animator, WT type);
// Puts the character's left hand on the weapon's "ArmIK" grip through its IK component (added when
// missing); a weapon without a grip lets the hand go.
void gripWithLeftHand(engine::Component& character, PrWeapon& weapon, engine::Ref<engine::Transform>& armIKTarget,
                      engine::Ref<PrCharacterIK>& ik);
