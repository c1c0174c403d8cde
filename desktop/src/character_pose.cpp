#include "desktop/src/character_pose.h"

#include <algorithm>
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

// Turns the head node and what it carries about the vertical through it, towards the look target
// (at most a quarter turn either way), by the look's weight.
void turnHead(const engine::Mesh& mesh, const std::vector<Matrix4x4>& posed, const LookAt& look,
              std::vector<Matrix4x4>& moves) {
    int head = -1;
    for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
        if (mesh.nodes[i].name == "Head") head = static_cast<int>(i);
    }
    if (head < 0) return;
    const Matrix4x4& at = posed[static_cast<std::size_t>(head)];
    const Vector3 pivot = at.multiplyPoint3x4(Vector3::zero());
    Vector3 facing = at.multiplyVector(Vector3::forward());
    Vector3 wanted = look.target - pivot;
    facing.y = wanted.y = 0;
    if (facing.sqrMagnitude() < 1e-6f || wanted.sqrMagnitude() < 1e-6f) return;
    const float angle = std::clamp(Vector3::signedAngle(facing, wanted, Vector3::up()), -90.0f, 90.0f);
    const Matrix4x4 turn = Matrix4x4::translate(pivot) *
                           Matrix4x4::rotate(Quaternion::angleAxis(angle * std::min(look.weight, 1.0f), Vector3::up())) *
                           Matrix4x4::translate(-pivot);
    for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
        int n = static_cast<int>(i);
        while (n >= 0 && n != head) n = mesh.nodes[static_cast<std::size_t>(n)].parent;
        if (n == head) moves[i] = turn * moves[i];
    }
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

namespace {

bool has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

float through(const engine::AnimatorStateInfo& state) {
    return state.loop ? state.normalizedTime - std::floor(state.normalizedTime) : std::min(state.normalizedTime, 1.0f);
}

// The clip a state of that name plays: its own name first, then the name of its kind.
const engine::MeshClip* clipOf(const engine::Mesh& mesh, const std::string& state, bool base) {
    if (const engine::MeshClip* own = mesh.clip(state)) return own;
    static const std::pair<const char*, const char*> kinds[] = {
        {"Roll", "Roll"}, {"Death", "Die"}, {"Dead", "Die"}, {"GameOver", "Die"}, {"Melee", "Melee"},
        {"Hit", "Hit"},   {"Shoot", "Shoot"}, {"Reload", "Reload"}, {"Throw", "Throw"},
    };
    for (const auto& [part, clip] : kinds) {
        if (has(state, part)) return mesh.clip(clip);
    }
    return base ? mesh.clip("Idle") : nullptr;
}

void play(std::vector<ClipPlay>& out, const engine::MeshClip* clip, float through, float weight) {
    if (clip && weight > 0) out.push_back({clip, through * clip->length, std::min(weight, 1.0f)});
}

}  // namespace

std::vector<ClipPlay> clipsFor(engine::Animator& animator, const engine::Mesh& mesh) {
    std::vector<ClipPlay> out;
    if (mesh.clips.empty() || !animator.controller) return out;
    const engine::AnimatorStateInfo state = animator.getCurrentStateInfo(0);
    const std::string& name = state.name.str();
    const float t = through(state);
    const float speed = animator.controller->parameterIndex("Speed") >= 0 ? animator.getFloat("Speed") : 0;
    if (has(name, "Crouch")) {
        play(out, mesh.clip("Crouch"), t, 1);
        play(out, mesh.clip("CrouchWalk"), t, speed * 2);
    } else if (mesh.clip(name) || has(name, "Roll") || has(name, "Death") || has(name, "Dead") ||
               has(name, "GameOver") || has(name, "Melee") || has(name, "Hit")) {
        play(out, clipOf(mesh, name, true), t, 1);
    } else {
        play(out, mesh.clip("Idle"), t, 1);
        if (has(name, "Grounded") || has(name, "Locomotion") || has(name, "Aiming")) {
            play(out, mesh.clip("Walk"), t, speed * 2);
            play(out, mesh.clip("Run"), t, speed - 1);
        }
    }
    for (int layer = 1; layer < animator.layerCount(); ++layer) {
        const engine::AnimatorStateInfo upper = animator.getCurrentStateInfo(layer);
        play(out, clipOf(mesh, upper.name.str(), false), through(upper), animator.getLayerWeight(layer));
    }
    return out;
}

std::vector<Matrix4x4> partMoves(const engine::Mesh& mesh, const std::vector<ClipPlay>& plays, const LookAt& look) {
    std::vector<Matrix4x4> moves(mesh.nodes.size(), Matrix4x4::identity());
    if (plays.empty() && look.weight <= 0) return moves;
    std::vector<engine::MeshNode> pose = mesh.nodes;
    for (const ClipPlay& p : plays) {
        if (p.clip) engine::Mesh::blend(pose, *p.clip, p.time, p.weight);
    }
    const std::vector<Matrix4x4> rest = engine::Mesh::nodeMatrices(mesh.nodes);
    const std::vector<Matrix4x4> posed = engine::Mesh::nodeMatrices(pose);
    for (std::size_t i = 0; i < moves.size(); ++i) moves[i] = posed[i] * rest[i].inverse();
    if (look.weight > 0) turnHead(mesh, posed, look, moves);
    return moves;
}

std::vector<Vector3> bentVertices(const engine::Mesh& mesh, const std::vector<Matrix4x4>& moves) {
    std::vector<Matrix4x4> placed = engine::Mesh::nodeMatrices(mesh.nodes);
    for (std::size_t i = 0; i < placed.size() && i < moves.size(); ++i) placed[i] = moves[i] * placed[i];
    return mesh.skinnedVertices(placed);
}

}  // namespace desktop
