#pragma once

#include <array>

#include "engine/input/devices.h"

namespace desktop {

// Which player each connected game pad plays. The keyboard and mouse are player 1's, so pads take
// players 2, 3 and 4 as they are plugged in; a fourth pad shares player 1 with the keyboard. An
// unplugged pad frees its player for the next pad.
class PadSlots {
public:
    // The pad number (player) given to the device, 0 when every player already has a pad.
    int attach(int deviceId);
    // The pad number the device had, 0 when it had none; that player is free again.
    int detach(int deviceId);
    int padOf(int deviceId) const;

private:
    static constexpr std::array<int, engine::kPadCount> kOrder{2, 3, 4, 1};
    static constexpr int kNone = -1;
    // The device on each pad number (index pad - 1).
    std::array<int, engine::kPadCount> devices_{kNone, kNone, kNone, kNone};
};

}  // namespace desktop
