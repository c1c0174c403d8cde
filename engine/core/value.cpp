/*
 * Maps an argument kind to an English phrase that can stand inside a sentence, as in "No operation
 * Open taking an int on Door".
 */
#include "engine/core/value.h"

namespace engine {

const char* valueKindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::None: return "no argument";
        case ValueKind::Int: return "an int";
        case ValueKind::Float: return "a float";
        case ValueKind::Bool: return "a bool";
        case ValueKind::String: return "a string";
        case ValueKind::Vector3: return "a vector";
        case ValueKind::IntArray: return "an int array";
        case ValueKind::Object: return "an object";
    }
    // Reached for a number that matches no enumerator.
    return "?";
}

}  // namespace engine
