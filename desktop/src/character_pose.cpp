/*
 * Works out how an animated character is drawn: a whole-body matrix taken from the animator's
 * state, plus one matrix per mesh node (its "move") that carries the node from its rest placement
 * to its posed one in model space. Clips chosen from state names give the first moves, then arm
 * reaching and head turning are multiplied on top. poseFigure builds the shared FigurePose, and
 * partPlace and partMoves read it for the separate renderers, so it has to run first.
 * ragdollFigure fills the same structure from the current bone transforms instead of clips.
 * bentVertices finally applies moves to a mesh.
 */
#include "desktop/src/character_pose.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"

namespace desktop {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector3;

namespace {

// The same turn, applied about a world point.
Matrix4x4 about(const Vector3& point, const Quaternion& frame, const Matrix4x4& local) {
    // Read right to left: the inverse brings a world point into the frame at `point`, `local` acts
    // there, and `at` takes it back. Axes and offsets in `local` are therefore the frame's own,
    // not the world's.
    const Matrix4x4 at = Matrix4x4::trs(point, frame, Vector3::one());
    return at * local * at.inverse();
}

// Gives the index of the first node with exactly this name, or -1. Callers must test for -1 before
// casting the result to an index.
int nodeNamed(const engine::Mesh& mesh, std::string_view name) {
    for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
        if (mesh.nodes[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Moves `node` and every node under it by `move` (in the model's space).
void moveFrom(const engine::Mesh& mesh, int node, const Matrix4x4& move, std::vector<Matrix4x4>& moves) {
    // Walks up from each node until it meets `node` or runs out of parents, so it does not depend
    // on parents being stored before children. The cost is one climb per node.
    for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
        int n = static_cast<int>(i);
        while (n >= 0 && n != node) n = mesh.nodes[static_cast<std::size_t>(n)].parent;
        // The new move goes on the left, so it acts after what is already in `moves`. Its pivot
        // must therefore be measured from the current moves, not from the rest pose.
        if (n == node) moves[i] = move * moves[i];
    }
}

// Where a node's origin is, moved from its rest placement.
Vector3 origin(const std::vector<Matrix4x4>& rest, const std::vector<Matrix4x4>& moves, int node) {
    const auto i = static_cast<std::size_t>(node);
    return (moves[i] * rest[i]).multiplyPoint3x4(Vector3::zero());
}

// Shifts the pivot to the origin, turns, and shifts back, so the pivot itself stays put.
Matrix4x4 turnAbout(const Vector3& pivot, const Quaternion& turn) {
    return Matrix4x4::translate(pivot) * Matrix4x4::rotate(turn) * Matrix4x4::translate(-pivot);
}

// Turns the head node and what it carries about the vertical through it, towards the look target
// (at most a quarter turn either way), by the look's weight.
void turnHead(const engine::Mesh& mesh, const std::vector<Matrix4x4>& rest, const LookAt& look,
              std::vector<Matrix4x4>& moves) {
    // A model without a node called "Head" simply keeps its pose.
    const int head = nodeNamed(mesh, "Head");
    if (head < 0) return;
    const Matrix4x4 at = moves[static_cast<std::size_t>(head)] * rest[static_cast<std::size_t>(head)];
    const Vector3 pivot = at.multiplyPoint3x4(Vector3::zero());
    Vector3 facing = at.multiplyVector(Vector3::forward());
    Vector3 wanted = look.target - pivot;
    // Dropping the height leaves a turn about the vertical only; the head never tilts up or down
    // to the target.
    facing.y = wanted.y = 0;
    // With the target straight above or below, or the head facing straight up or down, there is no
    // horizontal direction left to measure an angle from.
    if (facing.sqrMagnitude() < 1e-6f || wanted.sqrMagnitude() < 1e-6f) return;
    const float angle = std::clamp(Vector3::signedAngle(facing, wanted, Vector3::up()), -90.0f, 90.0f);
    // The angle is limited before it is weighted: a target 120 degrees to the side at weight 0.5
    // gives 90, then a turn of 45 degrees.
    moveFrom(mesh, head, turnAbout(pivot, Quaternion::angleAxis(angle * std::min(look.weight, 1.0f), Vector3::up())), moves);
}

// Bends the arm of that side at shoulder and elbow so its hand reaches the goal, by the goal's weight.
// The elbow keeps to the side it bends to in the clips' pose, pushed outwards.
void reach(const engine::Mesh& mesh, const std::vector<Matrix4x4>& rest, const char* side, const HandGoal& goal,
           std::vector<Matrix4x4>& moves) {
    const std::string s = side;
    const int upper = nodeNamed(mesh, s + "UpperArm"), lower = nodeNamed(mesh, s + "LowerArm"), hand = nodeNamed(mesh, s + "Hand");
    // All three joints are needed; a missing one or a weight of zero leaves the arm as the clips
    // posed it.
    if (upper < 0 || lower < 0 || hand < 0 || goal.weight <= 0) return;
    const float weight = std::min(goal.weight, 1.0f);
    // The joints are read with the moves so far, so the reach starts from the clip pose, and bone
    // lengths come from there too.
    const Vector3 shoulder = origin(rest, moves, upper);
    const Vector3 elbow = origin(rest, moves, lower);
    const Vector3 wrist = origin(rest, moves, hand);
    const float a = (elbow - shoulder).magnitude(), b = (wrist - elbow).magnitude();
    Vector3 toGoal = goal.target - shoulder;
    const float d = toGoal.magnitude();
    // A bone of no length or a goal on the shoulder gives no direction, and the divisions below
    // would be by almost zero.
    if (a < 1e-4f || b < 1e-4f || d < 1e-4f) return;
    const Vector3 along = toGoal / d;
    // Keeps shoulder, elbow and wrist a real triangle. With bones of 0.3 and 0.25 the distance
    // stays within 0.051 and 0.549, so a goal 1 away is pointed at with a nearly straight arm.
    const float dist = std::clamp(d, std::abs(a - b) + 1e-3f, a + b - 1e-3f);
    // Law of cosines for the angle between the upper arm and the line to the goal. With both bones
    // and the distance at 0.3 it is 0.09 / 0.18 = 0.5, or 60 degrees. The clamp keeps rounding
    // from making the square root below negative.
    const float cosShoulder = std::clamp((a * a + dist * dist - b * b) / (2 * a * dist), -1.0f, 1.0f);
    // The side is read from the sign of the shoulder's x in model space, not from the node's name.
    const Vector3 outwards{shoulder.x < 0 ? -1.0f : 1.0f, 0, 0};
    Vector3 bend = (elbow - shoulder) + outwards * (0.5f * a);
    // Only the part at right angles to the goal line is kept, as that is the direction the elbow
    // can leave the line in.
    bend = bend - along * Vector3::dot(bend, along);
    // If the elbow direction lies along the goal line nothing is left, so down is tried, and then
    // back for a goal line that is itself vertical.
    if (bend.sqrMagnitude() < 1e-8f) bend = Vector3::down() - along * Vector3::dot(Vector3::down(), along);
    if (bend.sqrMagnitude() < 1e-8f) bend = Vector3::back();
    bend = bend.normalized();
    const Vector3 newElbow = shoulder + along * (a * cosShoulder) + bend * (a * std::sqrt(1 - cosShoulder * cosShoulder));
    // The weight scales the turn, not the goal: slerp from identity gives half the rotation at
    // weight 0.5.
    const Quaternion atShoulder =
        Quaternion::slerp(Quaternion::identity(), Quaternion::fromToRotation(elbow - shoulder, newElbow - shoulder), weight);
    moveFrom(mesh, upper, turnAbout(shoulder, atShoulder), moves);
    // The elbow and wrist have just moved with the upper arm, and at a partial weight the elbow is
    // short of newElbow, so both are read again before the second turn.
    const Vector3 bentElbow = origin(rest, moves, lower);
    const Vector3 bentWrist = origin(rest, moves, hand);
    const Vector3 wanted = shoulder + along * dist;
    // At full weight the elbow is one forearm length from `wanted`, so turning the forearm towards
    // it puts the wrist there. The hand's node turns along with the forearm.
    const Quaternion atElbow = Quaternion::slerp(
        Quaternion::identity(), Quaternion::fromToRotation(bentWrist - bentElbow, wanted - bentElbow), weight);
    moveFrom(mesh, lower, turnAbout(bentElbow, atElbow), moves);
}

}  // namespace

// Returns a world-space matrix to put on the left of a part's own placement. Names are matched by
// substring and the first branch that fits wins, so a state whose name holds both "Roll" and
// "Crouch" rolls.
Matrix4x4 statePose(engine::Animator& animator, double time) {
    const engine::AnimatorStateInfo state = animator.getCurrentStateInfo(0);
    const std::string& name = state.name.str();
    auto has = [&](const char* part) { return name.find(part) != std::string::npos; };
    Matrix4x4 pose = Matrix4x4::identity();
    if (has("Roll")) {
        // Only the fraction of the normalized time counts, one full turn per pass: 1.25 gives 90
        // degrees. The turn is about a point 0.5 above the character's position.
        const float turn = 360.0f * (state.normalizedTime - std::floor(state.normalizedTime));
        pose = Matrix4x4::translate({0, 0.5f, 0}) * Matrix4x4::rotate(Quaternion::euler(turn, 0, 0)) *
               Matrix4x4::translate({0, -0.5f, 0});
    } else if (has("Death") || has("Dead") || has("GameOver")) {
        // Lays the figure over by a quarter turn about its own x axis, lifted by 0.25.
        pose = Matrix4x4::translate({0, 0.25f, 0}) * Matrix4x4::rotate(Quaternion::euler(-90, 0, 0));
    } else if (has("Crouch")) {
        pose = Matrix4x4::scale({1, 0.7f, 1});
    } else if (animator.controller && animator.controller->parameterIndex("Speed") >= 0) {
        // The Speed parameter is looked up first because not every controller need have one. Above
        // 0.1 the figure bobs between 0 and 0.05; the absolute value makes two bounces per sine
        // period.
        const float speed = animator.getFloat("Speed");
        if (speed > 0.1f) pose = Matrix4x4::translate({0, 0.05f * std::abs(std::sin(static_cast<float>(time) * 12)), 0});
    }
    const engine::Transform& t = animator.transform();
    return about(t.position(), t.rotation(), pose);
}

// Swings a part that hangs under an upper arm so that the arm's down direction points at the
// hand's goal. The matrix is in world space and leaves out the state pose, which partPlace applies
// after it.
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
        // A goal on the shoulder itself gives no direction to swing to.
        if (reach.sqrMagnitude() < 1e-6f) return Matrix4x4::identity();
        const Quaternion swing = Quaternion::slerp(Quaternion::identity(), Quaternion::fromToRotation(hanging, reach),
                                                   target.positionWeight);
        return Matrix4x4::translate(pivot) * Matrix4x4::rotate(swing) * Matrix4x4::translate(-pivot);
    }
    return Matrix4x4::identity();
}

namespace {

bool has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

// How far through its clip a state is, from 0 to 1. At normalized time 2.3 a looping state gives
// 0.3, while one that does not loop stays at 1 and holds its last pose.
float through(const engine::AnimatorStateInfo& state) {
    return state.loop ? state.normalizedTime - std::floor(state.normalizedTime) : std::min(state.normalizedTime, 1.0f);
}

// The clip a state of that name plays: its own name first, then the name of its kind.
const engine::MeshClip* clipOf(const engine::Mesh& mesh, const std::string& state, bool base) {
    // The table is searched in order and the first match decides, even when the mesh lacks that
    // clip; the Idle fallback is not tried then. "GameOver", for instance, asks for "Die".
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

// Drops a missing clip or a weight of zero or less, so callers can pass lookups and formulas such
// as speed - 1 unchecked. The fraction becomes a time in the clip here.
void play(std::vector<ClipPlay>& out, const engine::MeshClip* clip, float through, float weight) {
    if (clip && weight > 0) out.push_back({clip, through * clip->length, std::min(weight, 1.0f)});
}

}  // namespace

// Order matters in the list, since clipMoves blends the entries one after another: the base layer
// first, then the upper layers, and the hit reaction last.
std::vector<ClipPlay> clipsFor(engine::Animator& animator, const engine::Mesh& mesh, float hit) {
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
            // Walk reaches full weight at speed 0.5, and Run fades in between 1 and 2. At speed
            // 1.5 the list holds Idle 1, Walk 1 and Run 0.5.
            play(out, mesh.clip("Walk"), t, speed * 2);
            play(out, mesh.clip("Run"), t, speed - 1);
        }
    }
    for (int layer = 1; layer < animator.layerCount(); ++layer) {
        const engine::AnimatorStateInfo upper = animator.getCurrentStateInfo(layer);
        // Passing false means that an upper layer whose state has no matching clip adds nothing,
        // rather than covering the base pose with Idle.
        play(out, clipOf(mesh, upper.name.str(), false), through(upper), animator.getLayerWeight(layer));
    }
    // `hit` sets both place and strength: as it falls from 1 to 0 the clip runs forward while
    // fading. At 0.25 it is three quarters through with weight 0.25.
    play(out, mesh.clip("Hit"), 1 - std::clamp(hit, 0.0f, 1.0f), hit);
    return out;
}

namespace {

std::vector<Matrix4x4> clipMoves(const engine::Mesh& mesh, const std::vector<ClipPlay>& plays) {
    std::vector<Matrix4x4> moves(mesh.nodes.size(), Matrix4x4::identity());
    if (plays.empty()) return moves;
    std::vector<engine::MeshNode> pose = mesh.nodes;
    for (const ClipPlay& p : plays) {
        if (p.clip) engine::Mesh::blend(pose, *p.clip, p.time, p.weight);
    }
    const std::vector<Matrix4x4> rest = engine::Mesh::nodeMatrices(mesh.nodes);
    const std::vector<Matrix4x4> posed = engine::Mesh::nodeMatrices(pose);
    // Undoing the rest placement and then applying the posed one gives the move; a node the clips
    // leave alone comes out as identity, up to rounding.
    for (std::size_t i = 0; i < moves.size(); ++i) moves[i] = posed[i] * rest[i].inverse();
    return moves;
}

// The hands' goals and the look-at over the clips' moves: arms first, so the head turns last.
void reachAndLook(const engine::Mesh& mesh, const LookAt& look, const HandGoals& hands, std::vector<Matrix4x4>& moves) {
    if (look.weight <= 0 && hands.left.weight <= 0 && hands.right.weight <= 0) return;
    const std::vector<Matrix4x4> rest = engine::Mesh::nodeMatrices(mesh.nodes);
    reach(mesh, rest, "Left", hands.left, moves);
    reach(mesh, rest, "Right", hands.right, moves);
    if (look.weight > 0) turnHead(mesh, rest, look, moves);
}

}  // namespace

std::vector<Matrix4x4> partMoves(const engine::Mesh& mesh, const std::vector<ClipPlay>& plays, const LookAt& look,
                                 const HandGoals& hands) {
    std::vector<Matrix4x4> moves = clipMoves(mesh, plays);
    reachAndLook(mesh, look, hands, moves);
    return moves;
}

// Puts each node's move on its rest placement and skins with the result. Nodes beyond the end of
// `moves` stay at rest, so an empty list gives the rest shape.
std::vector<Vector3> bentVertices(const engine::Mesh& mesh, const std::vector<Matrix4x4>& moves) {
    std::vector<Matrix4x4> placed = engine::Mesh::nodeMatrices(mesh.nodes);
    for (std::size_t i = 0; i < placed.size() && i < moves.size(); ++i) placed[i] = moves[i] * placed[i];
    return mesh.skinnedVertices(placed);
}

namespace {

// Something under the hand's object is shown: the hand holds it.
bool holds(const engine::Transform* hand) {
    if (!hand) return false;
    for (int i = 0; i < hand->childCount(); ++i) {
        if (hand->child(i)->gameObject().activeInHierarchy()) return true;
    }
    return false;
}

// Takes the first enabled renderer whose mesh is both skinned and has nodes; null means the
// character is drawn from separate parts.
const engine::MeshRenderer* skinnedModel(const engine::Animator& animator) {
    for (const engine::MeshRenderer* r : animator.gameObject().getComponentsInChildren<engine::MeshRenderer>()) {
        if (r->isActiveAndEnabled() && r->mesh && r->mesh->skinned() && !r->mesh->nodes.empty()) return r;
    }
    return nullptr;
}

}  // namespace

FigurePose poseFigure(engine::Animator& animator, double time) {
    FigurePose figure;
    figure.state = statePose(animator, time);
    const engine::HumanBone hands[2] = {engine::HumanBone::LeftHand, engine::HumanBone::RightHand};
    for (int i = 0; i < 2; ++i) {
        const engine::Transform* hand = animator.getBoneTransform(hands[i]);
        if (holds(hand)) figure.held[i] = hand;
    }
    figure.model = skinnedModel(animator);
    // Without a skinned model only the state and the held hands are filled in, which partPlace
    // still uses.
    if (!figure.model) return figure;
    const engine::Mesh& mesh = *figure.model->mesh;
    // The state pose is part of the model's placement, so toModel undoes it as well.
    figure.place = figure.state * figure.model->transform().localToWorldMatrix();
    const Matrix4x4 toModel = figure.place.inverse();
    const engine::Material* material = figure.model->drawnMaterial(0);
    const float hit = material && material->hasProperty("_DamageFX") ? material->getFloat("_DamageFX") : 0;
    figure.moves = clipMoves(mesh, clipsFor(animator, mesh, hit));
    // If both hands hold something, the right arm's parent node is the one followed.
    if (figure.held[0] || figure.held[1]) {
        // What the hands hold rides on the body their arms hang from, as the clips move it.
        const int arm = nodeNamed(mesh, figure.held[1] ? "RightUpperArm" : "LeftUpperArm");
        const int body = arm >= 0 ? mesh.nodes[static_cast<std::size_t>(arm)].parent : -1;
        // From the world into the model, through the body node's move, and out again: a
        // world-space matrix that shifts held things just as the body is shifted.
        if (body >= 0) figure.carried = figure.place * figure.moves[static_cast<std::size_t>(body)] * toModel;
    }
    // Goals are set where the game's objects are; they are drawn bent by the state and carried.
    const Matrix4x4 drawn = figure.carried * figure.state;
    HandGoals goals;
    const engine::IKGoal ik[2] = {engine::IKGoal::LeftHand, engine::IKGoal::RightHand};
    HandGoal* sides[2] = {&goals.left, &goals.right};
    for (int i = 0; i < 2; ++i) {
        const engine::IKTarget& target = animator.ikTarget(ik[i]);
        if (target.positionWeight > 0) {
            *sides[i] = {toModel.multiplyPoint3x4(drawn.multiplyPoint3x4(target.position)), target.positionWeight};
        } else if (figure.held[i]) {
            *sides[i] = {toModel.multiplyPoint3x4(drawn.multiplyPoint3x4(figure.held[i]->position())), 1};
        }
    }
    // Unlike the hand goals, the look target is not put through `drawn`; it is used at its place
    // in the world.
    const LookAt look{toModel.multiplyPoint3x4(animator.lookAtPosition()), animator.lookAtWeight()};
    reachAndLook(mesh, look, goals, figure.moves);
    return figure;
}

// Gives a renderer's world matrix. Parts in a holding hand follow the carried body and skip
// armPose; the rest swing with their arm first and then take the state pose.
Matrix4x4 partPlace(const FigurePose& figure, const engine::Animator& animator, const engine::Renderer& part) {
    if (&part == figure.model) return figure.place;
    const Matrix4x4 own = part.transform().localToWorldMatrix();
    for (const engine::Transform* hand : figure.held) {
        if (hand && (&part.transform() == hand || part.transform().isChildOf(*hand))) return figure.carried * figure.state * own;
    }
    return figure.state * armPose(animator, part.transform()) * own;
}

// The main model reuses the moves already worked out. Another mesh with nodes gets its own, with
// the look target brought into its space, so `place` must be the matrix that part is drawn with.
std::vector<Matrix4x4> partMoves(const FigurePose& figure, engine::Animator& animator, const engine::MeshRenderer& part,
                                 const Matrix4x4& place) {
    if (&part == figure.model) return figure.moves;
    if (!part.mesh || part.mesh->nodes.empty()) return {};
    const LookAt look{place.inverse().multiplyPoint3x4(animator.lookAtPosition()), animator.lookAtWeight()};
    return partMoves(*part.mesh, clipsFor(animator, *part.mesh), look);
}

// `state` and `carried` are left as FigurePose sets them up, and `place` has no state pose in it:
// the bones alone give the shape.
FigurePose ragdollFigure(const engine::Animator& animator) {
    FigurePose figure;
    figure.model = skinnedModel(animator);
    if (!figure.model) return figure;
    const engine::Mesh& mesh = *figure.model->mesh;
    figure.place = figure.model->transform().localToWorldMatrix();
    const Matrix4x4 toModel = figure.place.inverse();
    const Matrix4x4 root = animator.transform().localToWorldMatrix();
    // The bones a figure's ragdoll is made of, and the model nodes named after them.
    static const std::pair<engine::HumanBone, const char*> followed[] = {
        {engine::HumanBone::Hips, "Hips"},
        {engine::HumanBone::Chest, "Chest"},
        {engine::HumanBone::Head, "Head"},
        {engine::HumanBone::LeftUpperArm, "LeftUpperArm"},
        {engine::HumanBone::RightUpperArm, "RightUpperArm"},
        {engine::HumanBone::LeftLowerArm, "LeftLowerArm"},
        {engine::HumanBone::RightLowerArm, "RightLowerArm"},
        {engine::HumanBone::LeftUpperLeg, "LeftUpperLeg"},
        {engine::HumanBone::RightUpperLeg, "RightUpperLeg"},
        {engine::HumanBone::LeftLowerLeg, "LeftLowerLeg"},
        {engine::HumanBone::RightLowerLeg, "RightLowerLeg"},
    };
    std::vector<Matrix4x4> own(mesh.nodes.size());
    std::vector<bool> follows(mesh.nodes.size(), false);
    for (const auto& [bone, name] : followed) {
        const int node = nodeNamed(mesh, name);
        const engine::Transform* now = animator.getBoneTransform(bone);
        const Matrix4x4* rest = animator.boneRest(bone);
        // A bone or node that is not there is skipped, and its node then follows the nearest
        // ancestor that does have a bone.
        if (node < 0 || !now || !rest) continue;
        // Right to left: model point to world, into the bone's space as it was at rest under the
        // present root, out through the bone as it is now, and back to the model. A bone still at
        // rest gives identity.
        own[static_cast<std::size_t>(node)] = toModel * now->localToWorldMatrix() * (root * *rest).inverse() * figure.place;
        follows[static_cast<std::size_t>(node)] = true;
    }
    figure.moves.assign(mesh.nodes.size(), Matrix4x4::identity());
    for (std::size_t i = 0; i < mesh.nodes.size(); ++i) {
        // Each node takes the move of itself or its nearest followed ancestor, and only that one.
        // These moves are already complete in model space, so multiplying them down the chain
        // would count the parents' motion twice.
        int n = static_cast<int>(i);
        while (n >= 0 && !follows[static_cast<std::size_t>(n)]) n = mesh.nodes[static_cast<std::size_t>(n)].parent;
        if (n >= 0) figure.moves[i] = own[static_cast<std::size_t>(n)];
    }
    return figure;
}

}  // namespace desktop
