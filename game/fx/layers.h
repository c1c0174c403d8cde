#pragma once

#include <string_view>

#include "engine/core/game_object.h"

namespace fx {

// Physics layers the characters and their weapons move between; content/build.json declares them
// with their collision matrix.
inline constexpr std::string_view kPlayerCharacterLayer = "PlayerCharacter";
inline constexpr std::string_view kDeadCharacterLayer = "DeadCharacter";
inline constexpr std::string_view kWeaponLayer = "Weapon";

// Moves `go` to the layer of that name. A name the content does not declare is logged as an error
// naming the object, and the object keeps its layer.
void setLayer(engine::GameObject& go, std::string_view layerName);

}  // namespace fx
