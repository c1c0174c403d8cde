/*
 * Refreshes the animator's left-hand goal and look-at in each IK pass, on the animator that start
 * caches; without one the pass does nothing.
 */
#include "game/fx/character_ik.h"

#include "engine/core/game_object.h"

void PrCharacterIK::start() { animator = getComponent<engine::Animator>(); }

void PrCharacterIK::onAnimatorIK(int /*layer*/) {
    engine::Animator* a = animator.get();
    if (!a) return;
    using engine::IKGoal;
    // Zero weights give the hand and head back to the plain animation, so clearing ikActive takes
    // effect at the next pass.
    if (!ikActive) {
        a->setIKPositionWeight(IKGoal::LeftHand, 0);
        a->setIKRotationWeight(IKGoal::LeftHand, 0);
        a->setLookAtWeight(0);
        return;
    }
    // Head and hand are independent: a missing target skips its own block and leaves the other
    // working.
    if (engine::Transform* look = lookObj.get()) {
        a->setLookAtWeight(1);
        a->setLookAtPosition(look->position());
    }
    if (engine::Transform* hand = leftHandTarget.get()) {
        a->setIKPositionWeight(IKGoal::LeftHand, 1);
        a->setIKRotationWeight(IKGoal::LeftHand, 1);
        a->setIKPosition(IKGoal::LeftHand, hand->position());
        a->setIKRotation(IKGoal::LeftHand, hand->rotation());
    }
}

void PrCharacterIK::reflect(engine::TypeBuilder<PrCharacterIK>& t) {
    t.field("animator", &PrCharacterIK::animator);
    t.field("ikActive", &PrCharacterIK::ikActive);
    t.field("leftHandTarget", &PrCharacterIK::leftHandTarget);
    t.field("lookObj", &PrCharacterIK::lookObj);
}
