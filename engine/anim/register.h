#pragma once

namespace engine {

// Registers the animation types (Animator, AnimatorController, HumanBone, BoneMapping) and the
// controller file loader. Safe to call more than once.
void registerAnimTypes();

}  // namespace engine
