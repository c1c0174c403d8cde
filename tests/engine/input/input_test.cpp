/*
 * Feeds key, pad, pointer and virtual calls to an InputSystem and checks what a frame then reads.
 * Calls made between ticks are only collected; a tick samples them, and the readings then stay the
 * same until the next tick. A test therefore acts first, calls frame() and reads last. The final
 * two tests cover the device hold, under which direct calls do nothing and only replayed ones
 * count.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "engine/input/input_system.h"

namespace engine {
namespace {

// Horizontal has no sensitivity or gravity, so its smoothed and raw values agree, while Smooth has
// both. Fire can come from the mouse button, a key or pad 2, which lets one button test several
// sources.
constexpr const char* kMap = R"({
  "axes": [
    { "name": "Horizontal", "positive": ["D"], "negative": ["A"], "padAxis": "LeftX", "pad": 1, "deadZone": 0.2 },
    { "name": "Smooth", "positive": ["L"], "sensitivity": 5, "gravity": 10 },
    { "name": "Mouse X", "mouse": "X", "scale": 0.1 }
  ],
  "buttons": [
    { "name": "Fire", "keys": ["Mouse0", "LeftControl"], "padButtons": ["RightShoulder"], "pad": 2 },
    { "name": "Use", "keys": ["E"] }
  ] })";

// Reads the same button in update; with two of them every reader of a frame is compared.
struct Reader : Component {
    std::string button = "Fire";
    std::vector<std::string> seen;
    void update() override {
        const InputSystem& in = world().service<InputSystem>();
        std::string s;
        if (in.getButtonDown(button)) s += "down ";
        if (in.getButton(button)) s += "held ";
        if (in.getButtonUp(button)) s += "up ";
        seen.push_back(s);
    }
};

class Input : public ::testing::Test {
protected:
    void SetUp() override { input.setMap(parseInputMap("test-input.json", kMap)); }
    void frame() { world.tick(0.1f); }
    // Down, held, up for the named button as sampled in this frame.
    std::string state(const char* name) const {
        std::string s;
        if (input.getButtonDown(name)) s += "down ";
        if (input.getButton(name)) s += "held ";
        if (input.getButtonUp(name)) s += "up ";
        return s;
    }

    World world;
    InputSystem& input = world.service<InputSystem>();
};

TEST_F(Input, EdgesHoldForTheWholeFrameForEveryReader) {
    auto& a = *world.createObject("a").addComponent<Reader>();
    auto& b = *world.createObject("b").addComponent<Reader>();
    frame();
    input.setKey(Key::LeftControl, true);
    frame();
    frame();
    input.setKey(Key::LeftControl, false);
    frame();
    frame();
    // One entry for each frame() above. Reading does not use an edge up, so both readers get the
    // same list whichever updates first.
    const std::vector<std::string> expected{"", "down held ", "held ", "up ", ""};
    EXPECT_EQ(a.seen, expected);
    EXPECT_EQ(b.seen, expected);
}

TEST_F(Input, APressAndReleaseBetweenFramesGiveDownThenUpFromEverySource) {
    struct Case {
        const char* source;
        std::function<void(InputSystem&)> press, release;
    };
    // Mouse pointer and touch reach Fire through Mouse0 in its key list; the pad must be number 2
    // because the map ties Fire to it.
    const Case cases[] = {
        {"key", [](InputSystem& in) { in.setKey(Key::LeftControl, true); },
         [](InputSystem& in) { in.setKey(Key::LeftControl, false); }},
        {"pad 2 button", [](InputSystem& in) { in.setPadButton(2, PadButton::RightShoulder, true); },
         [](InputSystem& in) { in.setPadButton(2, PadButton::RightShoulder, false); }},
        {"virtual press", [](InputSystem& in) { in.press("Fire"); }, [](InputSystem& in) { in.release("Fire"); }},
        {"mouse pointer", [](InputSystem& in) { in.pointerDown(kMousePointer, {5, 5}); },
         [](InputSystem& in) { in.pointerUp(kMousePointer, {5, 5}); }},
        {"touch", [](InputSystem& in) { in.pointerDown(3, {5, 5}); }, [](InputSystem& in) { in.pointerUp(3, {5, 5}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // Both calls come before any sample, so looking only at the current state would miss the
        // press. The release is therefore put off: the first frame shows down, the second shows
        // up.
        c.press(input);
        c.release(input);
        EXPECT_EQ(state("Fire"), "") << "nothing shows before the frame samples it";
        frame();
        EXPECT_EQ(state("Fire"), "down held ");
        frame();
        EXPECT_EQ(state("Fire"), "up ");
        frame();
        EXPECT_EQ(state("Fire"), "");
    }
}

TEST_F(Input, TapsAndRepressesBetweenFrames) {
    input.tap("Use");
    frame();
    EXPECT_EQ(state("Use"), "down held ");
    input.tap("Use");  // released by last frame's tap, pressed again: both edges in one frame
    frame();
    EXPECT_EQ(state("Use"), "down held up ");
    frame();
    // The second tap's own release is again put off by a frame, so an up edge follows although no
    // call was made.
    EXPECT_EQ(state("Use"), "up ");

    // Down, up and down again before one sample stays held with a single down edge.
    input.setKey(Key::E, true);
    input.setKey(Key::E, false);
    input.setKey(Key::E, true);
    // The last state decides whether the key is held, and the release in between leaves no up
    // edge, neither here nor in the next frame.
    frame();
    EXPECT_EQ(state("Use"), "down held ");
    frame();
    EXPECT_EQ(state("Use"), "held ");

    // F5 is not in the map; key reads go by the key itself and need no entry.
    input.tapKey(Key::F5);
    frame();
    EXPECT_TRUE(input.getKeyDown(Key::F5));
    EXPECT_FALSE(input.getKeyUp(Key::F5));
    frame();
    EXPECT_FALSE(input.getKeyDown(Key::F5));
    EXPECT_TRUE(input.getKeyUp(Key::F5));
}

TEST_F(Input, PadButtonsOfOtherPadsDoNotCount) {
    input.setPadButton(1, PadButton::RightShoulder, true);
    input.setPadButton(3, PadButton::RightShoulder, true);
    frame();
    EXPECT_EQ(state("Fire"), "");
}

TEST_F(Input, AxisValuesTakeTheStrongestSourceAndRestAtExactlyZero) {
    struct Case {
        const char* what;
        std::function<void(InputSystem&)> set;
        float raw;
    };
    // Past the dead zone of 0.2 the rest is stretched to the full range: (0.6 - 0.2) / (1 - 0.2) =
    // 0.5, with the sign kept. 0.19 lies inside and gives exactly 0. Opposite keys cancel, 1 - 1 =
    // 0. A key's 1 beats the stick's 0.5 by size, whatever the signs.
    const Case cases[] = {
        {"nothing", [](InputSystem&) {}, 0},
        {"positive key", [](InputSystem& in) { in.setKey(Key::D, true); }, 1},
        {"negative key", [](InputSystem& in) { in.setKey(Key::A, true); }, -1},
        {"both keys", [](InputSystem& in) { in.setKey(Key::A, true); in.setKey(Key::D, true); }, 0},
        {"stick inside the dead zone", [](InputSystem& in) { in.setPadAxis(1, PadAxis::LeftX, 0.19f); }, 0},
        {"stick past the dead zone, rescaled", [](InputSystem& in) { in.setPadAxis(1, PadAxis::LeftX, -0.6f); }, -0.5f},
        {"stick of another pad", [](InputSystem& in) { in.setPadAxis(2, PadAxis::LeftX, 1); }, 0},
        {"virtual value", [](InputSystem& in) { in.setAxis("Horizontal", 0.25f); }, 0.25f},
        {"key beats a weaker stick",
         [](InputSystem& in) { in.setPadAxis(1, PadAxis::LeftX, -0.6f); in.setKey(Key::D, true); }, 1},
        {"virtual press counts as a positive key", [](InputSystem& in) { in.press("Horizontal"); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A world of its own, since keys and sticks set by one case would stay set in the next.
        World w;
        InputSystem& in = w.service<InputSystem>();
        in.setMap(parseInputMap("test-input.json", kMap));
        c.set(in);
        w.tick(0.1f);
        EXPECT_FLOAT_EQ(in.getAxisRaw("Horizontal"), c.raw);
        EXPECT_FLOAT_EQ(in.getAxis("Horizontal"), c.raw);
    }
}

TEST_F(Input, KeySmoothingStepsBySensitivityAndGravityWhileRawJumps) {
    frame();  // the smoothing steps by the previous frame's length, 0.1 s from here on
    input.setKey(Key::L, true);
    std::vector<float> values, raws;
    // Sensitivity 5 times 0.1 s adds 0.5 a frame: 0.5, then 1, then held at the limit of 1.
    for (int i = 0; i < 3; ++i) {
        frame();
        values.push_back(input.getAxis("Smooth"));
        raws.push_back(input.getAxisRaw("Smooth"));
    }
    input.setKey(Key::L, false);
    // Gravity 10 times 0.1 s takes away 1, so a single frame brings the value from 1 to 0.
    frame();
    values.push_back(input.getAxis("Smooth"));
    raws.push_back(input.getAxisRaw("Smooth"));
    ASSERT_EQ(values.size(), 4u);
    EXPECT_FLOAT_EQ(values[0], 0.5f);
    EXPECT_FLOAT_EQ(values[1], 1);
    EXPECT_FLOAT_EQ(values[2], 1);
    EXPECT_FLOAT_EQ(values[3], 0);
    EXPECT_EQ(raws, (std::vector<float>{1, 1, 1, 0}));
}

TEST_F(Input, UnknownNamesReadAsNothingAndWarnOncePerName) {
    frame();
    EXPECT_EQ(input.getAxis("Jump"), 0);
    EXPECT_FALSE(input.getButton("Jump"));
    EXPECT_FALSE(input.getButtonDown("Jump"));
    EXPECT_FALSE(input.press("Jump"));
    EXPECT_EQ(input.getAxisRaw("Dash"), 0);
    // Three reads and a press of "Jump" share one warning, so a name asked for in each frame does
    // not flood the log.
    EXPECT_EQ(world.log().count("\"Jump\" is not in the input map"), 1);
    EXPECT_EQ(world.log().count("\"Dash\" is not in the input map"), 1);
    EXPECT_EQ(world.log().count(LogLevel::Warning), 2);
}

TEST_F(Input, TouchesHaveBeganMovedEndedPhasesAndTheMouseFollowsThem) {
    input.pointerDown(1, {100, 200});
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    // Finger ids are given out from 0 and are not the pointer id, which is 1 here.
    EXPECT_EQ(input.touch(0).fingerId, 0);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(input.getMouseButtonDown(0));
    EXPECT_EQ(input.mousePosition(), (Vector2{100, 200}));

    input.pointerMove(1, {130, 190});
    frame();
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Moved);
    // 130 - 100 and 190 - 200. Mouse X multiplies the 30 by its scale of 0.1, which gives 3.
    EXPECT_EQ(input.touch(0).deltaPosition, (Vector2{30, -10}));
    EXPECT_EQ(input.mousePosition(), (Vector2{130, 190}));
    EXPECT_FLOAT_EQ(input.getAxis("Mouse X"), 3);  // a drag turns a preview with touch as with the mouse

    // No event arrives before this frame, so the touch stays listed but its movement falls back to
    // zero.
    frame();
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(input.getAxisRaw("Mouse X"), 0);

    // A second finger keeps the mouse button held until the last one lifts.
    input.pointerDown(2, {600, 50});
    input.pointerUp(1, {130, 190});
    frame();
    // A lifted touch stays for one frame as Ended, so both are counted; the next frame drops it.
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.touch(1).phase, TouchPhase::Began);
    EXPECT_TRUE(input.getMouseButton(0));
    EXPECT_FALSE(input.getMouseButtonUp(0));

    input.pointerUp(2, {600, 50});
    frame();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(input.getMouseButtonUp(0));
    frame();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(Input, PointerEventsOfAFrameKeepTheirOrderAndIgnoreUnpressedTouches) {
    input.pointerMove(1, {9, 9});  // not down: no such touch
    input.pointerDown(1, {10, 10});
    input.pointerDown(1, {11, 11});  // already down
    // A mouse has a position without being pressed, so its move is kept where an unpressed touch's
    // is dropped.
    input.pointerMove(kMousePointer, {50, 60});  // hovering
    input.pointerMove(1, {20, 10});
    input.pointerUp(1, {20, 12});
    input.pointerUp(2, {0, 0});  // never down
    frame();
    const auto& events = input.pointerEvents();
    // Seven calls leave four events: down, mouse move, touch move and up. The move before the
    // down, the repeated down and the up of pointer 2 are dropped.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].phase, PointerPhase::Down);
    EXPECT_EQ(events[1].pointerId, kMousePointer);
    EXPECT_EQ(events[2].position, (Vector2{20, 10}));
    EXPECT_EQ(events[3].phase, PointerPhase::Up);
    frame();
    EXPECT_TRUE(input.pointerEvents().empty());
}

// Every device call a driver makes, heard and made again on a second world whose devices are held,
// gives that world the same input, frame by frame.
TEST_F(Input, HeardDeviceCallsReplayedOnHeldDevicesGiveTheSameInput) {
    std::vector<DeviceCall> heard;
    input.setDeviceListener([&](const DeviceCall& c) { heard.push_back(c); });
    World copy;
    InputSystem& replayed = copy.service<InputSystem>();
    replayed.setMap(parseInputMap("test-input.json", kMap));
    // Must be on before the first frame, or the direct calls on the copy would count in addition
    // to the replayed ones.
    replayed.holdDevices(true);
    const std::vector<std::function<void(InputSystem&)>> frames{
        [](InputSystem& in) { in.setKey(Key::D, true); in.pointerDown(3, {10, 20}); },
        [](InputSystem& in) { in.setPadAxis(1, PadAxis::LeftX, -0.75f); in.pointerMove(3, {14, 26}); in.scrollMouse(2); },
        [](InputSystem& in) { in.tapKey(Key::E); in.setPadButton(2, PadButton::RightShoulder, true); },
        [](InputSystem& in) { in.tap("Use"); in.setAxis("Smooth", 0.5f); in.pointerUp(3, {14, 26}); },
        [](InputSystem& in) { in.press("Fire"); in.setKey(Key::D, false); in.pointerMove(kMousePointer, {1, 2}); },
        [](InputSystem& in) { in.release("Fire"); in.setPadButton(2, PadButton::RightShoulder, false); },
    };
    auto snapshot = [](const InputSystem& in) {
        std::ostringstream s;
        for (const char* b : {"Fire", "Use"}) s << in.getButtonDown(b) << in.getButton(b) << in.getButtonUp(b) << ' ';
        for (const char* a : {"Horizontal", "Smooth", "Mouse X"}) s << in.getAxis(a) << ' ';
        s << in.touchCount() << ' ' << in.mousePosition().x << ',' << in.mousePosition().y << ' ' << in.mouseScroll();
        return s.str();
    };
    for (const auto& make : frames) {
        // Keeps only this frame's calls; older ones must not be replayed again.
        heard.clear();
        make(input);
        make(replayed);  // held: nothing reaches the copy but what is replayed
        for (const DeviceCall& c : heard) replayed.replay(c);
        // Both worlds advance by the same length, because smoothing depends on it.
        world.tick(0.1f);
        copy.tick(0.1f);
        EXPECT_EQ(snapshot(replayed), snapshot(input));
    }
    // Guards against two worlds that agree only because nothing arrived. Fire lost its virtual
    // press and its pad button in the last frame, hence the up edge; the 0.5 set two frames
    // earlier is still there.
    EXPECT_TRUE(input.getButtonUp("Fire"));
    EXPECT_EQ(input.getAxis("Smooth"), 0.5f);
}

TEST_F(Input, HeldDevicesDoNothingAndAreNotHeard) {
    int heard = 0;
    input.setDeviceListener([&](const DeviceCall&) { ++heard; });
    input.holdDevices(true);
    input.setKey(Key::LeftControl, true);
    input.pointerDown(kMousePointer, {5, 5});
    // Use and Smooth are in the map, so false here comes from the hold.
    EXPECT_FALSE(input.press("Use"));
    EXPECT_FALSE(input.setAxis("Smooth", 1));
    frame();
    EXPECT_EQ(state("Fire"), "");
    EXPECT_EQ(state("Use"), "");
    EXPECT_EQ(input.getAxis("Smooth"), 0);
    EXPECT_EQ(heard, 0);
    // Replay passes the hold and tells whether the call took effect: an unknown name and a key
    // number equal to kKeyCount are refused.
    EXPECT_TRUE(input.replay({DeviceCall::Kind::Press, 0, 0, true, {}, "Use"}));
    EXPECT_FALSE(input.replay({DeviceCall::Kind::Press, 0, 0, true, {}, "Nothing"}));
    EXPECT_FALSE(input.replay({DeviceCall::Kind::Key, kKeyCount, 0, true, {}, {}}));
    frame();
    EXPECT_EQ(state("Use"), "down held ");
    // Two of the three replays were heard though only one succeeded, so being refused does not by
    // itself keep a call from the listener.
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(world.log().count("Input \"Nothing\" is not in the input map"), 1);
}

}  // namespace
}  // namespace engine
