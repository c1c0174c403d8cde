#pragma once

#include "engine/core/world.h"
#include "game/player/top_down_camera.h"

namespace combat {

// The follow camera on "PlayerCamera", else (when asked) the multi-player camera on "MutiplayerCamera":
// the camera that shots and blasts shake.
PrTopDownCamera* findPlayerCamera(engine::World& world, bool multiplayerFallback);

}  // namespace combat
