#pragma once

namespace engine {

// Registers every physics component, asset and enumeration under the names content files use.
// Safe to call more than once.
void registerPhysicsTypes();

}  // namespace engine
