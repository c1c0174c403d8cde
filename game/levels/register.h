#pragma once

// Registers the game setup, spawn point and title-scene components, the parts of other components
// they use, their enumerations and the engine types their content names; safe to call more than once.
void registerLevelsTypes();
