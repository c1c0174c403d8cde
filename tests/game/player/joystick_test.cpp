/*
 * Drives the on-screen stick with simulated pointer events and reads back its direction and the
 * knob's position. SetUp instantiates the HUD and ticks once, so the stick has started before a
 * test looks at it. Each later pointer event is followed by a tick, because the stick takes up
 * input as the world advances.
 */
#include <cmath>

#include "player_fixture.h"

namespace player_test {
namespace {

// The HUD template alone: the stick's base is 240 units wide, so the knob travels 108.
class Joystick : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        world.instantiate(content->loadTemplate("ui/hud"));
        world.tick(kDt);
        stick = world.find("joystickArea")->getComponent<MyJoystick>();
        knob = &world.find("joystickCenter")->transform();
    }
    // Ticks between press and move so that the press is handled at `from` and becomes the drag's
    // origin. The finger stays down afterwards; a caller that drags again must lift it first.
    void drag(engine::Vector2 from, engine::Vector2 to) {
        input.pointerDown(1, from);
        world.tick(kDt);
        input.pointerMove(1, to);
        world.tick(kDt);
    }

    MyJoystick* stick = nullptr;
    engine::Transform* knob = nullptr;
};

TEST_F(Joystick, StartTakesItsImagesAndNinetyPercentOfHalfTheBaseWidth) {
    // Half of 240 is 120, and ninety percent of that is 108.
    EXPECT_FLOAT_EQ(stick->maxJoyDist, 108);
    EXPECT_EQ(stick->joystickArea.get(), stick->getComponent<engine::Image>());
    EXPECT_EQ(stick->joystickCenter.get(), knob->gameObject().getComponent<engine::Image>());
    EXPECT_EQ(stick->input, engine::Vector2::zero());
}

TEST_F(Joystick, ADragGivesAUnitDirectionAndTheKnobStopsAtTheLimit) {
    struct Case {
        engine::Vector2 offset;
        engine::Vector2 input;
        engine::Vector2 knob;
    };
    // Each component of a unit vector along a diagonal. The last case drags about 424 pixels, so
    // the knob stops at roughly (-76.4, 76.4).
    const float d = std::sqrt(0.5f);
    const Case cases[] = {
        {{1, 0}, {1, 0}, {1, 0}},                        // one pixel already moves at full speed
        {{0, -40}, {0, -1}, {0, -40}},                   // within reach the knob follows the finger
        {{216, 0}, {1, 0}, {108, 0}},                    // twice the reach: clamped
        {{-300, 300}, {-d, d}, {-108 * d, 108 * d}},     // clamped along the drag's own direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset.x << ", " << c.offset.y);
        // The origin is where the finger went down, not the base's centre.
        const engine::Vector2 down = kStick + engine::Vector2{30, -20};
        drag(down, down + c.offset);
        EXPECT_EQ(stick->joyStartPos, down);
        EXPECT_NEAR(stick->input.x, c.input.x, 1e-5f);
        EXPECT_NEAR(stick->input.y, c.input.y, 1e-5f);
        EXPECT_NEAR(knob->localPosition().x, c.knob.x, 1e-3f);
        EXPECT_NEAR(knob->localPosition().y, c.knob.y, 1e-3f);
        EXPECT_EQ(knob->localPosition().z, 0);
        // Ends this drag so that the next case begins with a fresh press and its own origin.
        input.pointerUp(1, down + c.offset);
        world.tick(kDt);
    }
}

TEST_F(Joystick, LiftingTheFingerResetsKnobAndInputInThatFrame) {
    drag(kStick, kStick + engine::Vector2{50, 70});
    // Without a live direction first, the zero checks below would pass even if lifting did
    // nothing.
    ASSERT_NE(stick->input, engine::Vector2::zero());
    input.pointerUp(1, kStick + engine::Vector2{50, 70});
    world.tick(kDt);
    EXPECT_EQ(stick->input, engine::Vector2::zero());
    EXPECT_EQ(knob->localPosition(), engine::Vector3::zero());
}

// The finger is still down here, so the zero comes from the offset itself: a zero-length drag has
// no direction to normalise and must not yield NaN or keep the old one.
TEST_F(Joystick, ADragBackToTheStartPointGivesNoDirection) {
    drag(kStick, kStick + engine::Vector2{60, 0});
    input.pointerMove(1, kStick);
    world.tick(kDt);
    EXPECT_EQ(stick->input, engine::Vector2::zero());
    EXPECT_EQ(knob->localPosition(), engine::Vector3::zero());
}

}  // namespace
}  // namespace player_test
