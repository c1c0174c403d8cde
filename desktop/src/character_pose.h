#pragma once

#include <vector>

#include "engine/anim/animator.h"
#include "engine/math/matrix4x4.h"
#include "engine/render/mesh.h"

namespace desktop {

// How a character is drawn from its animator, without moving its objects: the whole figure bends to
// the base layer's state (a roll tumbles it forward, a crouch lowers it, death lays it down, walking
// bobs it), and an arm mapped as a humanoid upper arm swings to reach its hand's IK goal by the
// goal's weight. Both are world-space matrices to apply before a part's own placement.
engine::Matrix4x4 statePose(engine::Animator& animator, double time);
// The swing of the arm part at `part` (the upper arm bone or anything under it); identity when the
// part belongs to no IK-driven arm. Arms hang along their bone's local −Y.
engine::Matrix4x4 armPose(const engine::Animator& animator, const engine::Transform& part);

// A model's clip playing for the animator's base layer state: a clip named as the state plays through
// the state; a grounded state plays "Walk" in step with it, shown more the faster the character goes.
// No clip (null) leaves the model at rest.
struct ClipPlay {
    const engine::MeshClip* clip = nullptr;
    float time = 0;    // seconds into the clip
    float weight = 0;  // 0: the rest pose, 1: the clip's own
};
ClipPlay clipFor(engine::Animator& animator, const engine::Mesh& mesh);

// Per node of the model, the move from its rest placement to where the played clip puts it, in the
// model's space; identities when nothing plays.
std::vector<engine::Matrix4x4> partMoves(const engine::Mesh& mesh, const ClipPlay& play);

}  // namespace desktop
