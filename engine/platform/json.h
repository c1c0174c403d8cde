#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// Raised by parsing and by every type-strict read; the message says what was expected and where.
class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read-only JSON value. Copies are cheap: they share the parsed document. Conversions never
// coerce: asInt() accepts only an integer literal that fits in 32 bits, asBool() only true/false,
// asString() only strings.
class JsonValue {
public:
    // The null value.
    JsonValue();

    static JsonValue parse(std::string_view text);

    bool isNull() const;
    bool isBool() const;
    bool isNumber() const;
    bool isString() const;
    bool isArray() const;
    bool isObject() const;

    // False unless this is an object holding the member.
    bool has(std::string_view key) const;
    JsonValue member(std::string_view key) const;
    // Elements of an array or members of an object.
    std::size_t size() const;
    JsonValue at(std::size_t index) const;

    int asInt() const;
    float asFloat() const;
    bool asBool() const;
    std::string asString() const;

    int getInt(std::string_view key) const { return member(key).asInt(); }
    float getFloat(std::string_view key) const { return member(key).asFloat(); }
    bool getBool(std::string_view key) const { return member(key).asBool(); }
    std::string getString(std::string_view key) const { return member(key).asString(); }

    // Compact JSON text.
    std::string dump() const;

private:
    JsonValue(std::shared_ptr<const void> node, std::string path);

    // Points into a parsed document and keeps the whole document alive.
    std::shared_ptr<const void> node_;
    // Where this value sits in its document, for error messages: $, $.a, $.a[2].
    std::string path_;
};

// The text as a quoted JSON string; bytes that are not UTF-8 become U+FFFD.
std::string jsonQuote(std::string_view text);

}  // namespace engine
