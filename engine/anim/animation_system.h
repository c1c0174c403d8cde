#pragma once

#include <vector>

#include "engine/core/world.h"

namespace engine {

class Animator;

// Advances every enabled animator of the world once per frame, after navigation agents moved.
class AnimationSystem : public WorldService {
public:
    explicit AnimationSystem(World& world) : WorldService(world) {}
    int order() const override { return 100; }
    void animate() override;

    void add(Animator& animator);
    void remove(Animator& animator);
    int animatorCount() const { return count_; }

private:
    std::vector<Animator*> animators_;  // null where one left during a frame; compacted after it
    int count_ = 0;
};

}  // namespace engine
