/*
 * Drives the timed script language, its runner and the command-line options through engine worlds
 * built in memory. Script text goes through parseScript, which returns commands in time order or
 * throws a ScriptError naming the line. A ScriptRunner then holds them beside the World and a
 * ScriptDevices of callbacks standing in for pointer, clicks and store. The clock moves only when
 * a test ticks the world; runDue then carries out what has come due and gathers failures as texts.
 * endRun closes the run, so it comes after the last runDue.
 */
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "engine/render/camera.h"
#include "engine/ui/graphics.h"

#include "desktop/src/options.h"
#include "desktop/src/script.h"

namespace desktop {
namespace {

TEST(Script, ParsesCommandsWithTextsCommentsAndOrder) {
    const auto cmds = parseScript(
        "# a flow\n"
        "at 6 expect-log 安卓传来信息 广告 : 1   # trailing comment\n"
        "at 1.0 expect-scene Start\n"
        "\n"
        "at 6 expect-log-count 2 SendYundoMessageToPlatform in yundo:307\n"
        "at 5 pointer down 200 500\n"
        "at 7 expect-log colour#2\n");
    ASSERT_EQ(cmds.size(), 5u);
    EXPECT_EQ(cmds[0].verb, "expect-scene");
    EXPECT_EQ(cmds[0].line, 3);
    EXPECT_EQ(cmds[1].verb, "pointer");
    // The trailing comment goes together with the blanks before it, while the blanks inside the
    // text stay.
    EXPECT_EQ(cmds[2].text, "安卓传来信息 广告 : 1");
    // The count is split off into args, and all that follows it, blanks included, is the text to
    // look for.
    EXPECT_EQ(cmds[3].text, "SendYundoMessageToPlatform in yundo:307");
    EXPECT_EQ(cmds[3].args[0], "2");
    // A # inside a word belongs to the text; the one that began a comment above stood after
    // blanks.
    EXPECT_EQ(cmds[4].text, "colour#2");
}

TEST(Script, MalformedLinesNameTheirLine) {
    const char* bad[] = {
        "expect-scene Start",        // no "at"
        "at soon quit",              // no time
        "at 1 jump",                 // unknown verb
        "at 1 click",                // missing object
        "at 1 axis Horizontal fast", // not a number
        "at 1 pointer hover 1 2",    // unknown phase
        "at 1 expect-store IsAgree yes",
        "at 1 expect-log-count many x",
        "at 1 quit now",
        "at 1 set LocalData_Gold lots",
        "at 1 expect-text",
        "at 1 expect-gone",
        "at 1 tap-object",
        "at 1 set-field My MyDataMgr enemyBirthDelay",
        // Numbers are read strictly: in range, finite, and integers where a count is meant.
        "at 1e400 quit",
        "at 1 axis Horizontal 1e39",
        "at 1 axis Horizontal nan",
        "at 1 pointer down 1e39 0",
        "at 1 pointer down 0 -inf",
        "at 1 expect-log-count 99999999999 x",
        "at 1 expect-log-count 1e3 x",
        "at 1 expect-store IsAgree 99999999999",
        "at 1 expect-store IsAgree 1e3",
        "at 1 expect-store IsAgree 1.0",
    };
    for (const char* line : bad) {
        try {
            parseScript(std::string("at 0 quit\n") + line);
            ADD_FAILURE() << line;
        } catch (const ScriptError& e) {
            // rfind from position 0 can match only at the very start, which makes this a test for
            // the prefix.
            EXPECT_EQ(std::string(e.what()).rfind("line 2:", 0), 0u) << e.what();
        }
    }
}

TEST(Script, RunsDueCommandsAndReportsEachFailedExpectation) {
    engine::World world;
    world.log().info("HUAWEI Login => ok");
    // Logged twice for expect-log-count 2. The script gives only part of the message, so matching
    // is by substring; the same entries later make expect-no-log fail.
    world.log().info("HUAWEI Login => ok");
    engine::GameObject& canvas = world.createObject("CanvasUI");
    engine::GameObject& page = world.createObject("pag_hwlogin");
    page.transform().setParent(&canvas.transform());
    // An inactive object must still be found, both by its bare name and by its path from the
    // parent, or the two expect-inactive lines could not hold.
    page.setActive(false);
    int clicks = 0;
    ScriptDevices devices;
    // Counts the call, then returns whether it got the right object; the result tells the runner
    // if the click succeeded.
    devices.click = [&](engine::GameObject& g, std::string&) { return ++clicks, g.name() == "CanvasUI"; };
    ScriptRunner runner(world,
                        parseScript("at 0 expect-inactive pag_hwlogin\n"
                                    "at 0 expect-inactive CanvasUI/pag_hwlogin\n"
                                    "at 0 expect-log-count 2 HUAWEI Login\n"
                                    "at 0.05 click CanvasUI\n"
                                    "at 0.05 expect-active pag_hwlogin\n"     // fails
                                    "at 0.05 expect-no-log HUAWEI Login\n"    // fails
                                    "at 0.05 expect-store IsAgree 1\n"        // fails: no store here
                                    "at 1 quit\n"
                                    "at 2 expect-scene Nowhere\n"),
                        devices);
    // The clock still stands at 0, so only the first three commands are due and the click has to
    // wait.
    runner.runDue();
    EXPECT_EQ(runner.failures(), 0);
    EXPECT_EQ(clicks, 0);
    // Three ticks of 0.02 reach 0.06, past 0.05. The click and the three expectations then run in
    // a single runDue, and a failed one does not stop those after it.
    for (int i = 0; i < 3; ++i) world.tick(0.02f);
    runner.runDue();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(runner.failures(), 3);
    EXPECT_FALSE(runner.quitRequested());
    // Sixty more ticks bring the clock to about 1.26: quit at 1 is due, the command at 2 is not.
    world.run(60, 0.02f);
    runner.runDue();
    EXPECT_TRUE(runner.quitRequested());
    EXPECT_EQ(runner.failures(), 3);  // nothing after quit runs
    EXPECT_NE(runner.failureTexts()[0].find("line 5"), std::string::npos);
    // ... and what never ran fails when the run ends.
    runner.endRun("the script quit first");
    ASSERT_EQ(runner.failures(), 4);
    // Only the beginning is compared, which leaves the remaining digits of the time open.
    EXPECT_EQ(runner.failureTexts()[3].rfind("script line 9 (expect-scene): never run: the script quit first at 1.2", 0), 0u)
        << runner.failureTexts()[3];
}

// Thirty ticks of 0.02 end the run at 0.6, before the tap at 1, the quit at 2 and the screenshot
// at 3. The tap and the screenshot count as failures, since a script must not pass by being cut
// short; a quit that was not reached asks for nothing more.
TEST(Script, EndingTheRunFailsEveryCommandNotRunButAQuit) {
    engine::World world;
    ScriptRunner runner(world, parseScript("at 0 expect-log-count 0 x\nat 1 tap Fire\nat 2 quit\nat 3 screenshot a.png\n"), {});
    runner.runDue();
    world.run(30, 0.02f);
    runner.runDue();
    runner.endRun("--frames ended the run");
    EXPECT_EQ(runner.failureTexts(), (std::vector<std::string>{
                                         "script line 2 (tap): never run: --frames ended the run at 0.6 s",
                                         "script line 4 (screenshot): never run: --frames ended the run at 0.6 s"}));
    EXPECT_TRUE(runner.done());
}

TEST(Script, TimeRunsOnTheRealClockThroughAPause) {
    engine::World world;
    // Scale 0 freezes time().time, yet the command at 0.5 must come due after 0.6 seconds of
    // ticks. Its failure is the proof that it ran, as no such scene exists.
    world.setTimeScale(0);
    ScriptRunner runner(world, parseScript("at 0.5 expect-scene Nowhere\n"), {});
    world.run(30, 0.02f);
    runner.runDue();
    EXPECT_EQ(world.time().time, 0);
    EXPECT_EQ(runner.failures(), 1);
    EXPECT_TRUE(runner.done());
}

TEST(Script, TextsObjectsGoneAndStoreValues) {
    engine::World world;
    engine::GameObject& label = world.createObject("desText0");
    // The label holds a real line break, while the script writes a backslash and an n, because a
    // command ends with its line. The two must compare equal.
    label.addComponent<engine::Text>()->text = "名称:芳芳\n属性:???";
    world.createObject("plain");
    std::map<std::string, int> store;
    bool adShows = true;
    ScriptDevices devices;
    devices.setStore = [&](const std::string& key, int value) { return store[key] = value, true; };
    // exchange hands back the old value and leaves false behind, so the first close succeeds and
    // the second finds nothing to close.
    devices.closeAdvertisement = [&] { return std::exchange(adShows, false); };
    ScriptRunner runner(world,
                        parseScript("at 0 expect-text desText0 名称:芳芳\\n属性:???\n"
                                    "at 0 expect-text desText0 名称:芳芳\n"  // fails: the whole text counts
                                    "at 0 expect-text plain x\n"             // fails: no text on it
                                    "at 0 expect-text nobody x\n"            // fails
                                    "at 0 expect-gone nobody\n"
                                    "at 0 expect-gone plain\n"               // fails
                                    "at 0 set LocalData_Gold 150\n"
                                    "at 0 click advertisement-close\n"
                                    "at 0 click advertisement-close\n"),     // fails: none shows any more
                        devices);
    runner.runDue();
    EXPECT_EQ(store, (std::map<std::string, int>{{"LocalData_Gold", 150}}));
    ASSERT_EQ(runner.failures(), 5) << ::testing::PrintToString(runner.failureTexts());
    EXPECT_EQ(runner.failureTexts()[0], "script line 2 (expect-text): desText0 shows \"名称:芳芳\n属性:???\"");
    EXPECT_EQ(runner.failureTexts()[3], "script line 6 (expect-gone): plain still exists");
    EXPECT_EQ(runner.failureTexts()[4], "script line 9 (click): no advertisement shows");
}

// A tap is two pointer events in different frames: down when the command runs, up at the next
// runDue after a tick. The object straight ahead of the camera lands on the screen's centre, 640
// 360.
TEST(Script, TapObjectPressesWhereTheCameraSeesTheObjectAndReleasesInTheNextFrame) {
    engine::World world;
    engine::GameObject& eye = world.createObject("Camera");
    eye.setTag("MainCamera");
    eye.addComponent<engine::Camera>();
    world.createObject("ahead").transform().setPosition({0, 0, 10});
    world.createObject("aside").transform().setPosition({3, 0, 10});
    world.createObject("behind").transform().setPosition({0, 0, -10});
    std::vector<std::string> pointer;
    ScriptDevices devices;
    devices.pointer = [&](const std::string& phase, float x, float y) {
        // The casts drop fractions, so a projected 640.3 would still compare equal to 640.
        pointer.push_back(phase + " " + std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y)));
        return true;
    };
    ScriptRunner runner(world,
                        parseScript("at 0 tap-object ahead\n"
                                    "at 0.1 tap-object aside\n"
                                    "at 0.5 tap-object behind\n"    // fails: not on the screen
                                    "at 0.5 tap-object nobody\n"),  // fails
                        devices);
    runner.runDue();
    EXPECT_EQ(pointer, (std::vector<std::string>{"down 640 360"}));
    world.tick(0.02f);
    runner.runDue();
    EXPECT_EQ(pointer, (std::vector<std::string>{"down 640 360", "up 640 360"}));
    // With the tick before, five steps of 0.02 bring the clock to about 0.1, when the second tap
    // is due.
    world.run(4, 0.02f);
    runner.runDue();
    ASSERT_EQ(pointer.size(), 3u);
    // substr(5) skips "down " and stoi stops at the blank after x, so only the horizontal position
    // is compared.
    EXPECT_GT(std::stoi(pointer[2].substr(5)), 640) << pointer[2] << ": right of the centre";
    ASSERT_EQ(runner.failures(), 0);
    world.run(20, 0.02f);
    runner.runDue();
    EXPECT_EQ(pointer.size(), 4u) << "the second tap's pointer goes up; the failed ones press nothing";
    EXPECT_EQ(runner.failureTexts(), (std::vector<std::string>{"script line 3 (tap-object): behind is off the screen",
                                                               "script line 4 (tap-object): no object nobody"}));
}

// The arguments are object, component, field and value, hence Camera twice. A value must suit the
// field's type: a switch takes true but not 1.
TEST(Script, SetFieldWritesNumbersAndSwitchesOfAComponent) {
    engine::World world;
    auto* camera = world.createObject("Camera").addComponent<engine::Camera>();
    ScriptRunner runner(world,
                        parseScript("at 0 set-field Camera Camera depth 2.5\n"
                                    "at 0 set-field Camera Camera cullingMask 6\n"
                                    "at 0 set-field Camera Camera orthographic true\n"
                                    "at 0 set-field Camera Camera depth soon\n"           // fails
                                    "at 0 set-field Camera Camera orthographic 1\n"       // fails
                                    "at 0 set-field Camera Camera backgroundColor 1\n"    // fails: not a plain value
                                    "at 0 set-field Camera Camera zoom 2\n"               // fails
                                    "at 0 set-field Camera Light range 2\n"               // fails
                                    "at 0 set-field Camera Camera fieldOfView 500\n"),    // fails: content takes 1 to 179
                        {});
    runner.runDue();
    EXPECT_EQ(camera->depth, 2.5f);
    EXPECT_EQ(camera->cullingMask, 6);
    EXPECT_TRUE(camera->orthographic);
    EXPECT_NE(camera->fieldOfView, 500.0f);
    ASSERT_EQ(runner.failures(), 6) << ::testing::PrintToString(runner.failureTexts());
    EXPECT_EQ(runner.failureTexts()[5], "script line 9 (set-field): 500 is outside the values fieldOfView takes");
    EXPECT_EQ(runner.failureTexts()[0], "script line 4 (set-field): \"soon\" is not a number");
    EXPECT_EQ(runner.failureTexts()[3], "script line 7 (set-field): Camera has no field zoom");
    EXPECT_EQ(runner.failureTexts()[4], "script line 8 (set-field): Camera has no Light");
}

TEST(Options, ParsesTheCommandLineAndRejectsNonsense) {
    const Options o = parseOptions({"--headless", "--scene", "my001", "--frames", "30", "--seed", "9"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "my001");
    EXPECT_EQ(*o.frames, 30);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_FALSE(o.sceneIndex);
    // An argument that is a number selects a scene by index; my001 above is a name and leaves
    // sceneIndex empty.
    EXPECT_EQ(parseOptions({"--scene", "2"}).sceneIndex, 2);
    const Options seeded = parseOptions({"--set", "LocalData_Gold=150", "--set", "IsAgree=1"});
    // --set may be repeated, and the pairs keep the order of the command line.
    EXPECT_EQ(seeded.storeValues, (std::vector<std::pair<std::string, int>>{{"LocalData_Gold", 150}, {"IsAgree", 1}}));
    EXPECT_FALSE(o.players);
    EXPECT_EQ(parseOptions({"--players", "4"}).players, 4);
    // Each entry is a whole command line. Some values are well formed but out of range: 2147483648
    // is one above the largest 32-bit int. Others have the wrong form, such as 1e3 for a count,
    // and --frames with --seconds is refused as a pair.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"}, {"--frames", "1.5"}, {"--fixed-dt", "0"}, {"--frames", "2", "--seconds", "1"}, {"--wat"},
        {"--scene", "99999999999"}, {"--frames", "1e3"}, {"--frames", "1e20"}, {"--frames", "99999999999"},
        {"--frames", "2147483648"}, {"--seed", "1e30"}, {"--seed", "1e3"}, {"--seed", "-1"},
        {"--seconds", "1e400"}, {"--seconds", "1e300"}, {"--fixed-dt", "nan"},
        {"--set", "LocalData_Gold"}, {"--set", "=3"}, {"--set", "Gold=1.5"}, {"--set", "Gold=9e12"},
        {"--players", "0"}, {"--players", "5"}, {"--players", "two"}};
    // Overflow has to surface as invalid_argument too; the out_of_range that std::stoi throws is
    // not derived from it and would fail here.
    for (const auto& args : bad) EXPECT_THROW(parseOptions(args), std::invalid_argument) << args[0];
}

}  // namespace
}  // namespace desktop
