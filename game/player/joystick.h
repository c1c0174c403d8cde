#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/vector2.h"
#include "engine/ui/events.h"
#include "engine/ui/graphics.h"

// The on-screen movement stick, on the base image "joystickArea"; the knob is the image
// "joystickCenter". Its origin is where the finger went down, and it publishes a direction only:
// the character always moves at full speed.
struct MyJoystick : engine::Component {
    engine::Vector2 input{0, 0};
    engine::Ref<engine::Image> joystickArea;
    engine::Ref<engine::Image> joystickCenter;
    float maxJoyDist = -1;
    engine::Vector2 joyStartPos{0, 0};

    void start() override;
    void JoyDown(engine::PointerEventData* data);
    void JoyMove(engine::PointerEventData* data);
    void JoyUp(engine::PointerEventData* data);

    static void reflect(engine::TypeBuilder<MyJoystick>& t);
};
