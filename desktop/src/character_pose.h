#pragma once

#include <vector>

#include "engine/anim/animator.h"
#include "engine/math/matrix4x4.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

namespace desktop {

// How a character is drawn from its animator, without moving its objects: the whole figure bends to
// the base layer's state (a roll tumbles it forward, a crouch lowers it, death lays it down, walking
// bobs it), and an arm mapped as a humanoid upper arm swings to reach its hand's IK goal by the
// goal's weight. Both are world-space matrices to apply before a part's own placement.
engine::Matrix4x4 statePose(engine::Animator& animator, double time);
// The swing of the arm part at `part` (the upper arm bone or anything under it); identity when the
// part belongs to no IK-driven arm. Arms hang along their bone's local −Y.
engine::Matrix4x4 armPose(const engine::Animator& animator, const engine::Transform& part);

// One of a model's clips playing, over those before it.
struct ClipPlay {
    const engine::MeshClip* clip = nullptr;
    float time = 0;    // seconds into the clip
    float weight = 0;  // 0: leaves the nodes as the clips before put them, 1: the clip's own
};
// The model's clips playing for the animator, base layer first. The base layer's state picks its clip
// (a clip named as the state, or the clip its kind of state plays: "Roll", "Die", "Melee", "Hit",
// "Crouch" over "CrouchWalk" by speed); a grounded state plays "Idle", "Walk" the faster it goes and
// "Run" when sprinting. Each further layer plays its state's clip ("Shoot", "Reload", "Throw", "Hit")
// by the layer's weight. A clip plays in step with its state. States without a clip add nothing.
// `hit` (the hit flash's strength, 1 at the hit fading to 0) plays "Hit" on top, through as it fades.
std::vector<ClipPlay> clipsFor(engine::Animator& animator, const engine::Mesh& mesh, float hit = 0);

// Where the model's head node ("Head") turns to, in the model's space; weight 0 leaves it.
struct LookAt {
    engine::Vector3 target;
    float weight = 0;
};

// Where a hand of the model reaches, in the model's space; weight 0 leaves the arm to its clips.
struct HandGoal {
    engine::Vector3 target;
    float weight = 0;
};
struct HandGoals {
    HandGoal left, right;
};

// Per node of the model, the move from its rest placement to where the played clips, the hands' goals
// and the look-at put it, in the model's space; identities when nothing plays. A hand goal bends the
// arm named after the humanoid bones ("LeftUpperArm", "LeftLowerArm", "LeftHand", and the right ones)
// at shoulder and elbow so that the hand reaches the goal, or points at it when it is out of reach.
std::vector<engine::Matrix4x4> partMoves(const engine::Mesh& mesh, const std::vector<ClipPlay>& plays,
                                         const LookAt& look = {}, const HandGoals& hands = {});

// One animated figure as drawn this frame. Its model is the first skinned model under the animator:
// it plays the animator's clips, its hit reaction and look-at, and its hands reach the animator's IK
// goals. An object the animator maps as a hand bone is what that hand holds: while something under it
// is active (a carried weapon), it rides on the body the arm hangs from and the model's hand reaches
// it; the game's IK goal for the other hand, set on the weapon, rides along.
struct FigurePose {
    const engine::MeshRenderer* model = nullptr;  // null for a figure drawn from shapes alone
    engine::Matrix4x4 state = engine::Matrix4x4::identity();  // statePose
    engine::Matrix4x4 place = engine::Matrix4x4::identity();  // where the model is drawn
    std::vector<engine::Matrix4x4> moves;                      // partMoves of the model
    engine::Matrix4x4 carried = engine::Matrix4x4::identity(); // world-space move of what the hands hold
    const engine::Transform* held[2] = {};  // the left and right hand's objects while they hold something
};
FigurePose poseFigure(engine::Animator& animator, double time);
// A figure whose animator is off because a ragdoll took it over: each model node named after a humanoid
// bone the animator maps ("Hips", "Chest", "Head", "LeftUpperArm", "LeftUpperLeg"…) moves as that
// bone has moved from the animator's bind pose, and the nodes under it ride along.
FigurePose ragdollFigure(const engine::Animator& animator);
// Where a part of the figure is drawn: the model as posed, what a hand holds as carried, the rest by
// the figure's state and arm swings.
engine::Matrix4x4 partPlace(const FigurePose& figure, const engine::Animator& animator, const engine::Renderer& part);
// The node moves of a part drawn at `place` (from partPlace): the figure's model as posed, another
// model with a node tree playing its own clips, nothing for the rest.
std::vector<engine::Matrix4x4> partMoves(const FigurePose& figure, engine::Animator& animator,
                                         const engine::MeshRenderer& part, const engine::Matrix4x4& place);

// The model's vertices with its skinned parts bent by the bones as `moves` (from partMoves; empty for
// the rest pose) place them.
std::vector<engine::Vector3> bentVertices(const engine::Mesh& mesh, const std::vector<engine::Matrix4x4>& moves);

}  // namespace desktop
