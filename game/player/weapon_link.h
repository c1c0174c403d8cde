#pragma once

// The weapon is a combat component. The player side reaches it only through the names it
// registers (type "PrWeapon", its fields and operations), so this library builds and runs with or
// without combat linked in.

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/renderer.h"

namespace player_links {

inline constexpr std::string_view kWeaponType = "PrWeapon";

// The first live component on `go` whose type is, or derives from, the type registered as `typeName`.
engine::Component* componentNamed(const engine::GameObject& go, std::string_view typeName);

// Reflected fields of a component by name; null when its type has no such field of that kind.
int* intField(engine::Component& c, std::string_view field);
bool* boolField(engine::Component& c, std::string_view field);
engine::Renderer* rendererField(engine::Component& c, std::string_view field);

}  // namespace player_links
