#pragma once

// The weapon is a combat component. The player side reaches it only through the names it
// registers (type "PrWeapon", its fields and operations; engine::componentByTypeName and
// engine::reflectedField), so this library builds and runs with or without combat linked in.

#include <string_view>

#include "engine/core/reflect.h"

namespace player_links {

inline constexpr std::string_view kWeaponType = "PrWeapon";

}  // namespace player_links
