#include "desktop/src/character_pose.h"

#include <cmath>
#include <string>

#include "engine/anim/animator_controller.h"
#include "engine/core/transform.h"

namespace desktop {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

namespace {

// The same turn, applied about a world point.
Matrix4x4 about(const Vector3& point, const Quaternion& frame, const Matrix4x4& local) {
    const Matrix4x4 at = Matrix4x4::trs(point, frame, Vector3::one());
    return at * local * at.inverse();
}

}  // namespace

Matrix4x4 statePose(engine::Animator& animator, double time) {
    const engine::AnimatorStateInfo state = animator.getCurrentStateInfo(0);
    const std::string& name = state.name.str();
    auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    Matrix4x4 pose = Matrix4x4::identity();
    if (has("Roll")) {
        const float turn = 360.0f * (state.normalizedTime - std::floor(state.normalizedTime));
        pose = Matrix4x4::translate({0, 0.5f, 0}) * Matrix4x4::rotate(Quaternion::euler(turn, 0, 0)) *
               Matrix4x4::translate({0, -0.5f, 0});
    } else if (has("Death") || has("Dead") || has("GameOver")) {
        pose = Matrix4x4::translate({0, 0.25f, 0}) * Matrix4x4::rotate(Quaternion::euler(-90, 0, 0));
    } else if (has("Crouch")) {
        pose = Matrix4x4::scale({1, 0.7f, 1});
    } else if (animator.controller && animator.controller->parameterIndex("Speed") >= 0) {
        const float speed = animator.getFloat("Speed");
        if (speed > 0.1f) pose = Matrix4x4::translate({0, 0.05f * std::abs(std::sin(static_cast<float>(time) * 12)), 0});
    }
    const engine::Transform& t = animator.transform();
    return about(t.position(), t.rotation(), pose);
}

Matrix4x4 armPose(const engine::Animator& animator, const engine::Transform& part) {
    static const std::pair<engine::HumanBone, engine::IKGoal> arms[] = {
        {engine::HumanBone::LeftUpperArm, engine::IKGoal::LeftHand},
        {engine::HumanBone::RightUpperArm, engine::IKGoal::RightHand},
    };
    for (const auto& [bone, goal] : arms) {
        const engine::Transform* shoulder = animator.getBoneTransform(bone);
        if (!shoulder || !part.isChildOf(*shoulder)) continue;
        const engine::IKTarget& target = animator.ikTarget(goal);
        if (target.positionWeight <= 0) return Matrix4x4::identity();
        const Vector3 pivot = shoulder->position();
        const Vector3 hanging = shoulder->rotation() * Vector3::down();
        const Vector3 reach = target.position - pivot;
        if (reach.sqrMagnitude() < 1e-6f) return Matrix4x4::identity();
        const Quaternion swing = Quaternion::slerp(Quaternion::identity(), Quaternion::fromToRotation(hanging, reach),
                                                   target.positionWeight);
        return Matrix4x4::translate(pivot) * Matrix4x4::rotate(swing) * Matrix4x4::translate(-pivot);
    }
    return Matrix4x4::identity();
}

}  // namespace desktop
