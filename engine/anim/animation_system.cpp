/*
 * Keeps the list of enabled animators and evaluates each once per animate() call; an animator
 * holds its own slot index, so leaving takes no search.
 */
#include "engine/anim/animation_system.h"

#include "engine/anim/animator.h"

namespace engine {

void AnimationSystem::add(Animator& animator) {
    if (animator.systemSlot_ >= 0) return;
    animator.systemSlot_ = static_cast<int>(animators_.size());
    animators_.push_back(&animator);
    ++count_;
}

void AnimationSystem::remove(Animator& animator) {
    if (animator.systemSlot_ < 0) return;
    // Emptied rather than erased, since animate() may be walking the list and other slots must
    // keep their numbers.
    animators_[static_cast<std::size_t>(animator.systemSlot_)] = nullptr;
    animator.systemSlot_ = -1;
    --count_;
}

void AnimationSystem::animate() {
    const float dt = world().time().deltaTime;
    // Animators that arrive during this pass (an event spawning a character) start next frame.
    const std::size_t n = animators_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (Animator* a = animators_[i]) world().guarded(*a, "Animator", [&] { a->evaluate(dt); });
    }
    if (count_ == static_cast<int>(animators_.size())) return;
    // Erasing moves later pointers down, so the slots are renumbered.
    std::erase(animators_, nullptr);
    for (std::size_t i = 0; i < animators_.size(); ++i) animators_[i]->systemSlot_ = static_cast<int>(i);
}

}  // namespace engine
