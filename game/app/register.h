#pragma once

namespace Zorvin {

// Registers the app shell's components (and the UI types they use) with the type registry. Safe to
// call more than once.
void registerAppTypes();

}  // namespace Zorvin
