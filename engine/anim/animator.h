#pragma once

#include <array>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace engine {

enum class HumanBone : int {
    Hips, Spine, Chest, UpperChest, Neck, Head, Jaw, LeftEye, RightEye,
    LeftShoulder, LeftUpperArm, LeftLowerArm, LeftHand,
    RightShoulder, RightUpperArm, RightLowerArm, RightHand,
    LeftUpperLeg, LeftLowerLeg, LeftFoot, LeftToes,
    RightUpperLeg, RightLowerLeg, RightFoot, RightToes,
};

enum class IKGoal : int { LeftFoot, RightFoot, LeftHand, RightHand };

// Which child object stands for a humanoid bone (characters are drawn from simple shapes).
struct BoneMapping {
    HumanBone bone = HumanBone::Hips;
    std::string path;  // child path from the animator's object, "Hips/Spine/Chest"
    static void reflect(TypeBuilder<BoneMapping>& t) {
        t.field("bone", &BoneMapping::bone);
        t.field("path", &BoneMapping::path);
    }
};

struct AnimatorStateInfo {
    Name name;
    float normalizedTime = 0;  // the integer part counts completed loops
    float length = 0;
    bool loop = false;

    bool isName(std::string_view stateName) const { return !name.empty() && name == Name(stateName); }
};

struct IKTarget {
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    float positionWeight = 0;
    float rotationWeight = 0;
};

// Plays a controller as control logic: parameters, state machines per layer, events calling
// operations by name on this object, root motion, and IK targets kept for the drawing.
// Layer weights only matter to the drawing: every layer plays and fires its events. Root motion
// comes from the base layer. A component overriding onAnimatorMove takes the motion over, whatever
// applyRootMotion says; without one, applyRootMotion moves the transform.
class Animator final : public Component {
public:
    Ref<AnimatorController> controller;
    bool applyRootMotion = false;
    float speed = 1;
    std::vector<BoneMapping> bones;

    Animator() = default;
    // A copy plays from the start: it takes the configuration only.
    Animator(const Animator& other);

    static void reflect(TypeBuilder<Animator>& t);
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Unknown names and mismatched types are ignored, with one warning per name.
    void setFloat(std::string_view name, float value);
    // Moves towards `value` like a critically damped spring taking about `dampTime` seconds.
    void setFloat(std::string_view name, float value, float dampTime, float deltaTime);
    float getFloat(std::string_view name);
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name);
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name);
    // Stays set until a transition uses it or it is reset.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);

    int layerCount();
    int getLayerIndex(std::string_view layerName);  // -1 when there is none
    void setLayerWeight(int layer, float weight);
    float getLayerWeight(int layer);
    AnimatorStateInfo getCurrentStateInfo(int layer);

    // This frame's root-motion displacement in world space, and as a velocity.
    const Vector3& deltaPosition() const { return deltaPosition_; }
    Vector3 velocity() const;

    void setIKPosition(IKGoal goal, const Vector3& position) { ik(goal).position = position; }
    void setIKRotation(IKGoal goal, const Quaternion& rotation) { ik(goal).rotation = rotation; }
    void setIKPositionWeight(IKGoal goal, float weight);
    void setIKRotationWeight(IKGoal goal, float weight);
    const IKTarget& ikTarget(IKGoal goal) const { return ik_[static_cast<std::size_t>(goal)]; }
    void setLookAtPosition(const Vector3& position) { lookAtPosition_ = position; }
    void setLookAtWeight(float weight);
    const Vector3& lookAtPosition() const { return lookAtPosition_; }
    float lookAtWeight() const { return lookAtWeight_; }

    // The child standing for `bone` (from `bones`), or null when it is not mapped or not found.
    Transform* getBoneTransform(HumanBone bone) const;
    // Where that child sat in this object's space when the animator first played after it was mapped
    // (the bind pose), or null before then or when it is not found: what a ragdoll's bones have moved
    // from.
    const Matrix4x4* boneRest(HumanBone bone) const;

private:
    friend class AnimationSystem;

    struct Parameter {
        float value = 0;
        int intValue = 0;
        bool flag = false;  // bools and triggers
        float dampVelocity = 0;
    };
    struct LayerState {
        int state = 0;
        double time = 0;    // seconds since the state was entered, scaled by playback speed
        bool fresh = true;  // nothing of the state has played yet: its time-0 events are still due
        float weight = 1;
    };
    // The controller this animator plays, set up on first use; null without one.
    const AnimatorController* ready();
    Parameter* parameter(std::string_view name, AnimatorParameterType type);
    LayerState* layer(int index);
    void warnOnce(const std::string& key, const std::string& text);
    IKTarget& ik(IKGoal goal) { return ik_[static_cast<std::size_t>(goal)]; }
    bool holds(const std::vector<AnimatorCondition>& conditions) const;
    const AnimatorTransition* chooseTransition(const AnimatorLayer& layer, const LayerState& state) const;
    void collectEvents(const AnimatorState& state, double from, double to, bool fresh,
                       std::vector<const AnimationEvent*>& out) const;
    // One frame: advance, transitions, events, root motion, IK pass. Called by the animation system.
    void evaluate(float deltaTime);
    void fireEvents(const std::vector<const AnimationEvent*>& events);
    void moveRoot();
    void runIKPass();
    void takeBoneRest();

    const AnimatorController* bound_ = nullptr;
    std::vector<Parameter> parameters_;
    std::vector<LayerState> layers_;
    Vector3 deltaPosition_;
    float lastDeltaTime_ = 0;
    std::vector<std::pair<HumanBone, Matrix4x4>> boneRest_;
    std::size_t restTaken_ = 0;  // how many of `bones` have had their bind pose taken
    std::array<IKTarget, 4> ik_{};
    Vector3 lookAtPosition_;
    float lookAtWeight_ = 0;
    std::unordered_set<std::string> warned_;
    int systemSlot_ = -1;
};

}  // namespace engine
