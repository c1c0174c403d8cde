/*
 * Steps PrDestroyTimer through quarter-second frames and checks when it removes its object, what
 * effect it leaves and how a fade follows its curve. An unpooled object is destroyed; a pooled one
 * is deactivated and starts a full life when reactivated. Where a test leaves DestroyTime alone,
 * the life is one second: the object still stands after four frames and goes on the fifth.
 * fadeOutWithin can shorten a life already running.
 */
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "fx_fixture.h"
#include "game/fx/destroy_timer.h"

namespace fx_test {
namespace {

// Binary-exact frames: four make one second.
constexpr float kQuarter = 0.25f;

class DestroyTimerTest : public FxTest {
protected:
    // A spark template left behind at the "Socket" of each timed object.
    engine::GameObject& spark() {
        engine::GameObject& g = world.createObject("Spark");
        g.setActive(false);
        return g;
    }

    // The socket is both offset and turned, so a test can tell which parts of its pose the effect
    // takes over.
    PrDestroyTimer& timed(const std::string& name, bool pooling, engine::GameObject* fx = nullptr) {
        engine::GameObject& g = world.createObject(name);
        engine::GameObject& socket = child("Socket", g, {1, 2, 3});
        socket.transform().setEulerAngles({0, 45, 0});
        auto* t = g.addComponent<PrDestroyTimer>();
        t->UseObjectPooling = pooling;
        t->DestroyFX = fx;
        t->DestroyFXPos = &socket.transform();
        return *t;
    }
};

TEST_F(DestroyTimerTest, ItRemovesItsObjectOnTheFirstFrameAfterItsTimeAndLeavesItsEffect) {
    engine::GameObject& fx = spark();
    timed("Shell", false, &fx);
    world.run(4, kQuarter);
    ASSERT_NE(world.find("Shell"), nullptr) << "one second has not yet passed";
    EXPECT_EQ(count("Spark(Clone)"), 0);
    world.tick(kQuarter);
    EXPECT_EQ(world.find("Shell"), nullptr);
    ASSERT_EQ(count("Spark(Clone)"), 1);
    engine::GameObject* left = nullptr;
    world.forEachObject([&](engine::GameObject& g) { if (g.name() == "Spark(Clone)") left = &g; }, true);
    EXPECT_EQ(left->transform().position(), engine::Vector3(1, 2, 3));
    // The effect takes the socket's position but not its 45 degree turn.
    EXPECT_EQ(left->transform().rotation(), engine::Quaternion::identity());
}

TEST_F(DestroyTimerTest, APooledObjectLastsItsFullTimeOnEveryUse) {
    engine::GameObject& fx = spark();
    PrDestroyTimer& t = timed("Casing", true, &fx);
    world.run(4, kQuarter);
    ASSERT_NE(t.ActualDestroyFX.get(), nullptr);
    engine::GameObject& pooledFx = *t.ActualDestroyFX;
    // Counted once the pooled effect exists, so making it does not show up as a new object.
    const std::size_t objects = world.objectCount();
    for (int use = 1; use <= 3; ++use) {
        SCOPED_TRACE("use " + std::to_string(use));
        if (use > 1) {
            // The test switches the effect off itself, so the check after the fifth frame proves
            // that the timer turns it on anew at each use.
            pooledFx.setActive(false);
            t.gameObject().setActive(true);
            EXPECT_FLOAT_EQ(t.Timer, 0);
            world.run(4, kQuarter);
        }
        EXPECT_TRUE(t.gameObject().activeSelf()) << "one second has not yet passed";
        EXPECT_FALSE(pooledFx.activeSelf());
        world.tick(kQuarter);
        EXPECT_FALSE(t.gameObject().activeSelf());
        EXPECT_TRUE(pooledFx.activeSelf());
        EXPECT_EQ(pooledFx.transform().position(), engine::Vector3(1, 2, 3));
        EXPECT_EQ(world.objectCount(), objects) << "nothing made, nothing destroyed";
    }
}

TEST_F(DestroyTimerTest, ADisabledTimerWaitsUntilEnabledAndCountsFromThen) {
    PrDestroyTimer& t = timed("Pod", false);
    t.setEnabled(false);
    // Five seconds, five times the life, pass without the disabled timer removing its object.
    world.run(20, kQuarter);
    ASSERT_NE(world.find("Pod"), nullptr);
    t.Timer = 0.75f;  // what an earlier life left behind
    t.setEnabled(true);
    // Enabling must clear the old 0.75 at once; kept, it would leave only a quarter of a second.
    EXPECT_FLOAT_EQ(t.Timer, 0);
    world.run(4, kQuarter);
    EXPECT_NE(world.find("Pod"), nullptr);
    world.tick(kQuarter);
    EXPECT_EQ(world.find("Pod"), nullptr);
}

TEST_F(DestroyTimerTest, AFadingTimerFollowsItsCurveOverTheLifetime) {
    PrDestroyTimer& t = timed("Mark", false);
    auto* renderer = t.gameObject().addComponent<engine::MeshRenderer>();
    t.Fade = true;
    t.FadeMaterial = renderer;
    t.DestroyTime = 2;
    // Curve time is the share of the life gone by: 1 s of 2 gives 0.5 and alpha 0.5, and 1.75 s
    // gives 0.875 and alpha 0.125. Only alpha fades; red stays at 1.
    t.FadeCurve = engine::AnimationCurve::linear(0, 1, 1, 0);
    world.run(4, kQuarter);
    const engine::Color half = renderer->material().getColor(engine::Material::kMainColor);
    EXPECT_NEAR(half.a, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(half.r, 1);
    world.run(3, kQuarter);
    EXPECT_NEAR(renderer->material().getColor(engine::Material::kMainColor).a, 0.125f, 1e-4f);
}

// A mark's curve: full for seven tenths of its life, then an ease down to nothing.
engine::AnimationCurve markCurve() {
    // With flat slopes at both ends the ease is symmetric, so halfway, at 0.85, the value is 0.5.
    return engine::AnimationCurve({{0, 1, 0, 0}, {0.7f, 1, 0, 0}, {1, 0, 0, 0}});
}

float alphaOf(engine::Renderer& r) { return r.material().getColor(engine::Material::kMainColor).a; }

TEST_F(DestroyTimerTest, FadingOutEarlySkipsTheOpeningLevelAndRunsTheRestOfTheCurveInTheGivenTime) {
    PrDestroyTimer& t = timed("Mark", false);
    auto* renderer = t.gameObject().addComponent<engine::MeshRenderer>();
    t.Fade = true;
    t.FadeMaterial = renderer;
    t.DestroyTime = 10;
    t.FadeCurve = markCurve();
    world.run(4, kQuarter);
    EXPECT_FLOAT_EQ(alphaOf(*renderer), 1);
    // One second in, the curve stands at 0.1. The call skips to 0.7, where the ease begins, and
    // runs the last 0.3 in one second, so half a second later it is at 0.85 with alpha 0.5.
    // Squeezing the whole remaining 0.9 into that second would put it at 0.55, still fully opaque.
    t.fadeOutWithin(1);
    world.run(2, kQuarter);
    EXPECT_NEAR(alphaOf(*renderer), 0.5f, 1e-4f) << "halfway down the ease, half a second on";
    world.run(2, kQuarter);
    EXPECT_NE(world.find("Mark"), nullptr) << "one second has not yet passed";
    world.tick(kQuarter);
    EXPECT_EQ(world.find("Mark"), nullptr);
}

TEST_F(DestroyTimerTest, FadingOutEarlyKeepsAShorterRemainingLife) {
    PrDestroyTimer& t = timed("Shell", false);
    t.DestroyTime = 1;
    world.run(2, kQuarter);
    // Half a second of life is left, less than the 5 s given, so the call must not extend it.
    t.fadeOutWithin(5);
    world.run(2, kQuarter);
    EXPECT_NE(world.find("Shell"), nullptr);
    world.tick(kQuarter);
    EXPECT_EQ(world.find("Shell"), nullptr) << "its own second, not five more";
}

TEST_F(DestroyTimerTest, APooledObjectAfterAnEarlyFadeLastsItsFullTimeAgain) {
    PrDestroyTimer& t = timed("Casing", true);
    world.run(2, kQuarter);
    // This cuts the remaining half second to a quarter. The shortening must not outlast this use:
    // once reactivated, the object again stands for four full frames.
    t.fadeOutWithin(0.25f);
    world.run(2, kQuarter);
    ASSERT_FALSE(t.gameObject().activeSelf());
    t.gameObject().setActive(true);
    world.run(4, kQuarter);
    EXPECT_TRUE(t.gameObject().activeSelf()) << "one second has not yet passed";
    world.tick(kQuarter);
    EXPECT_FALSE(t.gameObject().activeSelf());
}

}  // namespace
}  // namespace fx_test
