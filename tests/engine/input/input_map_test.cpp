/*
 * Checks that a faulty map is refused with a message that leads to the fault, that a failed load
 * leaves the old map in force, and that the project's own map covers four players. parseInputMap
 * throws on bad text, whereas loadMap returns false and writes to the world's log. The project
 * tests read the real content folder, so their result depends on its input.json.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/input/input_map.h"
#include "engine/input/input_system.h"

namespace engine {
namespace {

// OUTPOST_CONTENT names the folder; without it the path is relative to the working directory.
std::filesystem::path contentRoot() {
    const char* env = std::getenv("OUTPOST_CONTENT");
    return env ? std::filesystem::path(env) : std::filesystem::path("content");
}

TEST(InputMapFile, BadMapsFailNamingTheFileAndThePlace) {
    struct Case {
        const char* text;
        const char* mentions;
    };
    // Messages run file, JSON path, reason, with list positions from 0: /axes/0/positive/1 is the
    // second key of the first axis. 1e400 overflows a double and fails as JSON, while 1e39 is a
    // valid double and fails only at the range check. 1e0 equals 1 but is not written as an
    // integer, so it is no pad number. One name may not serve both an axis and a button.
    const Case cases[] = {
        {R"({"axes": [)", "map.json: invalid JSON: "},
        {R"([])", "map.json: /: expected an object"},
        {R"({"keys": []})", "map.json: /keys: unknown member"},
        {R"({"axes": [ {"positive": ["A"]} ]})", "map.json: /axes/0/name: an input needs a non-empty \"name\""},
        {R"({"axes": [ {"name": "H", "positive": ["A", "Hyper"]} ]})", "map.json: /axes/0/positive/1: unknown key \"Hyper\""},
        {R"({"axes": [ {"name": "H", "padAxis": "LeftZ"} ]})", "map.json: /axes/0/padAxis: unknown pad axis \"LeftZ\""},
        {R"({"axes": [ {"name": "H", "deadZone": 1.5} ]})", "map.json: /axes/0/deadZone: expected a number from"},
        {R"({"axes": [ {"name": "H", "keys": ["A"]} ]})", "map.json: /axes/0/keys: unknown axis member"},
        {R"({"buttons": [ {"name": "F", "padButtons": ["Z"]} ]})", "map.json: /buttons/0/padButtons/0: unknown pad button \"Z\""},
        {R"({"buttons": [ {"name": "F", "pad": 5} ]})", "map.json: /buttons/0/pad: expected a pad number 0 to 4"},
        {R"({"buttons": [ {"name": "F"} ], "axes": [ {"name": "F"} ]})", "map.json: /buttons/0/name: duplicate input \"F\""},
        {R"({"axes": [ {"name": "H", "scale": 1e400} ]})", "map.json: invalid JSON: number overflow"},
        {R"({"axes": [ {"name": "H", "gravity": 1e39} ]})", "map.json: /axes/0/gravity: expected a number from"},
        {R"({"buttons": [ {"name": "F", "pad": 1e0} ]})", "map.json: /buttons/0/pad: expected a pad number 0 to 4"},
        {R"({"buttons": [ {"name": "F", "pad": 99999999999} ]})", "map.json: /buttons/0/pad: expected a pad number 0 to 4"},
        {R"({"buttons": )" "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "map.json: invalid JSON: nested deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parseInputMap("map.json", c.text);
            ADD_FAILURE() << "accepted";
        } catch (const InputMapError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
        }
    }
}

TEST(InputMapFile, AMissingFileIsReportedAndKeepsTheOldMap) {
    World world;
    InputSystem& input = world.service<InputSystem>();
    input.setMap(parseInputMap("a.json", R"({"buttons": [ {"name": "Fire"} ]})"));
    EXPECT_FALSE(input.loadMap("/nonexistent/input.json"));
    EXPECT_TRUE(world.log().contains("/nonexistent/input.json: cannot be read"));
    EXPECT_TRUE(input.hasInput("Fire"));
}

class ProjectInputMap : public ::testing::Test {
protected:
    // The log is read only when the assertion fails, and a failed load has written its reason
    // there.
    void SetUp() override { ASSERT_TRUE(input.loadMap(contentRoot() / "input.json")) << world.log().entries().back().text; }
    World world;
    // Refers into world, so world must be declared above it: members are initialised in
    // declaration order.
    InputSystem& input = world.service<InputSystem>();
};

TEST_F(ProjectInputMap, HasEveryPlayerInputForPlayersOneToFour) {
    const char* names[] = {"Horizontal", "Vertical", "LookX", "LookY", "FireTrigger", "Reload", "EquipWeapon",
                           "Sprint", "Aim", "ChangeWTrigger", "Roll", "Use", "Crouch", "ChangeWeapon", "Throw",
                           "Fire", "Mouse ScrollWheel"};
    // Player one has the bare names, the others a digit at the end: "Horizontal" and "3" make
    // "Horizontal3".
    for (const std::string suffix : {"", "2", "3", "4"}) {
        for (const char* n : names) EXPECT_TRUE(input.hasInput(n + suffix)) << n + suffix;
    }
    for (const char* n : {"Player1Start", "Player2Start", "Player3Start", "Player4Start", "Mouse X", "Mouse Y"})
        EXPECT_TRUE(input.hasInput(n)) << n;
}

TEST_F(ProjectInputMap, PlayerOneUsesKeyboardAndPadOneAndOtherPlayersTheirOwnPad) {
    // Keyboard, pad 2 and pad 3 all act in the same frame, so input leaking to another player
    // would show. Pad 3 only presses Start, hence Horizontal3 stays 0.
    input.setKey(Key::D, true);
    input.setKey(Key::Return, true);
    input.setPadAxis(2, PadAxis::LeftX, -1);
    input.setPadButton(3, PadButton::Start, true);
    world.tick(0.02f);
    EXPECT_EQ(input.getAxisRaw("Horizontal"), 1);
    EXPECT_EQ(input.getAxisRaw("Horizontal2"), -1);
    EXPECT_EQ(input.getAxisRaw("Horizontal3"), 0);
    EXPECT_TRUE(input.getButtonDown("Player1Start"));
    EXPECT_FALSE(input.getButtonDown("Player2Start"));
    EXPECT_TRUE(input.getButtonDown("Player3Start"));
    // An unknown name would read as 0 or false and warn, so this shows that the zero results above
    // are real.
    EXPECT_EQ(world.log().count(LogLevel::Warning), 0);
}

}  // namespace
}  // namespace engine
