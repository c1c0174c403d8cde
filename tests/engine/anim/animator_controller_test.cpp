/*
 * Checks how JSON text becomes an AnimatorController, and how faulty text is refused. One test
 * reads a full controller and looks at the resolved result: names turned into indices, events
 * sorted, shared transitions split up. The other feeds a table of faulty texts to the reader and
 * expects a ContentError that starts with the file name and mentions the place or the reason. No
 * animator is created and the world is not ticked.
 */
#include <gtest/gtest.h>

#include "anim_test_support.h"

namespace engine {
namespace {

using anim_test::AnimWorld;

class AnimatorControllerReaderTest : public ::testing::Test, protected AnimWorld {};

// A controller with one parameter of each type and one state "A", with `layer` spliced into its layer.
std::string withLayer(const std::string& layer) {
    // `layer` is one or more JSON members without a leading comma, which is added here. The
    // parameters are named after their types, so a case can pair a condition mode with the wrong
    // type in one short line: "B" with Greater, or "T" with IfNot.
    return R"({"parameters": [{"name": "F", "type": "float"}, {"name": "I", "type": "int"},
                              {"name": "B", "type": "bool"}, {"name": "T", "type": "trigger"}],
               "layers": [{"name": "Base", "states": [{"name": "A"}])" +
           (layer.empty() ? "" : ", " + layer) + "}]}";
}

TEST_F(AnimatorControllerReaderTest, ReadsStatesTransitionsAndEvents) {
    // The text is arranged so that defaults or file order cannot pass by luck: the default state
    // is the second one, the later event is written first, and one transition names two source
    // states.
    const AnimatorController& c = controllerFrom(R"({
      "parameters": [{"name": "Speed", "type": "float", "default": 0.5}, {"name": "Go", "type": "trigger"}],
      "layers": [{"name": "Base", "ikPass": true, "weight": 0.25, "defaultState": "B",
        "states": [{"name": "A", "length": 2, "loop": true, "speed": 1.5, "speedParameter": "Speed",
                    "rootMotion": {"parameter": "Speed", "velocity": [0, 0, 3]},
                    "events": [{"time": 1.5, "function": "Late"}, {"time": 0.5, "function": "Early", "int": 4}]},
                   {"name": "B"}],
        "transitions": [{"from": ["A", "B"], "to": "A", "exitTime": 0.75,
                         "conditions": [{"parameter": "Go", "mode": "If"}]}]}]})");
    // A fatal check, since the next line indexes the list.
    ASSERT_EQ(c.layers.size(), 1u);
    const AnimatorLayer& l = c.layers[0];
    EXPECT_TRUE(l.ikPass);
    EXPECT_FLOAT_EQ(l.weight, 0.25f);
    // The default state is kept as an index into states: "B" is the second entry, so 1.
    EXPECT_EQ(l.defaultState, 1);
    const AnimatorState& a = l.states[0];
    EXPECT_FLOAT_EQ(a.length, 2);
    EXPECT_TRUE(a.loop);
    EXPECT_FLOAT_EQ(a.speed, 1.5f);
    // Parameter names are resolved to indices too; "Speed" is declared first, so 0, both here and
    // in the root motion below.
    EXPECT_EQ(a.speedParameter, 0);
    EXPECT_EQ(a.rootMotion.parameter, 0);
    EXPECT_FLOAT_EQ(a.rootMotion.velocity.z, 3);
    ASSERT_EQ(a.events.size(), 2u);
    EXPECT_EQ(a.events[0].function, Name("Early"));  // sorted by time
    // The 4 was written on "Early", the second event in the text, so this shows the argument moved
    // along with its event in the sort.
    EXPECT_EQ(a.events[0].argument.asInt(), 4);
    // "Late" gives no argument member, which must read as none and not as a zero.
    EXPECT_TRUE(a.events[1].argument.isNone());
    ASSERT_EQ(l.states[1].transitions.size(), 1u);  // "from" with two states gives each its own
    // The same JSON transition lands once in each source state; the copy in "A" is the one looked
    // at closely below.
    ASSERT_EQ(a.transitions.size(), 1u);
    EXPECT_TRUE(a.transitions[0].hasExitTime);
    EXPECT_FLOAT_EQ(a.transitions[0].exitTime, 0.75f);
    EXPECT_FLOAT_EQ(c.parameters[0].defaultFloat, 0.5f);
}

// Several parameter cases also have an empty "layers" list, which is an error in itself (the third
// case). They pass only if the parameter fault is the one reported, so they also pin that
// parameters are checked ahead of the layers.
TEST_F(AnimatorControllerReaderTest, BadFilesFailWithTheFileAndPlace) {
    struct Case {
        // `mentions` is any piece of the message, mostly a JSON path, the reason, or both. A path
        // such as /anyState/0/from counts list entries from 0.
        std::string text;
        const char* mentions;
    };
    // The number cases probe different limits. 1e400 overflows even a double and fails in the JSON
    // parser, while 1e39 fits a double but exceeds the float maximum of about 3.4e38, so it fails
    // with the member's path. 99999999999 is beyond a 32-bit int. 1e3 is a whole number, yet its
    // floating-point notation makes it no integer. The event at time 2 belongs to a state without
    // a "length", so it also relies on the default length being shorter than 2. The last text
    // nests 200 lists to pass the limit of 128 levels.
    const Case cases[] = {
        {R"({"layers": [)", "syntax error"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A"}]}], "colour": 1})", "/colour: unknown member"},
        {R"({"layers": []})", "/layers: expected a list of at least one layer"},
        {R"({"parameters": [{"name": "F", "type": "double"}], "layers": []})", "/parameters/0/type"},
        {R"({"parameters": [{"name": "F", "type": "float"}, {"name": "F", "type": "bool"}], "layers": []})",
         "/parameters/1/name: parameter \"F\" is declared twice"},
        {R"({"parameters": [{"name": "T", "type": "trigger", "default": true}], "layers": []})", "a trigger has no default"},
        {R"({"parameters": [{"name": "I", "type": "int", "default": 0.5}], "layers": []})", "expected an integer"},
        {R"({"layers": [{"name": "Base", "states": []}]})", "/layers/0/states: expected a list"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A", "length": 0}]}]})", "/layers/0/states/0/length: must be positive"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A"}, {"name": "A"}]}]})", "/layers/0/states/1/name"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A", "loops": true}]}]})", "/layers/0/states/0/loops: unknown member"},
        {withLayer(R"("defaultState": "Z")"), "/layers/0/defaultState: no state \"Z\""},
        {withLayer(R"("transitions": [{"from": "A", "to": "Nowhere", "exitTime": 1}])"), "/transitions/0/to: no state \"Nowhere\""},
        {withLayer(R"("transitions": [{"from": ["A", "Q"], "to": "A", "exitTime": 1}])"), "/transitions/0/from/1"},
        {withLayer(R"("transitions": [{"from": "A", "to": "A"}])"), "needs conditions or an exit time"},
        {withLayer(R"("transitions": [{"to": "A", "exitTime": 1}])"), "/transitions/0/from: missing"},
        {withLayer(R"("anyState": [{"from": "A", "to": "A", "exitTime": 1}])"), "/anyState/0/from: unknown member"},
        {withLayer(R"("anyState": [{"to": "A", "conditions": [{"parameter": "Q", "mode": "If"}]}])"),
         "/anyState/0/conditions/0/parameter: no parameter \"Q\""},
        {withLayer(R"("anyState": [{"to": "A", "conditions": [{"parameter": "B", "mode": "Greater", "threshold": 1}]}])"),
         "mode Greater does not apply"},
        {withLayer(R"("anyState": [{"to": "A", "conditions": [{"parameter": "F", "mode": "Equals", "threshold": 1}]}])"),
         "mode Equals does not apply"},
        {withLayer(R"("anyState": [{"to": "A", "conditions": [{"parameter": "T", "mode": "IfNot"}]}])"), "mode IfNot does not apply"},
        {withLayer(R"("anyState": [{"to": "A", "conditions": [{"parameter": "I", "mode": "Less"}]}])"), "/threshold: missing"},
        {withLayer(R"("anyState": [{"to": "A", "conditions": [{"parameter": "I", "mode": "Less", "threshold": 0.5}]}])"),
         "/threshold: expected an integer"},
        {withLayer(R"("anyState": [{"to": "A", "conditions": [{"parameter": "B", "mode": "If", "threshold": 1}]}])"),
         "takes no threshold"},
        {withLayer(R"("anyState": [{"to": "A", "conditions": [{"parameter": "B", "mode": "Maybe"}]}])"), "/mode: expected If"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A", "events": [{"time": 2, "function": "F"}]}]}]})",
         "/events/0/time: outside the state's length"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A", "events": [{"time": 0, "function": ""}]}]}]})",
         "/events/0/function: expected a non-empty string"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A", "events": [{"time": 0, "function": "F", "int": 1, "string": "x"}]}]}]})",
         "/events/0/string: an event takes one argument"},
        {R"({"parameters": [{"name": "T", "type": "trigger"}], "layers": [{"name": "Base", "states": [{"name": "A",
            "events": [{"time": 0, "function": "F", "conditions": [{"parameter": "T", "mode": "If"}]}]}]}]})",
         "a trigger cannot be tested here"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A", "events": [{"time": 0, "function": "F",
            "object": {"type": "Animator", "path": "x"}}]}]}]})",
         "/events/0/object/type: Animator is not an asset type"},
        {R"({"parameters": [{"name": "B", "type": "bool"}], "layers": [{"name": "Base", "states": [{"name": "A",
            "rootMotion": {"parameter": "B", "velocity": [0, 0, 1]}}]}]})",
         "/rootMotion/parameter: not a float parameter"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A", "rootMotion": {"velocity": [0, 1]}}]}]})",
         "/rootMotion/velocity: expected [x, y, z]"},
        {R"({"layers": [{"name": "Base", "weight": 2, "states": [{"name": "A"}]}]})", "/layers/0/weight: must be within 0 and 1"},
        {R"({"layers": [{"name": "Base", "weight": 1e400, "states": [{"name": "A"}]}]})", "invalid JSON: number overflow"},
        {R"({"parameters": [{"name": "F", "type": "float", "default": 1e39}], "layers": []})",
         "/parameters/0/default: number is too large for a float"},
        {R"({"parameters": [{"name": "I", "type": "int", "default": 99999999999}], "layers": []})",
         "/parameters/0/default: integer out of range"},
        {R"({"parameters": [{"name": "I", "type": "int", "default": 1e3}], "layers": []})", "/parameters/0/default: expected an integer"},
        {withLayer(R"("anyState": [{"to": "A", "conditions": [{"parameter": "I", "mode": "Less", "threshold": -99999999999}]}])"),
         "/threshold: integer out of range"},
        {R"({"layers": [{"name": "Base", "states": [{"name": "A", "length": 1e39}]}]})", "/length: number is too large for a float"},
        {std::string(R"({"layers": )") + std::string(200, '[') + std::string(200, ']') + "}", "nested deeper than 128 levels"},
    };
    for (const Case& c : cases) {
        try {
            // Calls the reader directly, not controllerFrom, to choose the file name that the
            // message must carry; the result is dropped.
            readAnimatorController(content, "bad.json", c.text);
            // Reached only if the text was accepted. The failure is not fatal, so the remaining
            // cases still run and one run shows every case that loads by mistake.
            ADD_FAILURE() << "loaded: " << c.text;
        } catch (const ContentError& e) {
            const std::string what = e.what();
            // With a start position of 0, rfind can match only at the beginning, so 0 means the
            // message starts with the file name and a colon.
            EXPECT_EQ(what.rfind("bad.json: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
        }
    }
}

}  // namespace
}  // namespace engine
