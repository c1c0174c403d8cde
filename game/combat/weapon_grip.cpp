/*
 * Switches animator layers to suit the weapon in the hands and points the left-hand IK at the
 * weapon's grip. The pose functions change weights through setAnimatorLayerWeight, which tolerates
 * a missing animator or layer. gripWithLeftHand works apart from them and leaves its results in
 * the two references its caller passes in.
 */
#include "game/combat/weapon_grip.h"

#include <utility>

#include "engine/core/game_object.h"

namespace {

// The upper-body layer of each weapon type that fires: its shot and its reload play there.
constexpr std::pair<WT, const char*> kActionLayers[] = {
    {WT::Pistol, "PistolActions"},         {WT::Rifle, "RifleActions"}, {WT::Minigun, "MinigunActions"},
    {WT::RocketLauncher, "RocketActions"}, {WT::Laser, "LaserActions"},
};

}  // namespace

void setAnimatorLayerWeight(engine::Animator* animator, const char* layer, float weight) {
    if (!animator) return;
    const int index = animator->getLayerIndex(layer);
    if (index >= 0) animator->setLayerWeight(index, weight);
}

void weaponLayersFor(engine::Animator* animator, WT type) {
    setAnimatorLayerWeight(animator, "PistolLyr", type == WT::Pistol ? 1.0f : 0.0f);
    // Walks the whole table, not just the matching row: for a Rifle, "RifleActions" gets 1 and the
    // other four get 0.
    for (const auto& [layerType, layer] : kActionLayers) setAnimatorLayerWeight(animator, layer, layerType == type ? 1.0f : 0.0f);
}

void weaponLayersOff(engine::Animator* animator) {
    setAnimatorLayerWeight(animator, "PistolLyr", 0);
    for (const auto& action : kActionLayers) setAnimatorLayerWeight(animator, action.second, 0);
    setAnimatorLayerWeight(animator, "PartialActions", 0);
}

void poseForWeapon(engine::Animator* animator, WT type) {
    weaponLayersFor(animator, type);
    if (animator) animator->setBool("Armed", type != WT::Melee);
}

void gripWithLeftHand(engine::Component& character, PrWeapon& weapon, engine::Ref<engine::Transform>& armIKTarget,
                      engine::Ref<PrCharacterIK>& ik) {
    engine::Transform* grip = weapon.transform().find("ArmIK");
    if (!grip) {
        // Only the flag is cleared: armIKTarget keeps its last value, and a missing component is
        // not created just to be switched off.
        if (ik) ik->ikActive = false;
        return;
    }
    armIKTarget = grip;
    // The component found or added stays in the caller's reference, so later calls skip the
    // search.
    if (!ik) {
        ik = character.getComponent<PrCharacterIK>();
        if (!ik) ik = character.gameObject().addComponent<PrCharacterIK>();
    }
    ik->leftHandTarget = armIKTarget;
    ik->ikActive = true;
}
