#pragma once

// Registers the weapon, projectile, laser beam and target dummy components and the weapon type
// enumeration; safe to call more than once.
void registerCombatTypes();
