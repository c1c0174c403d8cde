// Characters are drawn in the pose of their animator: the state bends the figure, IK goals swing arms,
// and a model's clips move its parts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "desktop/src/character_pose.h"
#include "desktop/src/register_all.h"
#include "engine/content/content.h"
#include "engine/core/game_object.h"
#include "engine/math/mathf.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider.h"
#include "engine/platform/platform_services.h"
#include "engine/render/renderer.h"
#include "game/combat/char_inventory.h"
#include "game/combat/weapon.h"
#include "game/combat/weapon_grip.h"
#include "game/data/player_info.h"
#include "game/data/settings.h"

namespace desktop {
namespace {

using engine::Vector3;

// The base fixture: a figure with the player's animator and a left arm of two plain objects,
// LeftArm at the shoulder and Sleeve 0.3 below it. The bone is mapped by name, so the string in
// `bones` and the object's name have to change together.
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
        // One frame runs before the test body, so a test starts from an animator that has already
        // been stepped.
        world.tick(0.02f);
    }
    // Owns the objects that the two pointers below refer to, so they stay usable for as long as
    // the fixture lives.
    engine::World world;
    engine::Animator* animator = nullptr;
    engine::Transform* hand = nullptr;
};

TEST_F(Pose, TheStateBendsTheWholeFigure) {
    const Vector3 head{0, 1.8f, 0};
    // The state pose is a matrix applied to points of the figure; while standing it has to leave
    // the head point where it is.
    EXPECT_LT((statePose(*animator, 0).multiplyPoint3x4(head) - head).magnitude(), 1e-4f) << "standing";
    animator->setBool("Crouch", true);
    world.tick(0.02f);
    // Crouching brings the head point from 1.8 down to 1.8 * 0.7 = 1.26, and a single frame after
    // the parameter is set is enough for it.
    EXPECT_NEAR(statePose(*animator, 0).multiplyPoint3x4(head).y, 1.8f * 0.7f, 1e-3f) << "crouched";
    // Crouch is cleared first so that the low head below can come only from the dead state. That
    // state gets five frames, 0.1 seconds, to take effect.
    animator->setBool("Crouch", false);
    animator->setBool("Dead", true);
    for (int i = 0; i < 5; ++i) world.tick(0.02f);
    const Vector3 lying = statePose(*animator, 0).multiplyPoint3x4(head);
    EXPECT_LT(lying.y, 0.5f) << "dead: " << animator->getCurrentStateInfo(0).name.str();
}

TEST_F(Pose, AnArmSwingsToItsHandsGoalByTheGoalsWeight) {
    // The shoulder is the point the arm turns about, at (-0.4, 1.4, 0); the hand rests straight
    // below it at (-0.4, 1.1, 0).
    const Vector3 pivot = hand->parent()->position();
    const Vector3 rest = hand->position();
    EXPECT_LT((armPose(*animator, *hand).multiplyPoint3x4(rest) - rest).magnitude(), 1e-5f) << "no goal, no swing";

    const Vector3 goal = pivot + Vector3{0, 0, 2};  // straight ahead of the shoulder
    animator->setIKPosition(engine::IKGoal::LeftHand, goal);
    animator->setIKPositionWeight(engine::IKGoal::LeftHand, 1);
    // No tick is run after setting the goal: armPose reads the goal and its weight from the
    // animator at the time of the call.
    const Vector3 reached = armPose(*animator, *hand).multiplyPoint3x4(rest);
    EXPECT_NEAR(Vector3::angle(reached - pivot, goal - pivot), 0, 0.5f);
    // The sleeve hangs 0.3 under the shoulder, and a goal 2 away must turn the arm, not stretch
    // it.
    EXPECT_NEAR((reached - pivot).magnitude(), 0.3f, 1e-4f) << "the arm keeps its length";

    // The arm rests pointing down and the goal lies straight ahead, 90 degrees apart, so half the
    // weight must leave the arm 45 degrees from down.
    animator->setIKPositionWeight(engine::IKGoal::LeftHand, 0.5f);
    const Vector3 half = armPose(*animator, *hand).multiplyPoint3x4(rest);
    EXPECT_NEAR(Vector3::angle(half - pivot, Vector3::down()), 45, 0.5f);

    // This object is not below the LeftArm bone, so it gets no swing even though the goal still
    // has its weight.
    engine::GameObject& other = world.createObject("Other");
    EXPECT_LT((armPose(*animator, other.transform()).multiplyPoint3x4(rest) - rest).magnitude(), 1e-5f)
        << "parts off the arm stay put";
}

// The clips named in `plays`, with their weights, in the order they play.
std::vector<std::pair<std::string, float>> named(const std::vector<ClipPlay>& plays) {
    std::vector<std::pair<std::string, float>> out;
    for (const ClipPlay& p : plays) out.emplace_back(p.clip->name, p.weight);
    return out;
}

using Played = std::vector<std::pair<std::string, float>>;

// A player's animator alone in a world of its own, one frame in.
struct FreshFigure {
    // Each case that builds one starts with no parameter set and no state left over from the case
    // before. It registers no types itself; the fixture's SetUp has done so by the time a test
    // body runs.
    FreshFigure() {
        engine::Content& content = engine::installContent(world);
        animator = world.createObject("Figure").addComponent<engine::Animator>();
        animator->controller = &content.asset<engine::AnimatorController>("animators/player");
        world.tick(0.02f);
    }
    engine::World world;
    engine::Animator* animator = nullptr;
};

// Adds the character mesh to the base fixture. Tests pair this mesh with animators from other
// worlds too, since clipsFor takes the animator and the mesh as separate arguments.
class PoseOfTheBody : public Pose {
protected:
    const engine::Mesh& body() { return world.service<engine::Content>().asset<engine::Mesh>("meshes/character"); }
    // Gives -1 for a name the mesh lacks. Cast to size_t that would index far out of range, hence
    // checks such as the one on `leg` in the next test.
    int node(const char* name) {
        for (std::size_t i = 0; i < body().nodes.size(); ++i) {
            if (body().nodes[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
};

TEST_F(PoseOfTheBody, WalkingBlendsTheWalkClipOverIdleTheFasterItGoes) {
    const int leg = node("LeftUpperLeg");
    ASSERT_GE(leg, 0);
    // The rest matrix takes a point 0.8 below the hip from the leg's own space to model space, the
    // space in which the results of partMoves are applied.
    const Vector3 foot = engine::Mesh::nodeMatrices(body().nodes)[static_cast<std::size_t>(leg)].multiplyPoint3x4({0, -0.8f, 0});
    // How far the clips carry the foot from its rest position. The result is a plain distance, so
    // it tells nothing about the direction of the swing.
    auto footSwing = [&](const std::vector<ClipPlay>& plays) {
        return (partMoves(body(), plays)[static_cast<std::size_t>(leg)].multiplyPoint3x4(foot) - foot).magnitude();
    };
    EXPECT_EQ(named(clipsFor(*animator, body())), (Played{{"Idle", 1}})) << "standing still idles";
    EXPECT_LT(footSwing(clipsFor(*animator, body())), 1e-5f) << "idling leaves the legs";

    // Idle stays at full weight underneath while the others come in over it: at speed 0.2 Walk
    // weighs 0.4, at 1 it weighs 1, and at 2 Run joins with Walk still at 1.
    const struct {
        float speed;
        Played plays;
    } speeds[] = {{0.2f, {{"Idle", 1}, {"Walk", 0.4f}}}, {1, {{"Idle", 1}, {"Walk", 1}}}, {2, {{"Idle", 1}, {"Walk", 1}, {"Run", 1}}}};
    for (const auto& s : speeds) {
        animator->setFloat("Speed", s.speed);
        world.tick(0.02f);
        const Played got = named(clipsFor(*animator, body()));
        // The loop below indexes both lists by the length of the first, so a difference in length
        // has to end the test here.
        ASSERT_EQ(got.size(), s.plays.size()) << "speed " << s.speed;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, s.plays[i].first) << "speed " << s.speed;
            EXPECT_NEAR(got[i].second, s.plays[i].second, 1e-4f) << "speed " << s.speed;
        }
    }
    // The braces below fill a ClipPlay in the order clip, time, weight. A point at distance r
    // turned by an angle moves along the chord, 2 * r * sin(angle / 2), so 30 degrees at 0.8 gives
    // 2 * 0.8 * sin(15) = 0.414.
    const engine::MeshClip* walk = body().clip("Walk");
    // At the clip's start the leg is swung 30 degrees: the foot, 0.8 below the hip, moves about 0.41.
    EXPECT_NEAR(footSwing({{walk, 0, 1}}), 2 * 0.8f * std::sin(15 * engine::mathf::Deg2Rad), 1e-3f);
    EXPECT_LT(footSwing({{walk, 0.25f, 1}}), 1e-4f) << "the legs pass each other a quarter in";
    EXPECT_LT(footSwing({{walk, 0, 0.5f}}), footSwing({{walk, 0, 1}})) << "half the weight, less swing";
    EXPECT_GT(footSwing({{walk, 0, 1}, {body().clip("Run"), 0, 1}}), footSwing({{walk, 0, 1}}))
        << "running over walking takes the legs further";
}

TEST_F(PoseOfTheBody, EachKindOfStatePlaysItsOwnClip) {
    // A new row needs a parameter that the controller has, as its index is used below without a
    // check.
    const struct {
        const char* parameter;
        const char* clip;
    } states[] = {{"Crouch", "Crouch"}, {"Roll", "Roll"}, {"Dead", "Die"}};
    for (const auto& s : states) {
        SCOPED_TRACE(s.parameter);
        FreshFigure f;
        engine::World& fresh = f.world;
        engine::Animator* a = f.animator;
        // Whether a parameter is a trigger or a bool is read from the controller, so a row stays
        // right if the asset changes from one to the other.
        if (a->controller->parameters[static_cast<std::size_t>(a->controller->parameterIndex(s.parameter))].type ==
            engine::AnimatorParameterType::Trigger)
            a->setTrigger(s.parameter);
        else
            a->setBool(s.parameter, true);
        for (int i = 0; i < 3; ++i) fresh.tick(0.02f);
        const std::vector<ClipPlay> plays = clipsFor(*a, body());
        ASSERT_FALSE(plays.empty()) << a->getCurrentStateInfo(0).name.str();
        // The base layer's clip comes first in the list, so the front one belongs to the state
        // under test whatever an upper layer adds after it.
        EXPECT_EQ(plays.front().clip->name, s.clip) << a->getCurrentStateInfo(0).name.str();
    }
}

TEST_F(PoseOfTheBody, AnUpperLayerPlaysItsClipByTheLayersWeight) {
    const int layer = animator->getLayerIndex("PartialActions");
    ASSERT_GE(layer, 0);
    animator->setTrigger("ThrowG");
    world.tick(0.02f);
    // Without this check the zero-weight case below would also pass if the throw had never
    // started.
    ASSERT_TRUE(animator->getCurrentStateInfo(layer).isName("Throw"));
    animator->setLayerWeight(layer, 0);
    EXPECT_EQ(named(clipsFor(*animator, body())), (Played{{"Idle", 1}})) << "a layer weighing nothing shows nothing";
    // The weight is halved without another tick, so clipsFor has to read it at the time of the
    // call; the layer's weight becomes the clip's weight unchanged.
    animator->setLayerWeight(layer, 0.5f);
    EXPECT_EQ(named(clipsFor(*animator, body())), (Played{{"Idle", 1}, {"Throw", 0.5f}}));
}

TEST_F(PoseOfTheBody, TheHeadTurnsToTheLookTargetByTheLooksWeight) {
    const int head = node("Head");
    ASSERT_GE(head, 0);
    const engine::Matrix4x4 rest = engine::Mesh::nodeMatrices(body().nodes)[static_cast<std::size_t>(head)];
    // The head turns about its own origin, so both directions below are measured from this point,
    // with the nose 0.3 in front of it.
    const Vector3 pivot = rest.multiplyPoint3x4(Vector3::zero());
    const Vector3 nose = rest.multiplyPoint3x4({0, 0, 0.3f});
    // The third argument of partMoves is the look target with its weight. The target lies 5 to the
    // side at the height of the head, so the full turn is level and measures 90 degrees about the
    // up axis.
    auto turned = [&](float weight) {
        const Vector3 moved = partMoves(body(), {}, {pivot + Vector3{5, 0, 0}, weight})[static_cast<std::size_t>(head)].multiplyPoint3x4(nose);
        return Vector3::signedAngle(nose - pivot, moved - pivot, Vector3::up());
    };
    EXPECT_NEAR(turned(0), 0, 1e-3f);
    EXPECT_NEAR(std::abs(turned(1)), 90, 0.5f) << "a target to the side turns the head a quarter";
    // Half the weight gives half the angle, 45 of the 90 degrees. Taking the absolute value leaves
    // open which sign the turn has.
    EXPECT_NEAR(std::abs(turned(0.5f)), 45, 0.5f);
    EXPECT_LT((partMoves(body(), {}, {pivot + Vector3{5, 0, 0}, 1})[static_cast<std::size_t>(node("Chest"))].multiplyPoint3x4(pivot) - pivot).magnitude(), 1e-5f)
        << "the body under the head stays";
}

// Where a node's origin is in the model when the moves place the nodes.
Vector3 nodeAt(const engine::Mesh& mesh, const std::vector<engine::Matrix4x4>& moves, int node) {
    const auto i = static_cast<std::size_t>(node);
    // The rest matrix is applied first and takes the node's origin to model space; the move then
    // acts on that point. With the factors swapped, the move would act in the node's own space and
    // give another place.
    return (moves[i] * engine::Mesh::nodeMatrices(mesh.nodes)[i]).multiplyPoint3x4(Vector3::zero());
}

TEST_F(PoseOfTheBody, AHandGoalBendsTheArmOfThatNameToReachIt) {
    const int shoulder = node("LeftUpperArm"), elbow = node("LeftLowerArm"), hand = node("LeftHand");
    ASSERT_GE(shoulder, 0);
    ASSERT_GE(elbow, 0);
    ASSERT_GE(hand, 0);
    // With no clips, look target or goals the nodes stand at rest, which gives the lengths and
    // places that the later poses are compared with.
    const std::vector<engine::Matrix4x4> still = partMoves(body(), {});
    const Vector3 top = nodeAt(body(), still, shoulder);
    const float upper = (nodeAt(body(), still, elbow) - top).magnitude();
    // The hand is furthest from the shoulder when the arm is straight, and that distance is the
    // upper arm's length plus the forearm's.
    const float reachable = upper + (nodeAt(body(), still, hand) - nodeAt(body(), still, elbow)).magnitude();
    const Vector3 rightHand = nodeAt(body(), still, node("RightHand"));

    const Vector3 ahead = top + Vector3{0.1f, -0.2f, 0.4f};  // within reach, in front of the chest
    // The fourth argument holds the hand goals, left first and right second. The empty right one
    // has to leave its arm alone, as the check on RightHand shows.
    const std::vector<engine::Matrix4x4> reached = partMoves(body(), {}, {}, {{ahead, 1}, {}});
    EXPECT_LT((nodeAt(body(), reached, hand) - ahead).magnitude(), 1e-3f) << "the hand is at the goal";
    // Reaching a near goal has to come from bending the elbow. A solver that scaled the arm would
    // also put the hand on the goal, and this line would catch it.
    EXPECT_NEAR((nodeAt(body(), reached, elbow) - top).magnitude(), upper, 1e-4f) << "the upper arm keeps its length";
    EXPECT_LT((nodeAt(body(), reached, shoulder) - top).magnitude(), 1e-5f) << "the shoulder stays";
    EXPECT_LT((nodeAt(body(), reached, node("RightHand")) - rightHand).magnitude(), 1e-5f) << "the other arm stays";

    // At 3 units the goal is beyond the straight arm, so the hand can't get there; the direction
    // and the full length are checked instead.
    const Vector3 far = top + Vector3{0, 0, 3};
    const Vector3 pointing = nodeAt(body(), partMoves(body(), {}, {}, {{far, 1}, {}}), hand);
    EXPECT_NEAR(Vector3::angle(pointing - top, far - top), 0, 1.0f) << "out of reach, the arm points at the goal";
    EXPECT_NEAR((pointing - top).magnitude(), reachable, 2e-3f) << "at its full length";

    const Vector3 half = nodeAt(body(), partMoves(body(), {}, {}, {{ahead, 0.5f}, {}}), hand);
    // Half weight is only held to lie between the two: the hand must be more than 0.05 from the
    // goal and more than 0.05 from its rest place, with no exact point required.
    EXPECT_GT((half - ahead).magnitude(), 0.05f) << "half the weight, half way";
    EXPECT_GT((half - nodeAt(body(), still, hand)).magnitude(), 0.05f);
}

TEST_F(PoseOfTheBody, EachWeaponLayerPlaysAClipOfItsOwn) {
    // Each row names a layer and what to set on the animator: a trigger, a bool, or neither for
    // the resting state. The clip is the one the layer has to add over the base layer's.
    const struct {
        const char* layer;
        const char* trigger;  // null: the layer's resting state
        const char* bool_;
        const char* clip;
    } cases[] = {
        {"PistolLyr", nullptr, nullptr, "Pistol_Idle"},   {"PistolLyr", nullptr, "Aiming", "Pistol_Aim"},
        {"PistolActions", "Shoot", nullptr, "Pistol_Shoot"}, {"RifleActions", "Shoot", nullptr, "Rifle_Shoot"},
        {"PistolActions", nullptr, "Reloading", "Pistol_Reload"}, {"RifleActions", nullptr, "Reloading", "Rifle_Reload"},
        {"MinigunActions", "Shoot", nullptr, "Minigun_Shoot"},
        {"RocketActions", "Shoot", nullptr, "Rocket_Shoot"}, {"RocketActions", nullptr, "Reloading", "Rocket_Reload"},
        {"LaserActions", "Shoot", nullptr, "Laser_Shoot"},   {"LaserActions", nullptr, "Reloading", "Laser_Reload"},
        {"PartialActions", "ThrowG", nullptr, "Throw"},
    };
    // These pointers outlive the figure of each turn because they point into the fixture's mesh,
    // not into the world of `f`. They show that no two rows share a clip.
    std::vector<const engine::MeshClip*> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        FreshFigure f;
        engine::World& fresh = f.world;
        engine::Animator* a = f.animator;
        const int layer = a->getLayerIndex(c.layer);
        ASSERT_GE(layer, 0);
        // Layer 0 is the base layer and is left alone. The others are turned off first, so that a
        // layer with weight of its own in the asset can't add a third clip to the list.
        for (int other = 1; other < a->layerCount(); ++other) a->setLayerWeight(other, 0);
        a->setLayerWeight(layer, 1);
        if (c.trigger) a->setTrigger(c.trigger);
        if (c.bool_) a->setBool(c.bool_, true);
        fresh.tick(0.02f);
        const std::vector<ClipPlay> plays = clipsFor(*a, body());
        // One clip from the base layer and one from the layer under test. The test has to end here
        // on any other count, as the second entry is read next.
        ASSERT_EQ(plays.size(), 2u) << a->getCurrentStateInfo(layer).name.str();
        EXPECT_EQ(plays[1].clip->name, c.clip);
        // The animator lives in the world of `f` and the mesh in the fixture's, yet the pointers
        // can be compared because the clips come from the mesh passed in.
        EXPECT_EQ(plays[1].clip, body().clip(c.clip));
        for (const engine::MeshClip* other : seen) EXPECT_NE(other, plays[1].clip);
        seen.push_back(plays[1].clip);
    }
    // With two action layers on, the later layer's clip plays over the earlier one's.
    FreshFigure f;
    // Both layers answer to the same Shoot trigger. Pistol_Shoot ends up last although
    // PistolActions is named first here, so the order of these calls doesn't decide which clip is
    // on top.
    for (const char* layer : {"PistolActions", "RifleActions"}) f.animator->setLayerWeight(f.animator->getLayerIndex(layer), 1);
    f.animator->setTrigger("Shoot");
    f.world.tick(0.02f);
    const std::vector<ClipPlay> both = clipsFor(*f.animator, body());
    ASSERT_FALSE(both.empty());
    EXPECT_EQ(both.back().clip, body().clip("Pistol_Shoot"));

    // The melee strikes are states of the base layer, not of a weapon layer. Clip and state must
    // have the same length, or the strike would be cut short or run out before its state ends.
    for (const char* strike : {"Melee_0", "Melee_1"}) {
        const engine::MeshClip* clip = body().clip(strike);
        ASSERT_NE(clip, nullptr) << strike;
        EXPECT_NEAR(clip->length, animator->controller->layers[0].states[static_cast<std::size_t>(
                                      animator->controller->layers[0].stateIndex(strike))].length, 1e-4f)
            << strike << " lasts as long as its state";
    }
    EXPECT_NE(body().clip("Melee_0"), body().clip("Melee_1")) << "two strikes, two clips";
}

// The clips named `suffix` ("_Shoot", "_Reload": those of the weapon types; the melee strikes are the
// base layer's) among `plays`.
std::vector<std::string> endingIn(const Played& plays, const std::string& suffix) {
    std::vector<std::string> out;
    for (const auto& [clip, weight] : plays) {
        // The length is compared first because the unsigned subtraction would wrap round for a
        // name shorter than the suffix. For "Pistol_Shoot" and "_Shoot" it gives 12 - 6 = 6, where
        // the suffix starts. A name that is only the suffix is left out too.
        if (clip.size() > suffix.size() && clip.compare(clip.size() - suffix.size(), suffix.size(), suffix) == 0) {
            out.push_back(clip);
        }
    }
    return out;
}

TEST_F(PoseOfTheBody, WhatAShotPlaysFollowsTheWeaponTypeHeldNotTheOneBefore) {
    const struct {
        WT type;
        const char* shoot;
        const char* reload;  // null: the type never plays one
    } types[] = {
        {WT::Pistol, "Pistol_Shoot", "Pistol_Reload"},         {WT::Rifle, "Rifle_Shoot", "Rifle_Reload"},
        {WT::Minigun, "Minigun_Shoot", nullptr},               {WT::RocketLauncher, "Rocket_Shoot", "Rocket_Reload"},
        {WT::Laser, "Laser_Shoot", "Laser_Reload"},
    };
    // All 25 ordered pairs are tried, among them a type following itself, because what is left on
    // from the type before depends on which one it was.
    for (const auto& before : types) {
        for (const auto& held : types) {
            SCOPED_TRACE(std::string(held.shoot) + " after " + before.shoot);
            FreshFigure f;
            // Both calls are made before the world ticks, so the second has to undo by itself what
            // the first set on the animator.
            poseForWeapon(f.animator, before.type);
            poseForWeapon(f.animator, held.type);
            f.animator->setTrigger("Shoot");
            f.world.tick(0.02f);
            // Comparing the whole list also rules out a second shoot clip from the earlier type,
            // even one lying beneath the right one.
            EXPECT_EQ(endingIn(named(clipsFor(*f.animator, body())), "_Shoot"), std::vector<std::string>{held.shoot});
            f.animator->setBool("Reloading", true);
            f.world.tick(0.02f);
            const Played reloading = named(clipsFor(*f.animator, body()));
            if (held.reload) {
                // The reload starts one frame after the shot, and its clip has to be the last in
                // the list at full weight whatever is still playing below.
                EXPECT_EQ(reloading.back(), (std::pair<std::string, float>{held.reload, 1}));
            } else {
                // Reloading is set on the animator for this type as well, so the absence of a clip
                // has to come from the layers that are on and not from the parameter.
                EXPECT_TRUE(endingIn(reloading, "_Reload").empty()) << "no reload clip";
            }
        }
    }
}

// The shipped player character on a floor in tower-defence play, which starts it holding the stored
// weapon of the list.
struct ListPlayer {
    explicit ListPlayer(int weapon) {
        engine::Content& content = engine::installContent(world);
        world.service<engine::InputSystem>().loadMap(content.root() / "input.json");
        engine::GameObject& floor = world.createObject("Floor");
        // The box is 1 high, so with its centre at -0.5 its top lies at y = 0, the height at which
        // the character is placed.
        floor.transform().setPosition({0, -0.5f, 0});
        floor.addComponent<engine::BoxCollider>()->setSize({80, 1, 80});
        // The stored weapon and the game mode have to be in place before the character is
        // instantiated, because it takes up its first weapon from them when it starts.
        engine::platformServices(world).store().setInt("LocalData_WeaponID", weapon);
        content.asset<PrPlayerSettings>("settings/players").TypeSelected = PrPlayerSettings::GameMode::TowerDefense;
        engine::GameObject& root = world.instantiate(content.loadTemplate("characters/player"), Vector3::zero(),
                                                     engine::Quaternion::identity());
        inventory = root.getComponentInChildren<PrTopDownCharInventory>();
        world.tick(0.02f);
    }
    // The statics outlive this world, so they are reset here or the player of the next case would
    // start with what this one left.
    ~ListPlayer() { PrPlayerInfo::resetStatics(); }
    void run(float seconds) {
        // Adding 0.5 before the cut to int rounds to the nearest frame: 1.1 / 0.02 is 55 and stays
        // 55 even if the float quotient falls just below it.
        for (int i = 0; i < static_cast<int>(seconds / 0.02f + 0.5f); ++i) world.tick(0.02f);
    }
    // The clips the model plays now, base layer first.
    Played playing() {
        // The mesh is the one the character's own renderer shows, unlike in the tests above.
        // Without a skinned model the list is empty, which a caller must check before it reads the
        // last clip.
        const FigurePose figure = poseFigure(*inventory->charAnimator, 0);
        return figure.model ? named(clipsFor(*inventory->charAnimator, *figure.model->mesh)) : Played{};
    }
    engine::World world;
    PrTopDownCharInventory* inventory = nullptr;
};

TEST_F(PoseOfTheBody, EveryListWeaponsShotPlaysItsTypesShootClipHoweverItWasDrawn) {
    const struct {
        int index;
        const char* shoot;   // the last clip playing after a shot
        const char* reload;  // the last clip playing during a reload; null: the weapon has none
    } weapons[] = {
        {0, "Pistol_Shoot", "Pistol_Reload"}, {1, "Rifle_Shoot", "Rifle_Reload"},  {2, "Rifle_Shoot", "Rifle_Reload"},
        {3, "Rocket_Shoot", "Rocket_Reload"}, {4, "Melee_", nullptr},               {5, "Laser_Shoot", "Laser_Reload"},
        {6, "Rifle_Shoot", "Rifle_Reload"},   {7, "Rifle_Shoot", "Rifle_Reload"},  {8, "Pistol_Shoot", "Pistol_Reload"},
    };
    // The ways a weapon can come into the hand. The last one starts with weapon 0, so the pose of
    // a pistol is set up before the weapon of the row replaces it.
    const struct {
        const char* how;
        int start;  // the weapon stored to start with; -1: the one of the row
        bool holsterFirst, pickUp;
    } draws[] = {
        {"drawn at the start", -1, false, false},
        {"holstered and drawn again", -1, true, false},
        {"picked up after a pistol was holstered and drawn", 0, true, true},
    };
    for (const auto& w : weapons) {
        for (const auto& d : draws) {
            // A new player for each pairing of weapon and draw, 27 in all, so that ammunition,
            // layer weights and timers start afresh.
            ListPlayer p(d.start < 0 ? w.index : d.start);
            PrTopDownCharInventory& inventory = *p.inventory;
            if (d.holsterFirst) {
                inventory.EquipWeapon(false);
                inventory.EquipWeapon(true);
            }
            if (d.pickUp) inventory.PickupWeapon(w.index);
            p.run(1.1f);  // past the slowest fire rate
            PrWeapon* held = inventory.currentWeapon();
            ASSERT_NE(held, nullptr);
            SCOPED_TRACE(held->WeaponName + " " + d.how);
            const int bullets = held->ActualBullets;
            // A press is the down event followed by the held one; the release comes only after the
            // shot has been looked at.
            inventory.OnBtnClickShootDown();
            inventory.OnBtnClickShoot();
            p.world.tick(0.02f);
            // If the weapon hadn't fired, the clip checks below would blame the animation for it.
            // Melee is let through because it isn't judged by its bullets.
            ASSERT_TRUE(held->Type == WT::Melee || held->ActualBullets < bullets) << "the shot was fired";
            const Played shot = p.playing();
            ASSERT_FALSE(shot.empty());
            std::string expected = w.shoot;
            // The animator holds the number of the strike chosen, so the name is put together
            // after the blow: with MeleeType 1 it is "Melee_1".
            if (held->Type == WT::Melee) expected += std::to_string(inventory.charAnimator->getInteger("MeleeType"));
            EXPECT_EQ(shot.back(), (std::pair<std::string, float>{expected, 1}));
            // Strike names end in a number and not in "_Shoot", so for melee the count is 0.
            EXPECT_EQ(endingIn(shot, "_Shoot").size(), held->Type == WT::Melee ? 0u : 1u) << "one weapon type's shot alone";

            inventory.OnBtnClickShootUp();
            inventory.WeaponReload();
            p.world.tick(0.02f);
            // WeaponReload is called for each weapon, and the one without a reload clip must not
            // enter the reloading state at all.
            EXPECT_EQ(held->Reloading, w.reload != nullptr);
            if (w.reload) {
                EXPECT_EQ(p.playing().back(), (std::pair<std::string, float>{w.reload, 1}));
            }
        }
    }
}

TEST_F(PoseOfTheBody, AHitPlaysTheHitClipOnTopAsTheFlashFades) {
    const engine::MeshClip* hit = body().clip("Hit");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(named(clipsFor(*animator, body(), 0)), (Played{{"Idle", 1}})) << "no flash, no hit";
    // The flash fades from 1 to 0 and drives both values: it is the clip's weight, and the part
    // already played is 1 - flash. At 0.25 the hit weighs 0.25 and stands three quarters through
    // its length.
    const struct {
        float flash, weight, through;
    } flashes[] = {{1, 1, 0}, {0.25f, 0.25f, 0.75f}};
    for (const auto& f : flashes) {
        const std::vector<ClipPlay> plays = clipsFor(*animator, body(), f.flash);
        ASSERT_EQ(plays.size(), 2u) << f.flash;
        EXPECT_EQ(plays.back().clip, hit) << f.flash;
        EXPECT_NEAR(plays.back().weight, f.weight, 1e-5f) << f.flash;
        EXPECT_NEAR(plays.back().time, f.through * hit->length, 1e-5f) << f.flash;
    }
}

// A figure drawn from the character model, its right hand mapped to the socket a weapon hangs from.
class HeldWeapon : public PoseOfTheBody {
protected:
    void SetUp() override {
        // The base SetUp has to run first, as the lines below use its world and take the
        // controller from its animator.
        PoseOfTheBody::SetUp();
        engine::GameObject& root = world.createObject("Soldier");
        // The figure stands away from the origin, so a check that mixed up model space and world
        // space would fail instead of passing by chance.
        root.transform().setPosition({3, 0, 1});
        figure = root.addComponent<engine::Animator>();
        figure->controller = animator->controller;
        engine::GameObject& model = world.createObject("Body");
        model.transform().setParent(&root.transform(), false);
        modelRenderer = model.addComponent<engine::MeshRenderer>();
        modelRenderer->mesh = &world.service<engine::Content>().asset<engine::Mesh>("meshes/character");
        engine::GameObject& arm = world.createObject("RightArm");
        arm.transform().setParent(&root.transform(), false);
        arm.transform().setLocalPosition({0.42f, 1.35f, 0});
        engine::GameObject& socket = world.createObject("WeaponR");
        socket.transform().setParent(&arm.transform(), false);
        socket.transform().setLocalPosition({-0.07f, -0.25f, 0.45f});
        engine::GameObject& gun = world.createObject("Gun");
        gun.transform().setParent(&socket.transform(), false);
        gunRenderer = gun.addComponent<engine::MeshRenderer>();
        // The bone is mapped by its path below the figure. The gun hangs under this socket, which
        // makes the socket the object that the hand carries something with.
        figure->bones = {{engine::HumanBone::RightHand, "RightArm/WeaponR"}};
        world.tick(0.02f);
    }
    // nodeAt answers in model space, and the pose's `place` takes that point to the world, where
    // it can be compared with transforms.
    Vector3 handInWorld(const FigurePose& pose, const char* name) {
        return pose.place.multiplyPoint3x4(nodeAt(body(), pose.moves, node(name)));
    }
    engine::Animator* figure = nullptr;
    engine::MeshRenderer* modelRenderer = nullptr;
    engine::MeshRenderer* gunRenderer = nullptr;
};

TEST_F(HeldWeapon, TheModelsHandHoldsWhatItsHandObjectCarries) {
    const FigurePose held = poseFigure(*figure, 0);
    ASSERT_EQ(held.model, modelRenderer);
    ASSERT_NE(held.held[1], nullptr);
    // `held` has the left hand at index 0 and the right at 1. `carried` takes a position in the
    // game to where it is drawn, so the socket goes through it before the comparison.
    EXPECT_LT((handInWorld(held, "RightHand") - held.carried.multiplyPoint3x4(held.held[1]->position())).magnitude(), 1e-3f)
        << "the right hand is at the socket, as drawn";
    // The gun has no offset of its own from the socket, so its drawn origin must fall on the hand.
    const engine::Matrix4x4 gun = partPlace(held, *figure, *gunRenderer);
    EXPECT_LT((gun.multiplyPoint3x4(Vector3::zero()) - handInWorld(held, "RightHand")).magnitude(), 1e-3f)
        << "the gun is drawn in that hand";

    const Vector3 grip = held.held[1]->position() + Vector3{-0.25f, 0.1f, -0.1f};  // within the left arm's reach
    figure->setIKPosition(engine::IKGoal::LeftHand, grip);
    figure->setIKPositionWeight(engine::IKGoal::LeftHand, 1);
    const FigurePose both = poseFigure(*figure, 0);
    // The grip is given in the game's space and so passes through `carried` as well; comparing the
    // hand with the bare grip would leave out how the figure is posed.
    EXPECT_LT((handInWorld(both, "LeftHand") - both.carried.multiplyPoint3x4(grip)).magnitude(), 1e-3f)
        << "the game's goal for the other hand, on the gun, is reached too";

    const Vector3 socket = held.held[1]->position();
    // Hiding the gun is enough to empty the hand: the bone is still mapped and the socket still
    // there, but nothing active hangs from it. The left hand's goal is dropped too.
    gunRenderer->gameObject().setActive(false);
    figure->setIKPositionWeight(engine::IKGoal::LeftHand, 0);
    const FigurePose empty = poseFigure(*figure, 0);
    EXPECT_EQ(empty.held[1], nullptr);
    EXPECT_GT((handInWorld(empty, "RightHand") - socket).magnitude(), 0.2f) << "with nothing to hold, the arm hangs";
}

TEST_F(PoseOfTheBody, AModelWithoutASkinUnderTheAnimatorPlaysItsOwnClips) {
    engine::GameObject& root = world.createObject("Marcher");
    auto* walker = root.addComponent<engine::Animator>();
    walker->controller = &world.service<engine::Content>().asset<engine::AnimatorController>("animators/enemy");
    engine::GameObject& hull = world.createObject("Body");
    hull.transform().setParent(&root.transform(), false);
    auto* renderer = hull.addComponent<engine::MeshRenderer>();
    engine::Mesh& marcher = world.service<engine::Content>().asset<engine::Mesh>("meshes/marcher");
    renderer->mesh = &marcher;
    walker->setFloat("Speed", 1);
    world.tick(0.02f);
    const FigurePose pose = poseFigure(*walker, 0);
    EXPECT_EQ(pose.model, nullptr) << "no skinned model";
    // With no skinned model in the pose, this overload works out the moves from the animator and
    // the one renderer, and still gives one matrix for each node of the mesh.
    const std::vector<engine::Matrix4x4> moves = partMoves(pose, *walker, *renderer, partPlace(pose, *walker, *renderer));
    ASSERT_EQ(moves.size(), marcher.nodes.size());
    int leg = -1;
    for (std::size_t i = 0; i < marcher.nodes.size(); ++i) {
        if (marcher.nodes[i].name == "LegL") leg = static_cast<int>(i);
    }
    ASSERT_GE(leg, 0);
    const Vector3 foot = moves[static_cast<std::size_t>(leg)].multiplyPoint3x4({0, 0, 0.3f});
    // Only that the point moves is checked, not how far, so the walk clip can be changed without
    // touching this test.
    EXPECT_GT((foot - Vector3{0, 0, 0.3f}).magnitude(), 1e-3f) << "the walk swings the leg";
}

TEST_F(HeldWeapon, OnceARagdollTakesOverTheModelFollowsItsBones) {
    engine::Transform& root = figure->transform();
    engine::GameObject& ragdoll = world.createObject("Ragdoll");
    ragdoll.transform().setParent(&root, false);
    // The bones are siblings under Ragdoll, so turning the chest moves no other bone. What follows
    // the chest in the drawn model does so through the pose alone.
    auto bone = [&](const char* name, Vector3 at) {
        engine::GameObject& b = world.createObject(name);
        b.transform().setParent(&ragdoll.transform(), false);
        b.transform().setLocalPosition(at);
        return &b.transform();
    };
    engine::Transform* hips = bone("Hips", {0, 0.85f, 0});
    engine::Transform* chest = bone("Chest", {0, 1.2f, 0});
    // Only the hips and the chest are mapped. The head and the legs have no bone of their own here
    // and must go along with the one that carries them.
    figure->bones.push_back({engine::HumanBone::Hips, "Ragdoll/Hips"});
    figure->bones.push_back({engine::HumanBone::Chest, "Ragdoll/Chest"});
    world.tick(0.02f);
    const FigurePose standing = ragdollFigure(*figure);
    ASSERT_EQ(standing.model, modelRenderer);
    // The places before the fall, taken while the bones stand as they were created; the later
    // checks measure against them.
    const Vector3 head = handInWorld(standing, "Head"), foot = handInWorld(standing, "LeftUpperLeg");

    figure->setEnabled(false);
    // The chest falls back a quarter turn about its own middle; the hips stay.
    chest->setRotation(engine::Quaternion::angleAxis(-90, Vector3::right()));
    // ragdollFigure is called again without a tick, so it has to read the bones as they stand now.
    // The same holds after the hips are lowered.
    const FigurePose fallen = ragdollFigure(*figure);
    const Vector3 pivot = chest->position();
    // A quarter turn of the chest must show as 90 degrees between the head's old and new
    // directions from the chest's middle.
    EXPECT_NEAR(Vector3::angle(handInWorld(fallen, "Head") - pivot, head - pivot), 90, 0.5f) << "the head rides on the chest";
    EXPECT_LT(handInWorld(fallen, "Head").y, head.y - 0.2f);
    EXPECT_LT((handInWorld(fallen, "LeftUpperLeg") - foot).magnitude(), 1e-4f) << "the legs stay with the hips";
    hips->setPosition(hips->position() + Vector3{0, -0.5f, 0});
    EXPECT_NEAR(handInWorld(ragdollFigure(*figure), "LeftUpperLeg").y, foot.y - 0.5f, 1e-4f) << "and drop with them";
}

}  // namespace
}  // namespace desktop
