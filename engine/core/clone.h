#pragma once

#include <memory>
#include <vector>

#include "engine/core/game_object.h"

namespace engine {

class Log;

// Copies an object tree as inert objects (no world yet), root first, then its descendants in
// pre-order. References that pointed into the original tree point at the copies; references to
// anything outside (templates, assets, other objects) are kept.
std::vector<std::unique_ptr<GameObject>> cloneObjectTree(const GameObject& original, Log& log);

}  // namespace engine
