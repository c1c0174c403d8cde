#pragma once

// Registers the character controller, the touch joystick, the cameras, the environment zone and
// the inventory fields they use (and the engine and data types they build on); safe to
// call more than once.
void registerPlayerTypes();
