/*
 * Keeps one device id per pad number, with kNone marking a free one. Attaching a device that
 * already has a pad returns that same pad, and kNone as an id never matches a slot.
 */
#include "desktop/src/pad_slots.h"

namespace desktop {

int PadSlots::attach(int deviceId) {
    if (const int pad = padOf(deviceId)) return pad;
    for (int pad : kOrder) {
        int& device = devices_[static_cast<std::size_t>(pad - 1)];
        if (device == kNone) {
            device = deviceId;
            return pad;
        }
    }
    return 0;
}

int PadSlots::detach(int deviceId) {
    const int pad = padOf(deviceId);
    if (pad) devices_[static_cast<std::size_t>(pad - 1)] = kNone;
    return pad;
}

int PadSlots::padOf(int deviceId) const {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i] == deviceId && deviceId != kNone) return static_cast<int>(i) + 1;
    }
    return 0;
}

}  // namespace desktop
