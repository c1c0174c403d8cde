#pragma once

// The two numberings of the coloured keys meet here: a key pickup counts Blue 0, Yellow 1, Red 2 and
// Full 3 (the master key), as the inventory's PickupKey does; a device and its door count None 0,
// Blue 1, Yellow 2 and Red 3.

#include <string>

#include "engine/math/color.h"

struct PrTopDownCharInventory;

namespace devices {

constexpr int kPickupBlue = 0;
constexpr int kPickupYellow = 1;
constexpr int kPickupRed = 2;
constexpr int kPickupFull = 3;

constexpr int kDeviceNone = 0;
constexpr int kDeviceBlue = 1;
constexpr int kDeviceYellow = 2;
constexpr int kDeviceRed = 3;

// The pickup numbering of a device key (1 to 3), or -1 for none or an unknown key.
constexpr int pickupKeyOfDeviceKey(int deviceKey) {
    return deviceKey >= kDeviceBlue && deviceKey <= kDeviceRed ? deviceKey - 1 : -1;
}

// The colour of a device key (1 to 3): blue, yellow or red; white for none or an unknown key.
engine::Color deviceKeyColor(int deviceKey);

// The inventory's counter of a key in the pickup numbering, or null for an unknown key.
int* keyCounter(PrTopDownCharInventory& inventory, int pickupKey);

// "Blue", "Yellow", "Red" or "Full" for a key in the pickup numbering; "" for an unknown key.
std::string keyName(int pickupKey);

}  // namespace devices
