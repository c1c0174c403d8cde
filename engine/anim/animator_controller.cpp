/*
 * Finds states, parameters and layers by exact name with a linear scan, giving the first match's
 * index or -1; the JSON reader relies on that -1 both to reject unknown names and to spot
 * duplicates.
 */
#include "engine/anim/animator_controller.h"

namespace engine {

int AnimatorLayer::stateIndex(std::string_view stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == stateName) return static_cast<int>(i);
    }
    return -1;
}

int AnimatorController::parameterIndex(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

int AnimatorController::layerIndex(std::string_view name) const {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        if (layers[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace engine
