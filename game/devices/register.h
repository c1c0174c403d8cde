#pragma once

// Registers the pickups, the item spawner, the sliding door and the usable device with their
// enumerations; safe to call more than once.
void registerDevicesTypes();
