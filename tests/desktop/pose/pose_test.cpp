// Characters are drawn in the pose of their animator: the state bends the figure, IK goals swing arms,
// and a model's clips move its parts.
#include <gtest/gtest.h>

#include <cmath>

#include "desktop/src/character_pose.h"
#include "desktop/src/register_all.h"
#include "engine/content/content.h"
#include "engine/math/mathf.h"

namespace desktop {
namespace {

using engine::Vector3;

class Pose : public ::testing::Test {
protected:
    void SetUp() override {
        registerAllTypes();
        engine::Content& content = engine::installContent(world);
        engine::GameObject& figure = world.createObject("Figure");
        animator = figure.addComponent<engine::Animator>();
        animator->controller = &content.asset<engine::AnimatorController>("animators/player");
        engine::GameObject& shoulder = world.createObject("LeftArm");
        shoulder.transform().setParent(&figure.transform(), false);
        shoulder.transform().setLocalPosition({-0.4f, 1.4f, 0});
        engine::GameObject& sleeve = world.createObject("Sleeve");
        sleeve.transform().setParent(&shoulder.transform(), false);
        sleeve.transform().setLocalPosition({0, -0.3f, 0});
        hand = &sleeve.transform();
        animator->bones = {{engine::HumanBone::LeftUpperArm, "LeftArm"}};
        world.tick(0.02f);
    }
    engine::World world;
    engine::Animator* animator = nullptr;
    engine::Transform* hand = nullptr;
};

TEST_F(Pose, TheStateBendsTheWholeFigure) {
    const Vector3 head{0, 1.8f, 0};
    EXPECT_LT((statePose(*animator, 0).multiplyPoint3x4(head) - head).magnitude(), 1e-4f) << "standing";
    animator->setBool("Crouch", true);
    world.tick(0.02f);
    EXPECT_NEAR(statePose(*animator, 0).multiplyPoint3x4(head).y, 1.8f * 0.7f, 1e-3f) << "crouched";
    animator->setBool("Crouch", false);
    animator->setBool("Dead", true);
    for (int i = 0; i < 5; ++i) world.tick(0.02f);
    const Vector3 lying = statePose(*animator, 0).multiplyPoint3x4(head);
    EXPECT_LT(lying.y, 0.5f) << "dead: " << animator->getCurrentStateInfo(0).name.str();
}

TEST_F(Pose, AnArmSwingsToItsHandsGoalByTheGoalsWeight) {
    const Vector3 pivot = hand->parent()->position();
    const Vector3 rest = hand->position();
    EXPECT_LT((armPose(*animator, *hand).multiplyPoint3x4(rest) - rest).magnitude(), 1e-5f) << "no goal, no swing";

    const Vector3 goal = pivot + Vector3{0, 0, 2};  // straight ahead of the shoulder
    animator->setIKPosition(engine::IKGoal::LeftHand, goal);
    animator->setIKPositionWeight(engine::IKGoal::LeftHand, 1);
    const Vector3 reached = armPose(*animator, *hand).multiplyPoint3x4(rest);
    EXPECT_NEAR(Vector3::angle(reached - pivot, goal - pivot), 0, 0.5f);
    EXPECT_NEAR((reached - pivot).magnitude(), 0.3f, 1e-4f) << "the arm keeps its length";

    animator->setIKPositionWeight(engine::IKGoal::LeftHand, 0.5f);
    const Vector3 half = armPose(*animator, *hand).multiplyPoint3x4(rest);
    EXPECT_NEAR(Vector3::angle(half - pivot, Vector3::down()), 45, 0.5f);

    engine::GameObject& other = world.createObject("Other");
    EXPECT_LT((armPose(*animator, other.transform()).multiplyPoint3x4(rest) - rest).magnitude(), 1e-5f)
        << "parts off the arm stay put";
}

TEST_F(Pose, WalkingPlaysTheModelsWalkClipMoreTheFasterItGoes) {
    const engine::Mesh& body = world.service<engine::Content>().asset<engine::Mesh>("meshes/character");
    int leg = -1;
    for (std::size_t i = 0; i < body.nodes.size(); ++i) {
        if (body.nodes[i].name == "LegL") leg = static_cast<int>(i);
    }
    ASSERT_GE(leg, 0);
    const Vector3 foot = engine::Mesh::nodeMatrices(body.nodes)[static_cast<std::size_t>(leg)].multiplyPoint3x4({0, -0.8f, 0});
    auto footSwing = [&](const ClipPlay& play) {
        return (partMoves(body, play)[static_cast<std::size_t>(leg)].multiplyPoint3x4(foot) - foot).magnitude();
    };
    EXPECT_EQ(clipFor(*animator, body).clip, nullptr) << "standing still plays nothing";
    EXPECT_LT(footSwing(clipFor(*animator, body)), 1e-5f);

    animator->setFloat("Speed", 1);
    world.tick(0.02f);
    const ClipPlay walking = clipFor(*animator, body);
    ASSERT_EQ(walking.clip, body.clip("Walk"));
    EXPECT_FLOAT_EQ(walking.weight, 1);
    // At the clip's start the leg is swung 30 degrees: the foot, 0.8 below the hip, moves about 0.41.
    EXPECT_NEAR(footSwing({walking.clip, 0, 1}), 2 * 0.8f * std::sin(15 * engine::mathf::Deg2Rad), 1e-3f);
    EXPECT_LT(footSwing({walking.clip, 0.25f, 1}), 1e-4f) << "the legs pass each other a quarter in";
    EXPECT_LT(footSwing({walking.clip, 0, 0.5f}), footSwing({walking.clip, 0, 1})) << "half the weight, less swing";

    animator->setFloat("Speed", 0.2f);
    world.tick(0.02f);
    EXPECT_NEAR(clipFor(*animator, body).weight, 0.4f, 1e-4f);
}

}  // namespace
}  // namespace desktop
