/*
 * Carries one optional argument from whoever sends a message or calls an operation to the
 * operation that receives it. The sender builds a Value implicitly from a plain C++ value. The
 * kind is compared with what valueKindOf gives for the parameter type, and valueAs then unpacks it
 * as that type.
 */
#pragma once

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/vector3.h"

namespace engine {

// The argument a message, timed call or animation event carries: nothing or one value.
enum class ValueKind { None, Int, Float, Bool, String, Vector3, IntArray, Object };

const char* valueKindName(ValueKind kind);

class Value {
public:
    Value() = default;
    Value(int v) : v_(v) {}
    Value(float v) : v_(v) {}
    Value(bool v) : v_(v) {}
    // Without this overload a string literal would convert to bool, because that built-in
    // conversion beats the one to std::string. The pointer must not be null.
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(const Vector3& v) : v_(v) {}
    Value(std::vector<int> v) : v_(std::move(v)) {}
    Value(Object* v) : v_(v) {}

    ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
    bool isNone() const { return kind() == ValueKind::None; }

    // On a kind mismatch std::get throws std::bad_variant_access; nothing is converted, so an int
    // is not readable as a float.
    int asInt() const { return std::get<int>(v_); }
    float asFloat() const { return std::get<float>(v_); }
    bool asBool() const { return std::get<bool>(v_); }
    const std::string& asString() const { return std::get<std::string>(v_); }
    const Vector3& asVector3() const { return std::get<Vector3>(v_); }
    const std::vector<int>& asIntArray() const { return std::get<std::vector<int>>(v_); }
    Object* asObject() const { return std::get<Object*>(v_); }

private:
    // The alternatives must stay in the order of ValueKind, since kind() casts the index: a float
    // sits at index 2, which is ValueKind::Float.
    std::variant<std::monostate, int, float, bool, std::string, Vector3, std::vector<int>, Object*> v_;
};

// Which argument kind an operation parameter of type P takes.
template <class P>
constexpr ValueKind valueKindOf() {
    using T = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<T, int>) return ValueKind::Int;
    else if constexpr (std::is_same_v<T, float>) return ValueKind::Float;
    else if constexpr (std::is_same_v<T, bool>) return ValueKind::Bool;
    else if constexpr (std::is_same_v<T, std::string>) return ValueKind::String;
    else if constexpr (std::is_same_v<T, Vector3>) return ValueKind::Vector3;
    else if constexpr (std::is_same_v<T, std::vector<int>>) return ValueKind::IntArray;
    else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_pointer_t<T>>)
        return ValueKind::Object;
    else static_assert(sizeof(T) == 0, "unsupported operation parameter type");
}

// Reads a Value as parameter type P; the caller has checked the kind.
template <class P>
decltype(auto) valueAs(const Value& v) {
    using T = std::remove_cvref_t<P>;
    // Strings, vectors and arrays come back as references into v, so v must outlive their use. An
    // object of another class gives null.
    if constexpr (std::is_same_v<T, int>) return v.asInt();
    else if constexpr (std::is_same_v<T, float>) return v.asFloat();
    else if constexpr (std::is_same_v<T, bool>) return v.asBool();
    else if constexpr (std::is_same_v<T, std::string>) return v.asString();
    else if constexpr (std::is_same_v<T, Vector3>) return v.asVector3();
    else if constexpr (std::is_same_v<T, std::vector<int>>) return v.asIntArray();
    else return dynamic_cast<T>(v.asObject());
}

}  // namespace engine
