/*
 * Checks that the world's mark budget caps how many marks are counted and retires the oldest
 * first. Marks go in through the budget service, ticks let their timers run, and objects are then
 * looked up by their numbered names to see which survived. An evicted mark with a timer fades out
 * quickly; one without is removed.
 */
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "fx_fixture.h"
#include "game/fx/destroy_timer.h"
#include "game/fx/mark_budget.h"

namespace fx_test {
namespace {

class MarkBudgetTest : public FxTest {
protected:
    // A bullet hole as the content makes it: ten seconds, full for seven of them, then fading.
    PrDestroyTimer& mark(int i) {
        engine::GameObject& g = world.createObject("Mark" + std::to_string(i));
        auto* renderer = g.addComponent<engine::MeshRenderer>();
        auto* t = g.addComponent<PrDestroyTimer>();
        t->DestroyTime = 10;
        t->Fade = true;
        t->FadeMaterial = renderer;
        t->FadeCurve = engine::AnimationCurve({{0, 1, 0, 0}, {0.7f, 1, 0, 0}, {1, 0, 0, 0}});
        budget.add(g);
        return *t;
    }
    float alphaOf(const PrDestroyTimer& t) {
        return t.FadeMaterial->material().getColor(engine::Material::kMainColor).a;
    }

    MarkBudget& budget = world.service<MarkBudget>();
};

TEST_F(MarkBudgetTest, PastTheBudgetTheOldestMarksFadeOutQuicklyAndTheRestLastTheirTime) {
    constexpr int kOver = 3;
    const int total = static_cast<int>(MarkBudget::kMarks) + kOver;
    for (int i = 0; i < total; ++i) mark(i);
    EXPECT_EQ(budget.counted(), MarkBudget::kMarks);
    world.tick(kDt);
    // Three marks too many push out Mark0 to Mark2. Their own curve would still hold alpha at 1
    // after one tick, so a lower value can only come from the eviction.
    for (int i = 0; i < kOver; ++i) {
        ASSERT_NE(world.find("Mark" + std::to_string(i)), nullptr);
        EXPECT_LT(alphaOf(*world.find("Mark" + std::to_string(i))->getComponent<PrDestroyTimer>()), 1.0f)
            << "the oldest are fading";
    }
    EXPECT_FLOAT_EQ(alphaOf(*world.find("Mark" + std::to_string(kOver))->getComponent<PrDestroyTimer>()), 1);
    // The division is cut to whole ticks, so one more makes sure that the quick fade has ended.
    world.run(static_cast<int>(MarkBudget::kQuickFade / kDt) + 1, kDt);
    for (int i = 0; i < kOver; ++i) EXPECT_EQ(world.find("Mark" + std::to_string(i)), nullptr);
    for (int i = kOver; i < total; ++i) ASSERT_NE(world.find("Mark" + std::to_string(i)), nullptr);
    world.run(static_cast<int>(9.0f / kDt), kDt);
    EXPECT_NE(world.find("Mark" + std::to_string(total - 1)), nullptr) << "ten seconds have not yet passed";
}

TEST_F(MarkBudgetTest, GoneMarksFreeTheirPlaceAndAMarkWithoutTimerIsRemovedWhenEvicted) {
    engine::GameObject& bare = world.createObject("Bare");
    budget.add(bare);
    world.destroyImmediate(bare);
    engine::GameObject& plain = world.createObject("Plain");
    budget.add(plain);
    // Plain and these marks fill the budget exactly, but only if the destroyed object has given up
    // its place.
    for (int i = 0; i < static_cast<int>(MarkBudget::kMarks) - 1; ++i) mark(i);
    EXPECT_EQ(budget.counted(), MarkBudget::kMarks) << "the destroyed one is no longer counted";
    world.tick(kDt);
    EXPECT_NE(world.find("Plain"), nullptr);
    // One mark over the limit evicts one entry: Plain is older than Mark0, so Mark0 must survive.
    mark(-1);
    world.tick(kDt);
    EXPECT_EQ(world.find("Plain"), nullptr);
    EXPECT_NE(world.find("Mark0"), nullptr);
}

}  // namespace
}  // namespace fx_test
