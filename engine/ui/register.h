#pragma once

namespace engine {

// Registers the UI components, the Sprite asset and their enumerations with the type registry (and
// the input enumerations). Safe to call more than once.
void registerUITypes();

}  // namespace engine
