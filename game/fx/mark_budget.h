#pragma once

#include <cstddef>
#include <deque>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"

// The marks shots leave on surfaces share one budget per world. A screen shows no more than a few
// hundred readable bullet holes, while a long fight leaves tens of thousands, each one an object
// updated every frame. Past the budget the oldest mark fades out quickly instead of lasting its time.
class MarkBudget : public engine::WorldService {
public:
    static constexpr std::size_t kMarks = 300;
    static constexpr float kQuickFade = 0.25f;  // seconds an evicted mark takes to go

    explicit MarkBudget(engine::World& world) : WorldService(world) {}

    // Counts a new mark. A mark without a running destroy timer is removed when it is evicted.
    void add(engine::GameObject& mark);
    // Marks counted against the budget (some may have gone already).
    std::size_t counted() const { return marks_.size(); }

private:
    std::deque<engine::Ref<engine::GameObject>> marks_;  // oldest first
};
