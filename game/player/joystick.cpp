/*
 * Turns pointer events into a movement direction and moves the knob image to match. JoyDown fixes
 * the origin that JoyMove measures from, and start must run before a drag because it finds the
 * knob and sets its reach.
 */
#include "game/player/joystick.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/layout.h"

void MyJoystick::start() {
    joystickArea = getComponent<engine::Image>();
    // The knob under this base first, so that several sticks on screen each move their own.
    engine::Transform* knob = transform().find("joystickCenter");
    engine::GameObject* knobObject = knob ? &knob->gameObject() : find("joystickCenter");
    joystickCenter = knobObject ? knobObject->getComponent<engine::Image>() : nullptr;
    // The knob may travel 90% of half the base's width: a base 200 wide gives 90.
    maxJoyDist = getComponent<engine::RectTransform>()->rect().width * 0.5f * 0.9f;
}

void MyJoystick::JoyDown(engine::PointerEventData* data) { joyStartPos = data->position; }

void MyJoystick::JoyMove(engine::PointerEventData* data) {
    engine::Vector2 offset = data->position - joyStartPos;
    // Only the knob's travel is limited; the direction stays that of the finger.
    if (offset.magnitude() > maxJoyDist) offset = offset.normalized() * maxJoyDist;
    joystickCenter->transform().setLocalPosition({offset.x, offset.y, 0});
    input = offset.normalized();
}

void MyJoystick::JoyUp(engine::PointerEventData* /*data*/) {
    // Without this the last direction would persist after the finger lifts.
    input = engine::Vector2::zero();
    joystickCenter->transform().setLocalPosition({0, 0, 0});
}

void MyJoystick::reflect(engine::TypeBuilder<MyJoystick>& t) {
    t.field("input", &MyJoystick::input);
    t.field("joystickArea", &MyJoystick::joystickArea);
    t.field("joystickCenter", &MyJoystick::joystickCenter);
    t.field("maxJoyDist", &MyJoystick::maxJoyDist);
    t.field("joyStartPos", &MyJoystick::joyStartPos);
    t.operation("JoyDown", &MyJoystick::JoyDown);
    t.operation("JoyMove", &MyJoystick::JoyMove);
    t.operation("JoyUp", &MyJoystick::JoyUp);
}
