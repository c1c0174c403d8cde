#pragma once

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"

// Holds a character's left hand on its weapon and turns its head towards a point, through the
// animator's IK goals and look-at during its IK pass.
struct PrCharacterIK : engine::Component {
    engine::Ref<engine::Animator> animator;
    bool ikActive = true;
    engine::Ref<engine::Transform> leftHandTarget;
    engine::Ref<engine::Transform> lookObj;

    void start() override;
    void onAnimatorIK(int layer) override;

    static void reflect(engine::TypeBuilder<PrCharacterIK>& t);
};
