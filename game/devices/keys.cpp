/*
 * Answers questions about the coloured keys by switching on a bare number, so a caller must pass
 * the numbering each lookup expects: 1 is blue to deviceKeyColor but yellow to keyCounter and
 * keyName.
 */
#include "game/devices/keys.h"

#include "game/combat/char_inventory.h"

namespace devices {

engine::Color deviceKeyColor(int deviceKey) {
    switch (deviceKey) {
        case kDeviceBlue: return {0, 0, 1, 1};
        case kDeviceYellow: return {1, 0.9215686f, 0.01568628f, 1};
        case kDeviceRed: return {1, 0, 0, 1};
        default: return engine::Color::white();
    }
}

// The pointer leads into the caller's own inventory, so decrementing through it spends the key
// there.
int* keyCounter(PrTopDownCharInventory& inventory, int pickupKey) {
    switch (pickupKey) {
        case kPickupBlue: return &inventory.BlueKeys;
        case kPickupYellow: return &inventory.YellowKeys;
        case kPickupRed: return &inventory.RedKeys;
        case kPickupFull: return &inventory.FullKeys;
        default: return nullptr;
    }
}

std::string keyName(int pickupKey) {
    switch (pickupKey) {
        case kPickupBlue: return "Blue";
        case kPickupYellow: return "Yellow";
        case kPickupRed: return "Red";
        case kPickupFull: return "Full";
        default: return "";
    }
}

}  // namespace devices
