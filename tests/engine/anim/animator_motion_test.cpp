/*
 * Checks the displacement an animator takes from its state's root motion, who applies it, and the
 * IK pass. Each test plays the same three-layer controller, mostly on an object turned to face +X,
 * and ticks with a fixed frame time so that distances can be worked out by hand. Two small
 * components stand in for game code: one takes over the movement through onAnimatorMove, the other
 * sets IK targets in onAnimatorIK. The tests compare what these received with the state of the
 * animator and its transform.
 */
#include <gtest/gtest.h>

#include "anim_test_support.h"

namespace engine {
namespace {

using anim_test::AnimWorld;

constexpr float kDt = 0.125f;

// Arms has a large root motion on every axis, so any contribution from a layer other than the
// first would show at once. Hands is the only layer with an IK pass, and its index is 2.
constexpr const char* kRunner = R"({
  "parameters": [ {"name": "Speed", "type": "float", "default": 0.5}, {"name": "Stop", "type": "bool"} ],
  "layers": [
    { "name": "Base",
      "states": [ {"name": "Run", "loop": true, "rootMotion": {"parameter": "Speed", "velocity": [0, 0, 2]}},
                  {"name": "Still", "loop": true} ],
      "transitions": [ {"from": "Run", "to": "Still", "conditions": [{"parameter": "Stop", "mode": "If"}]} ] },
    { "name": "Arms", "states": [ {"name": "Hold", "loop": true, "rootMotion": {"velocity": [9, 9, 9]}} ] },
    { "name": "Hands", "ikPass": true, "states": [ {"name": "Grip", "loop": true} ] }
  ] })";

// Takes over the root motion and writes down what the animator handed it.
struct RootTaker : Component {
    Ref<Animator> animator;
    std::vector<Vector3> deltas;
    std::vector<Vector3> velocities;
    // Looked up once here, so it must have run before the first onAnimatorMove uses the reference.
    void start() override { animator = getComponent<Animator>(); }
    // Adds one entry per call, so the list sizes also tell how many frames called the hook.
    void onAnimatorMove() override {
        deltas.push_back(animator->deltaPosition());
        velocities.push_back(animator->velocity());
    }
};

// Sets IK targets during the IK pass, as a hand-on-weapon component does.
struct HandOnWeapon : Component {
    std::vector<int> layers;
    // The position weight 2 and the look-at weight -1 are out of range on purpose, to show
    // clamping at both ends.
    void onAnimatorIK(int layer) override {
        layers.push_back(layer);
        auto* a = getComponent<Animator>();
        a->setIKPosition(IKGoal::LeftHand, {1, 2, 3});
        a->setIKRotation(IKGoal::LeftHand, Quaternion::euler(0, 90, 0));
        a->setIKPositionWeight(IKGoal::LeftHand, 2);
        a->setIKRotationWeight(IKGoal::LeftHand, 0.5f);
        a->setLookAtPosition({0, 1.7f, 5});
        a->setLookAtWeight(-1);
    }
};

// The 90 degree turn leaves small rounding errors in the components, so exact comparison would not
// do.
void expectNear(const Vector3& actual, const Vector3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5) << what;
}

class AnimatorRootMotionTest : public ::testing::Test, protected AnimWorld {
protected:
    AnimatorController& runner = controllerFrom(kRunner);

    // Facing +X: the state's forward motion goes along world +X.
    Animator& runnerFacingRight(bool applyRootMotion) {
        Animator& a = character(runner);
        a.applyRootMotion = applyRootMotion;
        // A yaw of 90 degrees turns local +Z into world +X. A displacement left in local axes
        // would show up in z instead.
        a.transform().setRotation(Quaternion::euler(0, 90, 0));
        return a;
    }
};

TEST_F(AnimatorRootMotionTest, AComponentWithTheHookGetsTheDisplacementAndTheEngineKeepsOff) {
    // Each round makes a fresh character; the first one stays in the world but has its own taker.
    for (bool apply : {true, false}) {
        Animator& a = runnerFacingRight(apply);
        auto* taker = a.gameObject().addComponent<RootTaker>();
        world.run(4, kDt);
        ASSERT_EQ(taker->deltas.size(), 4u) << "apply " << apply;  // also with the engine's own application off
        // velocity 2 forward × "Speed" 0.5 × frame time, turned by the object's yaw; the arms layer adds nothing
        expectNear(taker->deltas.back(), {0.125f, 0, 0}, "delta");
        expectNear(taker->velocities.back(), {1, 0, 0}, "velocity");
        // The taker only records, so a position still at zero shows that the engine did not apply
        // the motion as well.
        expectNear(a.transform().position(), Vector3::zero(), "position");
    }
}

TEST_F(AnimatorRootMotionTest, WithoutAHookTheFlagDecidesWhetherTheTransformMoves) {
    Animator& moved = runnerFacingRight(true);
    Animator& kept = runnerFacingRight(false);
    world.run(4, kDt);
    // Four frames of 0.125 each make 0.5.
    expectNear(moved.transform().position(), {0.5f, 0, 0}, "applied");
    expectNear(kept.transform().position(), Vector3::zero(), "not applied");
    // The flag governs only the move: the displacement of the last frame is there to read either
    // way.
    expectNear(kept.deltaPosition(), {0.125f, 0, 0}, "still measured");
}

TEST_F(AnimatorRootMotionTest, ADisabledHookDoesNotTakeOver) {
    Animator& a = runnerFacingRight(true);
    auto* taker = a.gameObject().addComponent<RootTaker>();
    // A disabled component with the hook counts as none, so the flag decides again and the object
    // moves the full 0.5.
    taker->setEnabled(false);
    world.run(4, kDt);
    EXPECT_TRUE(taker->deltas.empty());
    expectNear(a.transform().position(), {0.5f, 0, 0}, "applied by the engine");
}

TEST_F(AnimatorRootMotionTest, MotionFollowsTheParameterThePlaybackSpeedAndTheState) {
    Animator& a = runnerFacingRight(true);
    a.setFloat("Speed", 2);
    a.speed = 2;
    world.tick(kDt);
    // Velocity 2, "Speed" 2 and playback speed 2 over 0.125 s give 1.
    expectNear(a.deltaPosition(), {1, 0, 0}, "2 × 2 × 2 × 0.125");
    // The displacement is divided by the frame time, not by the time scaled with the playback
    // speed: 1 / 0.125 = 8.
    expectNear(a.velocity(), {8, 0, 0}, "per second of frame time");
    a.setBool("Stop", true);
    world.tick(kDt);  // the frame still played Run before it switched
    world.tick(kDt);
    expectNear(a.deltaPosition(), Vector3::zero(), "Still has none");
    // Two frames played Run and moved 1 each, the second one before it switched; the third added
    // nothing.
    expectNear(a.transform().position(), {2, 0, 0}, "total");
}

TEST_F(AnimatorRootMotionTest, NothingHappensAtFrameTimeZero) {
    Animator& a = runnerFacingRight(true);
    auto* taker = a.gameObject().addComponent<RootTaker>();
    auto* hand = a.gameObject().addComponent<HandOnWeapon>();
    world.tick(kDt);
    world.setTimeScale(0);
    world.run(5, kDt);
    // The single entry is from the tick before time stopped; the five frames at zero called
    // neither hook.
    EXPECT_EQ(taker->deltas.size(), 1u);
    EXPECT_EQ(hand->layers.size(), 1u);
    // The values of the last moving frame must not linger, or code reading them each frame would
    // keep drifting.
    expectNear(a.deltaPosition(), Vector3::zero(), "no displacement");
    expectNear(a.velocity(), Vector3::zero(), "no velocity");
    EXPECT_FLOAT_EQ(a.getCurrentStateInfo(0).normalizedTime, kDt);
}

TEST_F(AnimatorRootMotionTest, TheIKPassRunsForIKLayersAndItsTargetsAreKept) {
    Animator& a = character(runner);
    auto* hand = a.gameObject().addComponent<HandOnWeapon>();
    world.run(2, kDt);
    // One call per frame for two frames, both for layer 2, the only one with "ikPass".
    EXPECT_EQ(hand->layers, (std::vector<int>{2, 2}));
    const IKTarget& left = a.ikTarget(IKGoal::LeftHand);
    expectNear(left.position, {1, 2, 3}, "goal position");
    EXPECT_NEAR(Quaternion::angle(left.rotation, Quaternion::euler(0, 90, 0)), 0, 1e-3);
    EXPECT_FLOAT_EQ(left.positionWeight, 1);  // weights are clamped to [0, 1]
    EXPECT_FLOAT_EQ(left.rotationWeight, 0.5f);
    // A goal that nobody set keeps weight 0, so setting the left hand does not spill over to the
    // right.
    EXPECT_FLOAT_EQ(a.ikTarget(IKGoal::RightHand).positionWeight, 0);
    expectNear(a.lookAtPosition(), {0, 1.7f, 5}, "look at");
    // The -1 set by the component is raised to 0.
    EXPECT_FLOAT_EQ(a.lookAtWeight(), 0);
    hand->setEnabled(false);
    world.tick(kDt);
    // Still the two calls from before: a disabled component is left out of the IK pass.
    EXPECT_EQ(hand->layers.size(), 2u);
}

}  // namespace
}  // namespace engine
