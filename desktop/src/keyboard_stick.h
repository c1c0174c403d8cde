#pragma once

#include <functional>

#include "engine/core/world.h"
#include "engine/input/input_system.h"

namespace desktop {

// Lets the keyboard (or a pad) play the on-screen controls: while the "Horizontal"/"Vertical" axes are
// held it presses a finger of its own on "joystickArea" and drags it that way, as a thumb would, so the
// character hears the same joystick as on the phone (a finger on a control, so never the mouse button
// or "Fire"); "Roll" and "Crouch" press the on-screen roll and crouch buttons, and holding "Fire" holds
// the on-screen shoot button with a second finger.
class KeyboardStick {
public:
    static constexpr int kFinger = 4242;
    static constexpr int kShootFinger = 4243;

    // How it presses an on-screen button; by default straight through the UI.
    using Click = std::function<bool(engine::GameObject&)>;

    // Call after each frame: the drag reaches the joystick in the next one.
    void update(engine::World& world, const Click& click = {});

private:
    void pressShootButton(engine::World& world, engine::InputSystem& input);

    bool down_ = false;
    bool shooting_ = false;
    engine::Vector2 shootAt_;
};

}  // namespace desktop
