#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/devices.h"

namespace engine {

// An input map file that cannot be used; the message names the file and the place in it.
class InputMapError : public std::runtime_error {
public:
    explicit InputMapError(const std::string& what) : std::runtime_error(what) {}
};

// One named input. Every input can be read both ways: as a button it is held while any of its keys
// or pad buttons (either direction) is held; as an axis its value is the strongest of its sources:
// keys (+1 / -1), the pad axis past the dead zone, the mouse motion, and a virtual value set by code.
struct InputBinding {
    std::string name;
    std::vector<Key> positiveKeys;
    std::vector<Key> negativeKeys;
    std::vector<PadButton> positivePadButtons;
    std::vector<PadButton> negativePadButtons;
    std::optional<PadAxis> padAxis;
    std::optional<MouseAxis> mouseAxis;
    int pad = 0;               // 1 to 4; 0 reads every pad
    float deadZone = 0.19f;    // pad axis magnitudes below this read as exactly 0
    float scale = 1;           // multiplies pad axis and mouse values (mouse: per pixel or wheel step)
    float sensitivity = 0;     // keys: units per second towards the pressed direction; 0 = at once
    float gravity = 0;         // keys: units per second back to rest; 0 = at once
};

struct InputMap {
    std::vector<InputBinding> bindings;

    const InputBinding* find(std::string_view name) const;
};

// The JSON form (content/input.json):
//   { "axes":    [ { "name": "Horizontal", "positive": ["D", "RightArrow"], "negative": ["A", "LeftArrow"],
//                    "padPositive": [...], "padNegative": [...], "padAxis": "LeftX", "mouse": "X",
//                    "pad": 1, "deadZone": 0.19, "scale": 1, "sensitivity": 0, "gravity": 0 } ],
//     "buttons": [ { "name": "Fire", "keys": ["Mouse0"], "padButtons": ["RightShoulder"], "pad": 1 } ] }
// Only "name" is required. Names are unique across both lists. Throws InputMapError.
InputMap parseInputMap(std::string_view label, std::string_view text);
InputMap loadInputMap(const std::filesystem::path& file);

}  // namespace engine
