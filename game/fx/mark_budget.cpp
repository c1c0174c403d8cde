/*
 * Queues each new mark and evicts from the old end once more than kMarks are held.
 */
#include "game/fx/mark_budget.h"

#include "game/fx/destroy_timer.h"

void MarkBudget::add(engine::GameObject& mark) {
    marks_.emplace_back(&mark);
    while (!marks_.empty() && !marks_.front()) marks_.pop_front();
    // An evicted mark leaves the count at once, though it may still be fading.
    while (marks_.size() > kMarks) {
        engine::GameObject* oldest = marks_.front().get();
        marks_.pop_front();
        if (!oldest) continue;
        auto* timer = oldest->getComponent<PrDestroyTimer>();
        if (timer && timer->isActiveAndEnabled()) timer->fadeOutWithin(kQuickFade);
        else world().destroy(*oldest);
    }
}
