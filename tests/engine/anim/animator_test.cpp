/*
 * Steps an Animator through a JSON controller and checks which transition it takes, when, and what
 * survives disabling, cloning and bad calls. The tests of the first fixture set parameters,
 * advance the world by fixed frames and read the current state back. States react to parameters at
 * the next tick, and a layer takes at most one transition per tick, so the tick counts are part of
 * what is checked. The second fixture never ticks, because a damped setFloat carries its own frame
 * time and changes the value at once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "anim_test_support.h"
#include "engine/anim/animation_system.h"
#include "engine/math/mathf.h"

namespace engine {
namespace {

using anim_test::AnimWorld;
using anim_test::EventRecorder;

constexpr float kDt = 0.125f;  // exact in binary, so event and exit times fall on frame edges

// The order of entries matters: Run is listed before Crouched among the ways out of Idle, and a
// test relies on it. Jump lasts 1 s and leaves at exitTime 0.5, which is four frames of 0.125 s.
// The trigger Jump is read by both layers, but Wave has no way out, so layer 1 stays there once it
// has fired.
constexpr const char* kStateMachine = R"({
  "parameters": [
    {"name": "Speed", "type": "float"}, {"name": "Crouch", "type": "bool"}, {"name": "Dead", "type": "bool"},
    {"name": "Kind", "type": "int"}, {"name": "Jump", "type": "trigger"}, {"name": "Hold", "type": "bool"}
  ],
  "layers": [
    { "name": "Base",
      "states": [ {"name": "Idle", "loop": true}, {"name": "Run", "loop": true}, {"name": "Crouched", "loop": true},
                  {"name": "Jump", "length": 1}, {"name": "Strike", "length": 1}, {"name": "Held", "loop": true},
                  {"name": "Death", "length": 1} ],
      "anyState": [ {"to": "Death", "conditions": [{"parameter": "Dead", "mode": "If"}]} ],
      "transitions": [
        {"from": "Idle", "to": "Run", "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.5}]},
        {"from": "Run", "to": "Idle", "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 0.5}]},
        {"from": "Idle", "to": "Crouched", "conditions": [{"parameter": "Crouch", "mode": "If"}]},
        {"from": "Crouched", "to": "Idle", "conditions": [{"parameter": "Crouch", "mode": "IfNot"}]},
        {"from": ["Idle", "Run"], "to": "Jump", "conditions": [{"parameter": "Jump", "mode": "If"}]},
        {"from": "Jump", "to": "Idle", "exitTime": 0.5},
        {"from": "Idle", "to": "Strike", "conditions": [{"parameter": "Kind", "mode": "Equals", "threshold": 2}]},
        {"from": "Idle", "to": "Held", "conditions": [{"parameter": "Hold", "mode": "If"}]},
        {"from": "Held", "to": "Idle", "conditions": [{"parameter": "Hold", "mode": "IfNot"}]} ] },
    { "name": "Upper", "weight": 0, "ikPass": true,
      "states": [ {"name": "Empty", "loop": true}, {"name": "Wave", "length": 1} ],
      "transitions": [ {"from": "Empty", "to": "Wave", "conditions": [{"parameter": "Jump", "mode": "If"}]} ] }
  ] })";

class AnimatorStateMachineTest : public ::testing::Test, protected AnimWorld {
protected:
    // AnimWorld is a base class and so is constructed before this member, which lets the
    // initializer use it. Characters of a test share this controller, while parameter values and
    // current states belong to each Animator.
    AnimatorController& machine = controllerFrom(kStateMachine);
    std::string state(Animator& a, int layer = 0) { return a.getCurrentStateInfo(layer).name.str(); }
};

TEST_F(AnimatorStateMachineTest, ConditionsChooseTheTransitionInListedOrder) {
    struct Case {
        const char* what;
        void (*set)(Animator&);
        const char* expected;
    };
    const Case cases[] = {
        {"nothing set", [](Animator&) {}, "Idle"},
        {"float above threshold", [](Animator& a) { a.setFloat("Speed", 0.6f); }, "Run"},
        {"float at threshold is not above", [](Animator& a) { a.setFloat("Speed", 0.5f); }, "Idle"},
        {"bool", [](Animator& a) { a.setBool("Crouch", true); }, "Crouched"},
        {"trigger", [](Animator& a) { a.setTrigger("Jump"); }, "Jump"},
        {"int equal", [](Animator& a) { a.setInteger("Kind", 2); }, "Strike"},
        {"int different", [](Animator& a) { a.setInteger("Kind", 1); }, "Idle"},
        {"first listed wins", [](Animator& a) {
             // Idle to Run and Idle to Crouched both hold now. Run wins by its earlier place in
             // the JSON, although Crouch was set first.
             a.setBool("Crouch", true);
             a.setFloat("Speed", 1);
         }, "Run"},
        {"any state goes first", [](Animator& a) {
             // Speed alone would lead to Run, but the anyState list is tried before the
             // transitions of the current state.
             a.setBool("Dead", true);
             a.setFloat("Speed", 1);
         }, "Death"},
    };
    for (const Case& c : cases) {
        Animator& a = character(machine);
        c.set(a);
        world.tick(kDt);
        EXPECT_EQ(state(a), c.expected) << c.what;
    }
}

TEST_F(AnimatorStateMachineTest, TriggersWaitUntilATransitionUsesThemAndEveryLayerSeesThem) {
    Animator& a = character(machine);
    a.setTrigger("Jump");
    world.tick(kDt);
    EXPECT_EQ(state(a, 0), "Jump");
    EXPECT_EQ(state(a, 1), "Wave");  // the same trigger moved both layers in one frame
    // Jump is left on the fourth of these ticks, at 0.5. The other four run in Idle, where a
    // trigger still pending would start Jump again.
    world.run(8, kDt);
    ASSERT_EQ(state(a), "Idle");  // used up: no second jump

    a.setBool("Hold", true);
    world.tick(kDt);
    ASSERT_EQ(state(a), "Held");
    a.setTrigger("Jump");  // nothing in Held (nor in Wave) uses it
    world.run(5, kDt);
    EXPECT_EQ(state(a), "Held");
    // Two ticks are needed from here, one per transition: Held to Idle, then Idle to Jump.
    a.setBool("Hold", false);
    world.tick(kDt);
    EXPECT_EQ(state(a), "Idle");
    world.tick(kDt);
    EXPECT_EQ(state(a), "Jump");  // the waiting trigger fired here

    world.run(8, kDt);
    a.setBool("Hold", true);
    world.tick(kDt);
    a.setTrigger("Jump");
    a.resetTrigger("Jump");
    a.setBool("Hold", false);
    // The first tick returns to Idle; the other two would show Jump if resetTrigger had left the
    // trigger pending.
    world.run(3, kDt);
    EXPECT_EQ(state(a), "Idle");
}

TEST_F(AnimatorStateMachineTest, ExitTimeWaitsForTheNormalizedTime) {
    Animator& a = character(machine);
    a.setTrigger("Jump");
    world.tick(kDt);
    ASSERT_EQ(state(a), "Jump");
    // The tick that takes a transition does not advance the new state, so Jump starts at exactly
    // 0.
    EXPECT_FLOAT_EQ(a.getCurrentStateInfo(0).normalizedTime, 0);
    EXPECT_FLOAT_EQ(a.getCurrentStateInfo(0).length, 1);
    EXPECT_FALSE(a.getCurrentStateInfo(0).loop);
    // With a length of 1 s, normalized time equals seconds: 0.125, 0.25 and 0.375, still short of
    // the exit time. The sums are exact, so the fourth tick meets 0.5 and does not fall just below
    // it.
    for (int i = 1; i <= 3; ++i) {
        world.tick(kDt);
        EXPECT_EQ(state(a), "Jump");
        EXPECT_FLOAT_EQ(a.getCurrentStateInfo(0).normalizedTime, i * kDt);
    }
    world.tick(kDt);  // reaches 0.5
    EXPECT_EQ(state(a), "Idle");
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Idle"));
    EXPECT_FALSE(a.getCurrentStateInfo(0).isName("Jump"));
}

TEST_F(AnimatorStateMachineTest, PlaybackSpeedScalesStateTime) {
    Animator& a = character(machine);
    // At speed 2 a tick adds 0.25: the first tick enters Jump at 0, the second makes it 0.25, the
    // third reaches 0.5 and exits.
    a.speed = 2;
    a.setTrigger("Jump");
    world.tick(kDt);
    world.tick(kDt);
    EXPECT_FLOAT_EQ(a.getCurrentStateInfo(0).normalizedTime, 2 * kDt);
    world.tick(kDt);
    EXPECT_EQ(state(a), "Idle");
}

TEST_F(AnimatorStateMachineTest, AnyStateTransitionDoesNotRestartItsTarget) {
    Animator& a = character(machine);
    a.setFloat("Speed", 1);
    world.tick(kDt);
    ASSERT_EQ(state(a), "Run");
    a.setBool("Dead", true);
    world.tick(kDt);
    ASSERT_EQ(state(a), "Death");
    // Dead stays true, so the anyState condition holds on these frames too. A time of 3 * 0.125 =
    // 0.375 proves that Death was not entered again, which the name alone could not tell.
    world.run(3, kDt);
    EXPECT_EQ(state(a), "Death");
    EXPECT_FLOAT_EQ(a.getCurrentStateInfo(0).normalizedTime, 3 * kDt);
}

TEST_F(AnimatorStateMachineTest, ValuesSetBeforeTheFirstFrameTakeEffect) {
    Animator& a = character(machine);
    a.setBool("Crouch", true);
    EXPECT_FLOAT_EQ(a.getLayerWeight(1), 0);
    // Set before any tick, this weight must outlast the first frame and not fall back to the 0 in
    // the JSON. Layer 0 gives no weight there and reads 1.
    a.setLayerWeight(1, 0.75f);
    EXPECT_FLOAT_EQ(a.getLayerWeight(1), 0.75f);
    world.tick(kDt);
    EXPECT_EQ(state(a), "Crouched");
    EXPECT_FLOAT_EQ(a.getLayerWeight(1), 0.75f);
    EXPECT_FLOAT_EQ(a.getLayerWeight(0), 1);
    a.setLayerWeight(1, 1.5f);
    EXPECT_FLOAT_EQ(a.getLayerWeight(1), 1);
    EXPECT_EQ(a.layerCount(), 2);
    EXPECT_EQ(a.getLayerIndex("Upper"), 1);
    EXPECT_EQ(a.getLayerIndex("Lower"), -1);
}

TEST_F(AnimatorStateMachineTest, UnknownNamesAndWrongTypesWarnOncePerName) {
    Animator& a = character(machine);
    // The calls repeat three times yet warn once. "Nope" is used through both setFloat and
    // getInteger and still gives a single warning, so the total is 3, not 4.
    for (int i = 0; i < 3; ++i) {
        a.setFloat("Nope", 1);
        a.setBool("Speed", true);  // a float
        a.setLayerWeight(7, 1);
        EXPECT_EQ(a.getInteger("Nope"), 0);
        world.tick(kDt);
    }
    EXPECT_EQ(world.log().count("\"Nope\" does not exist"), 1);
    EXPECT_EQ(world.log().count("\"Speed\" is not a bool"), 1);
    EXPECT_EQ(world.log().count("no layer 7"), 1);
    EXPECT_EQ(world.log().count(LogLevel::Warning), 3);
    // Had the rejected setBool stored 1, Speed would be above 0.5 and the state would be Run.
    EXPECT_FLOAT_EQ(a.getFloat("Speed"), 0);
    EXPECT_EQ(state(a), "Idle");
}

TEST_F(AnimatorStateMachineTest, AnimatorWithoutControllerDoesNothing) {
    GameObject& g = world.createObject("Empty");
    auto* a = g.addComponent<Animator>();
    world.run(3, kDt);
    // State can be read without a controller; the info returned just does not match Idle. Three
    // ticks and a setTrigger report the missing controller once.
    EXPECT_FALSE(a->getCurrentStateInfo(0).isName("Idle"));
    EXPECT_EQ(a->layerCount(), 0);
    a->setTrigger("Jump");
    EXPECT_EQ(world.log().count("no controller"), 1);
}

TEST_F(AnimatorStateMachineTest, ACloneStartsFromTheBeginning) {
    Animator& a = character(machine);
    a.setFloat("Speed", 1);
    a.applyRootMotion = true;
    a.bones = {{HumanBone::Head, "Head"}};
    world.run(3, kDt);
    ASSERT_EQ(state(a), "Run");
    // Settings are copied, playback is not: the clone keeps controller, applyRootMotion and bones,
    // but reports Idle and a Speed of 0 before any tick of its own.
    GameObject& copy = world.instantiate(a.gameObject());
    auto* b = copy.getComponent<Animator>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->controller.get(), &machine);
    EXPECT_TRUE(b->applyRootMotion);
    ASSERT_EQ(b->bones.size(), 1u);
    EXPECT_EQ(state(*b), "Idle");
    EXPECT_FLOAT_EQ(b->getFloat("Speed"), 0);
    EXPECT_EQ(world.service<AnimationSystem>().animatorCount(), 2);
}

TEST_F(AnimatorStateMachineTest, DisabledAnimatorFreezes) {
    Animator& a = character(machine);
    a.setTrigger("Jump");
    world.tick(kDt);
    world.tick(kDt);
    // One tick entered Jump and one advanced it, so t is 0.125. Ten more frames would pass the
    // exit at 0.5 if it still ran; once enabled, it goes on from t to 0.25.
    const float t = a.getCurrentStateInfo(0).normalizedTime;
    a.setEnabled(false);
    world.run(10, kDt);
    EXPECT_EQ(state(a), "Jump");
    EXPECT_FLOAT_EQ(a.getCurrentStateInfo(0).normalizedTime, t);
    a.setEnabled(true);
    world.tick(kDt);
    EXPECT_FLOAT_EQ(a.getCurrentStateInfo(0).normalizedTime, t + kDt);
}

TEST_F(AnimatorStateMachineTest, TheBindPoseIsWhereTheMappedBonesSatWhenItFirstPlayed) {
    Animator& a = character(machine);
    // Away from the origin the two spaces differ: the hips are at (5, 1, 0.5) in the world but at
    // (0, 1, 0.5) relative to the animator, and the rest matrix must hold the latter.
    a.transform().setPosition({5, 0, 0});
    GameObject& hips = world.createObject("Hips");
    hips.transform().setParent(&a.transform(), false);
    hips.transform().setLocalPosition({0, 1, 0.5f});
    a.bones = {{HumanBone::Hips, "Hips"}, {HumanBone::Head, "Missing"}};
    EXPECT_EQ(a.boneRest(HumanBone::Hips), nullptr) << "nothing before the first frame";
    world.tick(kDt);
    const Matrix4x4* rest = a.boneRest(HumanBone::Hips);
    ASSERT_NE(rest, nullptr);
    EXPECT_LT((rest->multiplyPoint3x4(Vector3::zero()) - Vector3{0, 1, 0.5f}).magnitude(), 1e-5f) << "in the animator's space";
    // Bone and animator both move, so a rest pose taken again on this frame would show (0, 0.2,
    // 2).
    hips.transform().setLocalPosition({0, 0.2f, 2});
    a.transform().setPosition({-3, 0, 1});
    world.tick(kDt);
    EXPECT_LT((a.boneRest(HumanBone::Hips)->multiplyPoint3x4(Vector3::zero()) - Vector3{0, 1, 0.5f}).magnitude(), 1e-5f)
        << "later moves leave it";
    EXPECT_EQ(a.boneRest(HumanBone::Head), nullptr) << "a path that finds nothing";
    EXPECT_EQ(a.boneRest(HumanBone::Chest), nullptr) << "a bone not mapped";
}

// ---- damping --------------------------------------------------------------------------------

class AnimatorDampingTest : public ::testing::Test, protected AnimWorld {
protected:
    Animator& a = character(controllerFrom(R"({"parameters": [{"name": "Speed", "type": "float"}],
                                                "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})"));

    // Damps "Speed" towards `target` for `seconds` at a fixed frame time.
    float dampFor(float target, float dampTime, float seconds, float dt) {
        // The plain set also drops the velocity left by an earlier run, so calls of this helper do
        // not influence each other.
        a.setFloat("Speed", 0);
        // The float quotient can land just under a whole number, and a bare cast would then lose a
        // frame. 0.25 s at 1/120 gives 30 frames.
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) a.setFloat("Speed", target, dampTime, dt);
        return a.getFloat("Speed");
    }
};

TEST_F(AnimatorDampingTest, FollowsACriticallyDampedSpring) {
    float value = 0;
    float velocity = 0;
    float previous = 0;
    // The local velocity carries the motion from frame to frame, as the Animator must do for
    // Speed. If it started from 0 on each call, the two values would part on the second frame.
    for (int i = 0; i < 30; ++i) {
        a.setFloat("Speed", 1, 0.2f, 1.0f / 60);
        value = mathf::smoothDamp(value, 1, velocity, 0.2f, 1.0f / 60);
        const float now = a.getFloat("Speed");
        EXPECT_FLOAT_EQ(now, value) << "frame " << i;
        EXPECT_GT(now, previous);  // it keeps its velocity between calls and approaches without overshoot
        EXPECT_LE(now, 1);
        previous = now;
    }
    EXPECT_NEAR(dampFor(1, 0.2f, 2, 1.0f / 60), 1, 1e-3);
}

TEST_F(AnimatorDampingTest, UsesTheFrameTimeItIsGiven) {
    // A critically damped spring from rest with rate 2 / dampTime: 1 - (1 + wt) e^(-wt) of the way.
    auto spring = [](float dampTime, float t) {
        // For example, dampTime 0.25 after 0.25 s gives wt = 2 and 1 - 3 * e^-2, about 0.59 of the
        // way.
        const float wt = 2 / dampTime * t;
        return 1 - (1 + wt) * std::exp(-wt);
    };
    struct Case {
        float dampTime;
        float seconds;
        float dt;
        float tolerance;  // coarser frames stray further from the continuous spring
    };
    const Case cases[] = {
        {0.25f, 0.25f, 1.0f / 120, 0.01f}, {0.25f, 0.25f, 1.0f / 30, 0.05f},
        {0.5f, 0.25f, 1.0f / 60, 0.02f},   {0.1f, 0.05f, 1.0f / 60, 0.05f},
        {0.4f, 1.0f, 1.0f / 60, 0.02f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(dampFor(1, c.dampTime, c.seconds, c.dt), spring(c.dampTime, c.seconds), c.tolerance)
            << "damp " << c.dampTime << " for " << c.seconds << " s at dt " << c.dt;
    }
    a.setFloat("Speed", 0.5f);
    // With dt 0 no time passes, so the value stays at 0.5 although the target is 1.
    a.setFloat("Speed", 1, 0.25f, 0);
    EXPECT_FLOAT_EQ(a.getFloat("Speed"), 0.5f);
}

TEST_F(AnimatorDampingTest, ADirectSetStopsTheSpring) {
    dampFor(1, 0.3f, 0.2f, 1.0f / 60);  // moving fast upwards now
    // If the upward velocity survived this set, the damped call towards 0 would still lift the
    // value above 0.
    a.setFloat("Speed", 0);
    a.setFloat("Speed", 0, 0.3f, 1.0f / 60);
    EXPECT_FLOAT_EQ(a.getFloat("Speed"), 0);
}

}  // namespace
}  // namespace engine
