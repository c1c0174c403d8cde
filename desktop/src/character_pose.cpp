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

ClipPlay clipFor(engine::Animator& animator, const engine::Mesh& mesh) {
    if (mesh.clips.empty()) return {};
    const engine::AnimatorStateInfo state = animator.getCurrentStateInfo(0);
    const float through = state.loop ? state.normalizedTime - std::floor(state.normalizedTime)
                                     : std::min(state.normalizedTime, 1.0f);
    if (const engine::MeshClip* own = mesh.clip(state.name.str())) return {own, through * own->length, 1};
    const engine::MeshClip* walk = mesh.clip("Walk");
    if (!walk || state.name.str().find("Grounded") == std::string::npos || !animator.controller ||
        animator.controller->parameterIndex("Speed") < 0)
        return {};
    const float speed = animator.getFloat("Speed");
    if (speed <= 0.05f) return {};
    return {walk, through * walk->length, std::min(1.0f, speed * 2)};
}

std::vector<Matrix4x4> partMoves(const engine::Mesh& mesh, const ClipPlay& play) {
    std::vector<Matrix4x4> moves(mesh.nodes.size(), Matrix4x4::identity());
    if (!play.clip || play.weight <= 0) return moves;
    std::vector<engine::MeshNode> pose = mesh.pose(*play.clip, play.time);
    for (std::size_t i = 0; i < pose.size(); ++i) {
        const engine::MeshNode& rest = mesh.nodes[i];
        pose[i].position = Vector3::lerp(rest.position, pose[i].position, play.weight);
        pose[i].rotation = Quaternion::slerp(rest.rotation, pose[i].rotation, play.weight);
        pose[i].scale = Vector3::lerp(rest.scale, pose[i].scale, play.weight);
    }
    const std::vector<Matrix4x4> rest = engine::Mesh::nodeMatrices(mesh.nodes);
    const std::vector<Matrix4x4> posed = engine::Mesh::nodeMatrices(pose);
    for (std::size_t i = 0; i < moves.size(); ++i) moves[i] = posed[i] * rest[i].inverse();
    return moves;
}

}  // namespace desktop
