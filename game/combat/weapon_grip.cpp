#include "game/combat/weapon_grip.h"

#include "engine/core/game_object.h"

void setAnimatorLayerWeight(engine::Animator* animator, const char* layer, float weight) {
    if (!animator) return;
    const int index = animator->getLayerIndex(layer);
    if (index >= 0) animator->setLayerWeight(index, weight);
}

void poseForWeapon(engine::Animator* animator, WT type) {
    if (type == WT::Minigun || type == WT::RocketLauncher) return;
    const float pistol = type == WT::Pistol ? 1.0f : 0.0f;
    setAnimatorLayerWeight(animator, "PistolLyr", pistol);
    setAnimatorLayerWeight(animator, "PistolActions", pistol);
    if (animator) animator->setBool("Armed", type != WT::Melee);
}

void gripWithLeftHand(engine::Component& character, PrWeapon& weapon, engine::Ref<engine::Transform>& armIKTarget,
                      engine::Ref<PrCharacterIK>& ik) {
    engine::Transform* grip = weapon.transform().find("ArmIK");
    if (!grip) {
        if (ik) ik->ikActive = false;
        return;
    }
    armIKTarget = grip;
    if (!ik) {
        ik = character.getComponent<PrCharacterIK>();
        if (!ik) ik = character.gameObject().addComponent<PrCharacterIK>();
    }
    ik->leftHandTarget = armIKTarget;
    ik->ikActive = true;
}
