#include "engine/anim/register.h"

#include <fstream>
#include <sstream>

#include "engine/anim/animator.h"
#include "engine/content/content.h"

namespace engine {

void registerAnimTypes() {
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
        registerType<AnimatorController>("AnimatorController");
        registerType<Animator>("Animator");
        Content::registerLoader(*typeOf<AnimatorController>(), ".json",
                                [](Content& content, const std::filesystem::path& file, std::string_view) {
                                    std::ifstream in(file, std::ios::binary);
                                    if (!in) throw ContentError(file.string() + ": cannot be read");
                                    std::ostringstream text;
                                    text << in.rdbuf();
                                    return std::unique_ptr<Asset>(readAnimatorController(content, file.string(), text.str()));
                                });
        return true;
    }();
    (void)once;
}

}  // namespace engine
