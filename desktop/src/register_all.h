#pragma once

namespace desktop {

// Registers every component, asset and enumeration type the program's content may name.
void registerAllTypes();

}  // namespace desktop
