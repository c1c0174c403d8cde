/*
 * Builds name-to-value tables for the key, pad button and pad axis enumerations and passes them to
 * registerEnum once per process.
 */
#include "engine/input/register.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/reflect.h"
#include "engine/input/devices.h"

namespace engine {
namespace {

template <class E>
void registerMembers(std::string enumName, int count, std::string_view (*nameOf)(E)) {
    std::vector<std::pair<std::string, E>> members;
    // Relies on the enumerators being numbered 0 to count - 1 without gaps.
    for (int i = 0; i < count; ++i) members.emplace_back(std::string(nameOf(static_cast<E>(i))), static_cast<E>(i));
    registerEnum<E>(std::move(enumName), std::move(members));
}

}  // namespace

void registerInputTypes() {
    // The static's initializer runs on the first call only; concurrent first callers wait for it.
    static const bool done = [] {
        registerMembers<Key>("Key", kKeyCount, &keyName);
        registerMembers<PadButton>("PadButton", kPadButtonCount, &padButtonName);
        registerMembers<PadAxis>("PadAxis", kPadAxisCount, &padAxisName);
        return true;
    }();
    (void)done;
}

}  // namespace engine
