/*
 * Converts keys, pad buttons and pad and mouse axes to and from the names used in text. Three name
 * tables expand from the macro lists that also build the enums, so an enum value is the index of
 * its name.
 */
#include "engine/input/devices.h"

#include <array>

namespace engine {
namespace {

#define ENGINE_NAME_MEMBER(n) #n,
constexpr std::array<std::string_view, kKeyCount> kKeyNames{ENGINE_KEYS(ENGINE_NAME_MEMBER)};
constexpr std::array<std::string_view, kPadButtonCount> kPadButtonNames{ENGINE_PAD_BUTTONS(ENGINE_NAME_MEMBER)};
constexpr std::array<std::string_view, kPadAxisCount> kPadAxisNames{ENGINE_PAD_AXES(ENGINE_NAME_MEMBER)};
#undef ENGINE_NAME_MEMBER
// Written by hand, so its order must follow MouseAxis: lookUp casts the index straight to the
// enum.
constexpr std::array<std::string_view, 3> kMouseAxisNames{"X", "Y", "ScrollWheel"};

template <class E, std::size_t N>
std::optional<E> lookUp(const std::array<std::string_view, N>& names, std::string_view name) {
    // Exact, case-sensitive match: "leftshift" does not find "LeftShift" and yields nullopt.
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Key> keyFromName(std::string_view name) { return lookUp<Key>(kKeyNames, name); }
std::string_view keyName(Key key) { return kKeyNames[static_cast<std::size_t>(key)]; }
std::optional<PadButton> padButtonFromName(std::string_view name) { return lookUp<PadButton>(kPadButtonNames, name); }
std::string_view padButtonName(PadButton button) { return kPadButtonNames[static_cast<std::size_t>(button)]; }
std::optional<PadAxis> padAxisFromName(std::string_view name) { return lookUp<PadAxis>(kPadAxisNames, name); }
std::string_view padAxisName(PadAxis axis) { return kPadAxisNames[static_cast<std::size_t>(axis)]; }
std::optional<MouseAxis> mouseAxisFromName(std::string_view name) { return lookUp<MouseAxis>(kMouseAxisNames, name); }

}  // namespace engine
