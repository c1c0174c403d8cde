#pragma once

// Registers the settings records, the player info component and their enumerations; safe to call
// more than once.
void registerDataTypes();
