#pragma once

namespace engine {

// Registers the input enumerations (Key, PadButton, PadAxis) so content fields can name their
// members. Safe to call more than once.
void registerInputTypes();

}  // namespace engine
