/*
 * Passes the bot's presses straight on to the engine's input system and keeps no state of its own,
 * so the caller must let go of each button or finger it holds down.
 */
#include "game/autoplay/hands.h"

#include "engine/input/input_system.h"

namespace autoplay {

void InputHands::setAxis(const std::string& name, float value) { input_.setAxis(name, value); }

void InputHands::setButton(const std::string& name, bool held) {
    if (held) input_.press(name);
    else input_.release(name);
}

void InputHands::tap(const std::string& name) { input_.tap(name); }

void InputHands::tapKey(const std::string& key) {
    // A name that keyFromName cannot resolve does nothing.
    if (const auto k = engine::keyFromName(key)) input_.tapKey(*k);
}

void InputHands::pointerDown(int finger, engine::Vector2 at) { input_.pointerDown(finger, at); }

void InputHands::pointerMove(int finger, engine::Vector2 at) { input_.pointerMove(finger, at); }

void InputHands::pointerUp(int finger, engine::Vector2 at) { input_.pointerUp(finger, at); }

}  // namespace autoplay
