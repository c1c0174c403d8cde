#pragma once

#include "engine/anim/animator.h"
#include "engine/math/matrix4x4.h"

namespace desktop {

// How a character is drawn from its animator, without moving its objects: the whole figure bends to
// the base layer's state (a roll tumbles it forward, a crouch lowers it, death lays it down, walking
// bobs it), and an arm mapped as a humanoid upper arm swings to reach its hand's IK goal by the
// goal's weight. Both are world-space matrices to apply before a part's own placement.
engine::Matrix4x4 statePose(engine::Animator& animator, double time);
// The swing of the arm part at `part` (the upper arm bone or anything under it); identity when the
// part belongs to no IK-driven arm. Arms hang along their bone's local −Y.
engine::Matrix4x4 armPose(const engine::Animator& animator, const engine::Transform& part);

}  // namespace desktop
