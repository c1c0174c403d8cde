/*
 * Loads the shipped player and enemy controllers and checks them as content that game code depends
 * on. The first test compares them with a table of names; the others create a character, set its
 * parameters and run frames at 60 per second. Results come from the current state of a layer, the
 * ordered event calls held by recorder(a), and the position moved by root motion. Most event lists
 * are compared as a whole, so reordering, doubling or dropping an event in the JSON shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "anim_test_support.h"

namespace engine {
namespace {

using anim_test::AnimWorld;
using anim_test::EventRecorder;
using Calls = std::vector<std::string>;
using Type = AnimatorParameterType;

constexpr float kDt = 1.0f / 60;

// Binary mode passes the text on byte for byte. A file that cannot be opened raises no error here
// and gives an empty string.
std::string readShipped(const std::string& name) {
    std::ifstream in(defaultContentRoot() / "animators" / (name + ".json"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One row per controller. Base states are looked up in layer 0 and events in the states of all
// layers; an empty list checks nothing, as with the enemy's layers.
struct Required {
    const char* controller;
    std::vector<std::pair<const char*, Type>> parameters;
    std::vector<const char*> layers;
    std::vector<const char*> baseStates;
    std::vector<const char*> events;
};

const Required kRequired[] = {
    {"player",
     {{"Y", Type::Float}, {"X", Type::Float}, {"Speed", Type::Float}, {"Crouch", Type::Bool},
      {"OnGround", Type::Bool}, {"Aiming", Type::Bool}, {"Armed", Type::Bool}, {"RunStop", Type::Bool},
      {"Reloading", Type::Bool}, {"Dead", Type::Bool}, {"MeleeType", Type::Int}, {"Roll", Type::Trigger},
      {"GameOver", Type::Trigger}, {"Shoot", Type::Trigger}, {"AttackMelee", Type::Trigger},
      {"ThrowG", Type::Trigger}, {"Pickup", Type::Trigger}, {"Use", Type::Trigger}, {"StopUse", Type::Trigger}},
     {"PistolLyr", "PistolActions", "RifleActions", "MinigunActions", "RocketActions", "LaserActions", "PartialActions"},
     {"Grounded", "Grounded_Unarmed", "Aiming", "Grounded_Armed_Crouch", "Grounded_Unarmed_Crouch"},
     {"EndRoll", "CantRotate", "CanJump", "MeleeEvent", "EndMelee", "ThrowG", "EndThrow", "EndPickup", "FootStep",
      "RollSound"}},
    {"enemy",
     {{"Speed", Type::Float}, {"Temperature", Type::Float}, {"Aiming", Type::Bool}, {"Dead", Type::Bool},
      {"MeleeType", Type::Int}, {"Alert", Type::Trigger}, {"CancelAlert", Type::Trigger},
      {"MeleeAttack", Type::Trigger}, {"Shoot", Type::Trigger}},
     {},
     {},
     {"MeleeEvent", "SetCanAttack", "CanAttack", "EndMelee", "FootStep"}},
};

class ShippedControllersTest : public ::testing::Test, protected AnimWorld {
protected:
    AnimatorController& player = controllerFrom(readShipped("player"));
    AnimatorController& enemy = controllerFrom(readShipped("enemy"));

    static bool hasEvent(const AnimatorController& c, const char* function) {
        for (const AnimatorLayer& l : c.layers) {
            for (const AnimatorState& s : l.states) {
                for (const AnimationEvent& e : s.events) {
                    if (e.function == Name(function)) return true;
                }
            }
        }
        return false;
    }

    // Runs frames until the base layer leaves `state` (at most `seconds`).
    void runWhileIn(Animator& a, const char* state, float seconds = 5) {
        // The state is tested before each tick, so on return the base layer has only just left it.
        // The limit, about 300 frames for the default 5 s, ends the loop for a state that is not
        // left, and the caller's next check then fails.
        for (int i = 0; i < static_cast<int>(seconds / kDt) && a.getCurrentStateInfo(0).isName(state); ++i) world.tick(kDt);
    }
};

TEST_F(ShippedControllersTest, ProvideTheNamesTheGameUses) {
    for (const Required& r : kRequired) {
        // Any name other than player selects the enemy, so a third row in the table needs its own
        // branch here.
        const AnimatorController& c = std::string(r.controller) == "player" ? player : enemy;
        for (const auto& [name, type] : r.parameters) {
            const int i = c.parameterIndex(name);
            // This has to be an ASSERT: a missing parameter has a negative index, which the next
            // line would use as a subscript.
            ASSERT_GE(i, 0) << r.controller << " parameter " << name;
            EXPECT_EQ(c.parameters[i].type, type) << r.controller << " parameter " << name;
        }
        for (const char* layer : r.layers) EXPECT_GE(c.layerIndex(layer), 0) << r.controller << " layer " << layer;
        for (const char* state : r.baseStates) {
            EXPECT_GE(c.layers[0].stateIndex(state), 0) << r.controller << " state " << state;
        }
        for (const char* event : r.events) EXPECT_TRUE(hasEvent(c, event)) << r.controller << " event " << event;
        EXPECT_TRUE(std::any_of(c.layers.begin(), c.layers.end(), [](const AnimatorLayer& l) { return l.ikPass; }))
            << r.controller << " has an IK pass";
    }
    // Tests below rely on this default, since they expect grounded states without setting OnGround
    // first.
    EXPECT_TRUE(player.parameters[player.parameterIndex("OnGround")].defaultBool) << "a new character stands";
}

TEST_F(ShippedControllersTest, PlayerReachesEachJumpableStateAndEveryRollEndsWithEndRoll) {
    struct Case {
        bool armed, crouch, aiming;
        const char* state;
    };
    const Case cases[] = {
        {true, false, false, "Grounded"},
        {false, false, false, "Grounded_Unarmed"},
        {true, false, true, "Aiming"},
        {true, true, false, "Grounded_Armed_Crouch"},
        {false, true, false, "Grounded_Unarmed_Crouch"},
    };
    for (const Case& c : cases) {
        Animator& a = character(player);
        a.applyRootMotion = true;
        a.setBool("Armed", c.armed);
        a.setBool("Crouch", c.crouch);
        a.setBool("Aiming", c.aiming);
        // These bools pick the starting state. They are still set when the roll ends, which is why
        // it leads back to the same state.
        world.run(2, kDt);
        ASSERT_TRUE(a.getCurrentStateInfo(0).isName(c.state)) << c.state;
        a.setTrigger("Roll");
        world.tick(kDt);
        ASSERT_TRUE(a.getCurrentStateInfo(0).isName("Roll")) << "from " << c.state;
        runWhileIn(a, "Roll");
        EXPECT_TRUE(a.getCurrentStateInfo(0).isName(c.state)) << "back to " << c.state;
        // The whole list must match, so a stray FootStep during the roll would fail too. EndRoll
        // must have fired by the time the base layer has left Roll.
        EXPECT_EQ(recorder(a).calls, (Calls{"RollSound", "CanJump(0)", "CantRotate", "CanJump(1)", "EndRoll"})) << c.state;
        EXPECT_EQ(recorder(a).lastObject, nullptr);  // no audio clip type in this program
        EXPECT_NEAR(a.transform().position().z, 3.6f, 0.15f) << "the roll carries the character forward";
    }
}

TEST_F(ShippedControllersTest, PlayerLocomotionTracksItsBoolsAndLeavesTheGround) {
    Animator& a = character(player);
    struct Step {
        const char* bool_;
        bool value;
        const char* state;
    };
    // The steps act on one character and build on each other. Armed goes false while Crouch is
    // still true, hence Grounded_Unarmed_Crouch; landing finds both false, hence Grounded_Unarmed.
    // Another order would need other expected states.
    const Step steps[] = {{"Armed", true, "Grounded"},         {"Crouch", true, "Grounded_Armed_Crouch"},
                          {"Armed", false, "Grounded_Unarmed_Crouch"}, {"Crouch", false, "Grounded_Unarmed"},
                          {"OnGround", false, "Airborne"},     {"OnGround", true, "Grounded_Unarmed"},
                          {"Dead", true, "Death"}};
    for (const Step& s : steps) {
        a.setBool(s.bool_, s.value);
        world.run(2, kDt);
        EXPECT_TRUE(a.getCurrentStateInfo(0).isName(s.state)) << s.bool_ << " = " << s.value << " -> " << s.state;
    }
}

TEST_F(ShippedControllersTest, PlayerActionsFireTheirEventsOnceInOrder) {
    struct Case {
        const char* what;
        void (*start)(Animator&);
        Calls expected;
    };
    const Case cases[] = {
        {"melee 0", [](Animator& a) { a.setTrigger("AttackMelee"); }, {"MeleeEvent", "EndMelee"}},
        {"melee 1",
         [](Animator& a) {
             // The type is set before the frame that uses the trigger, so it is in place when the
             // transition is chosen. The row above leaves it at its default.
             a.setInteger("MeleeType", 1);
             a.setTrigger("AttackMelee");
         },
         {"MeleeEvent", "EndMelee"}},
        {"pickup", [](Animator& a) { a.setTrigger("Pickup"); }, {"EndPickup"}},
        {"throw",
         [](Animator& a) {
             a.setBool("Armed", true);
             a.setTrigger("ThrowG");
         },
         {"ThrowG", "EndThrow"}},
    };
    for (const Case& c : cases) {
        Animator& a = character(player);
        c.start(a);
        // 120 frames are 2 s, time for the action to finish and the base layer to settle. An event
        // fired twice would lengthen the list.
        world.run(120, kDt);
        EXPECT_EQ(recorder(a).calls, c.expected) << c.what;
        // The state to return to depends on Armed, which only the throw row sets.
        EXPECT_TRUE(a.getCurrentStateInfo(0).isName(a.getBool("Armed") ? "Grounded" : "Grounded_Unarmed")) << c.what;
    }
}

TEST_F(ShippedControllersTest, PlayerUsesADeviceUntilStopUse) {
    Animator& a = character(player);
    a.setTrigger("Use");
    // After 3 s the character is still in Use, so the change on the next tick is due to StopUse
    // and not to the end of a clip.
    world.run(180, kDt);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Use"));
    a.setTrigger("StopUse");
    world.tick(kDt);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Grounded_Unarmed"));
    a.setTrigger("GameOver");
    world.tick(kDt);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("GameOver"));
}

TEST_F(ShippedControllersTest, FootstepsFollowSpeedAndRootMotionMovesForward) {
    for (const char* which : {"player", "enemy"}) {
        Animator& a = character(std::string(which) == "player" ? player : enemy);
        a.applyRootMotion = true;
        // Standing comes first because the recorder keeps its calls: a FootStep from this phase
        // could not be told from those of the moving phase.
        world.run(120, kDt);
        EXPECT_EQ(recorder(a).count("FootStep"), 0) << which << " standing still";
        a.setFloat("Speed", 1);
        world.run(120, kDt);
        EXPECT_GE(recorder(a).count("FootStep"), 4) << which << " moving";
        EXPECT_GT(a.transform().position().z, 3) << which;
        EXPECT_NEAR(a.transform().position().x, 0, 1e-4) << which;
    }
}

TEST_F(ShippedControllersTest, EnemyMeleeClosesAndReopensTheAttackGate) {
    for (int type : {0, 1}) {
        Animator& a = character(enemy);
        // Aiming is entered first and stays true, so the attack starts from that state and can
        // return to it.
        a.setBool("Aiming", true);
        world.tick(kDt);
        a.setInteger("MeleeType", type);
        a.setTrigger("MeleeAttack");
        world.run(120, kDt);
        // Both melee types must give the same sequence: attacks are shut off before MeleeEvent and
        // allowed again after it, with EndMelee last.
        EXPECT_EQ(recorder(a).calls, (Calls{"SetCanAttack(false)", "MeleeEvent", "CanAttack", "EndMelee"})) << type;
        EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Aiming"));
    }
}

TEST_F(ShippedControllersTest, EnemyAlertShootAndDeath) {
    Animator& a = character(enemy);
    a.setTrigger("Alert");
    world.tick(kDt);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Alert"));
    // Clears any Alert still pending, so that CancelAlert alone decides the next tick.
    a.resetTrigger("Alert");
    a.setTrigger("CancelAlert");
    world.tick(kDt);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Locomotion"));
    a.setTrigger("Shoot");
    world.tick(kDt);
    EXPECT_TRUE(a.getCurrentStateInfo(1).isName("Shoot"));
    // Half a second is enough for Shoot on layer 1 to finish and fall back to Empty.
    world.run(30, kDt);
    EXPECT_TRUE(a.getCurrentStateInfo(1).isName("Empty"));
    a.setBool("Dead", true);
    world.tick(kDt);
    EXPECT_TRUE(a.getCurrentStateInfo(0).isName("Death"));
}

}  // namespace
}  // namespace engine
