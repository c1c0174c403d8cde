/*
 * Registers the animation module's enum and types with the reflection system, once per process
 * however often it is called.
 */
#include "engine/anim/register.h"

#include "engine/anim/animator.h"

namespace engine {

void registerAnimTypes() {
    // The initializer of a function-local static runs once, even when threads race to the first
    // call. If a registration throws, the static stays uninitialized and the next call starts
    // again from the top.
    static const bool once = [] {
        registerEnum<HumanBone>(
            "HumanBone",
            {{"Hips", HumanBone::Hips}, {"Spine", HumanBone::Spine}, {"Chest", HumanBone::Chest},
             {"UpperChest", HumanBone::UpperChest}, {"Neck", HumanBone::Neck}, {"Head", HumanBone::Head},
             {"Jaw", HumanBone::Jaw}, {"LeftEye", HumanBone::LeftEye}, {"RightEye", HumanBone::RightEye},
             {"LeftShoulder", HumanBone::LeftShoulder}, {"LeftUpperArm", HumanBone::LeftUpperArm},
             {"LeftLowerArm", HumanBone::LeftLowerArm}, {"LeftHand", HumanBone::LeftHand},
             {"RightShoulder", HumanBone::RightShoulder}, {"RightUpperArm", HumanBone::RightUpperArm},
             {"RightLowerArm", HumanBone::RightLowerArm}, {"RightHand", HumanBone::RightHand},
             {"LeftUpperLeg", HumanBone::LeftUpperLeg}, {"LeftLowerLeg", HumanBone::LeftLowerLeg},
             {"LeftFoot", HumanBone::LeftFoot}, {"LeftToes", HumanBone::LeftToes},
             {"RightUpperLeg", HumanBone::RightUpperLeg}, {"RightLowerLeg", HumanBone::RightLowerLeg},
             {"RightFoot", HumanBone::RightFoot}, {"RightToes", HumanBone::RightToes}});
        registerType<BoneMapping>("BoneMapping");
        // The controller's reflect() is what installs the .json loader, so no separate loader call
        // is needed here.
        registerType<AnimatorController>("AnimatorController");
        registerType<Animator>("Animator");
        return true;
    }();
    (void)once;
}

}  // namespace engine
