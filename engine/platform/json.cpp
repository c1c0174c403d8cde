/*
 * Wraps the nlohmann JSON library behind strict, read-only values whose errors name the place that
 * failed. Text goes through parseJsonDocument, which checks size, NUL bytes and nesting before the
 * library sees it, and the result becomes a root value with the path "$". Each step down through
 * member or at gives a new value that shares ownership of the same document and carries a longer
 * path. The typed reads check the JSON type first; for numbers, jsonInt or jsonFloat then checks
 * the range.
 */
#include "engine/platform/json.h"

#include "engine/platform/json_document.h"
#include "engine/core/text_input.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <utility>

namespace engine {

namespace {

using Json = nlohmann::json;

// The header keeps the node as void, so the type is restored here. A moved-from JsonValue holds a
// null node and must not be read.
const Json& nodeOf(const std::shared_ptr<const void>& node) {
    return *static_cast<const Json*>(node.get());
}

// The names carry their article so that they fit straight into wrongType's sentence.
const char* typeName(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "an integer";
    case Json::value_t::number_float: return "a fractional number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    default: return "an unknown value";
    }
}

// Replacing bad UTF-8 keeps dump from throwing while an error message is being built. Text over 40
// bytes is cut there and gets "...", so the result is at most 43 bytes.
std::string shortDump(const Json& value) {
    constexpr std::size_t limit = 40;
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return text.size() <= limit ? text : text.substr(0, limit) + "...";
}

// Never returns, so callers go on as if the type were proven. A string read as an integer gives:
// $.a: expected an integer, got a string "x".
[[noreturn]] void wrongType(const std::string& path, const char* expected, const Json& value) {
    throw JsonError(path + ": expected " + expected + ", got " + typeName(value) + " " +
                    shortDump(value));
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] ".
std::string withoutExceptionId(const char* what) {
    std::string text = what;
    if (!text.empty() && text.front() == '[') {
        // A message without "] " is kept whole.
        auto end = text.find("] ");
        if (end != std::string::npos) {
            text.erase(0, end + 2);
        }
    }
    return text;
}

}  // namespace

// A real null node rather than a null pointer, so reads on a default value fail with a JsonError
// like those on any other null.
JsonValue::JsonValue() : JsonValue(std::make_shared<const Json>(), "$") {}

JsonValue::JsonValue(std::shared_ptr<const void> node, std::string path)
    : node_(std::move(node)), path_(std::move(path)) {}

JsonValue JsonValue::parse(std::string_view text) {
    return JsonValue(std::make_shared<const Json>(parseJsonDocument(text)), "$");
}

nlohmann::json parseJsonDocument(std::string_view text) {
    if (text.size() > kMaxJsonBytes) {
        throw JsonError("invalid JSON: " + std::to_string(text.size()) + " bytes is more than " +
                        std::to_string(kMaxJsonBytes));
    }
    // Checked before parsing, so the parser never builds the deep document at all.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The parser takes a NUL as the end of input, so without this check whatever follows one
        // would be silently ignored.
        if (c == '\0') {
            throw JsonError("invalid JSON: a NUL byte at byte " + std::to_string(i));
        }
        if (inString) {
            // Skips the escaped character, so the quote in \" does not end the string and brackets
            // after it are still not counted.
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // 128 open levels pass and the 129th opening bracket throws. Only depth is counted
            // here; brackets that do not match are left for the parser to reject.
            if (++depth > kMaxJsonDepth) {
                throw JsonError("invalid JSON: nested deeper than " + std::to_string(kMaxJsonDepth) +
                                " levels at byte " + std::to_string(i));
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // Syntax errors, and numbers too large for any type, which the parser reports differently.
        // Both quote the input, which may be long.
        throw JsonError("invalid JSON: " + excerpt(withoutExceptionId(e.what()), 300));
    }
}

std::optional<int> jsonInt(const Json& value) {
    // Unsigned must be tested first, because is_number_integer is also true for it. Read as
    // signed, 18446744073709551615 would turn into -1 and pass the range check.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return static_cast<int>(number);
        }
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (fitsInt(number)) {
            return static_cast<int>(number);
        }
    }
    return std::nullopt;
}

std::optional<float> jsonFloat(const Json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    // Integers are accepted too, so 3 gives 3.0f. The range is checked on the double, before
    // narrowing.
    const auto number = value.get<double>();
    if (!fitsFloat(number)) {
        return std::nullopt;
    }
    return static_cast<float>(number);
}

bool JsonValue::isNull() const { return nodeOf(node_).is_null(); }
bool JsonValue::isBool() const { return nodeOf(node_).is_boolean(); }
bool JsonValue::isNumber() const { return nodeOf(node_).is_number(); }
bool JsonValue::isString() const { return nodeOf(node_).is_string(); }
bool JsonValue::isArray() const { return nodeOf(node_).is_array(); }
bool JsonValue::isObject() const { return nodeOf(node_).is_object(); }

// A member whose value is null still counts as present.
bool JsonValue::has(std::string_view key) const {
    const Json& value = nodeOf(node_);
    return value.is_object() && value.find(key) != value.end();
}

JsonValue JsonValue::member(std::string_view key) const {
    const Json& value = nodeOf(node_);
    if (!value.is_object()) {
        wrongType(path_, "an object", value);
    }
    auto it = value.find(key);
    if (it == value.end()) {
        throw JsonError(path_ + ": missing member \"" + std::string(key) + "\"");
    }
    // Aliasing keeps the document alive while pointing at the member.
    return JsonValue(std::shared_ptr<const void>(node_, &*it), path_ + "." + std::string(key));
}

std::size_t JsonValue::size() const {
    const Json& value = nodeOf(node_);
    // The library would answer 0 for null and 1 for a number or string, so those are refused here.
    if (!value.is_array() && !value.is_object()) {
        wrongType(path_, "an array or an object", value);
    }
    return value.size();
}

JsonValue JsonValue::at(std::size_t index) const {
    const Json& value = nodeOf(node_);
    if (!value.is_array()) {
        wrongType(path_, "an array", value);
    }
    // The library's own [] does not check the index on a const array, so this test must come
    // before it.
    if (index >= value.size()) {
        throw JsonError(path_ + ": index " + std::to_string(index) + " is out of range (size " +
                        std::to_string(value.size()) + ")");
    }
    return JsonValue(std::shared_ptr<const void>(node_, &value[index]),
                     path_ + "[" + std::to_string(index) + "]");
}

int JsonValue::asInt() const {
    const Json& value = nodeOf(node_);
    // Separates the two failures: 2.0 is reported as the wrong type, while 3000000000 is an
    // integer and is reported below as not fitting.
    if (!value.is_number_integer()) {
        wrongType(path_, "an integer", value);
    }
    if (const std::optional<int> number = jsonInt(value)) {
        return *number;
    }
    throw JsonError(path_ + ": " + shortDump(value) + " does not fit in a 32-bit integer");
}

float JsonValue::asFloat() const {
    const Json& value = nodeOf(node_);
    if (!value.is_number()) {
        wrongType(path_, "a number", value);
    }
    if (const std::optional<float> number = jsonFloat(value)) {
        return *number;
    }
    throw JsonError(path_ + ": " + shortDump(value) + " does not fit in a float");
}

bool JsonValue::asBool() const {
    const Json& value = nodeOf(node_);
    if (!value.is_boolean()) {
        wrongType(path_, "a boolean", value);
    }
    return value.get<bool>();
}

std::string JsonValue::asString() const {
    const Json& value = nodeOf(node_);
    if (!value.is_string()) {
        wrongType(path_, "a string", value);
    }
    return value.get<std::string>();
}

// Object members come out sorted by key, not in the order of the source text. Strings need no
// replacement handler here, since the parser rejects invalid UTF-8.
std::string JsonValue::dump() const {
    return nodeOf(node_).dump();
}

// Adds the surrounding quotes and escapes what needs it, so a"b becomes "a\"b". Valid non-ASCII
// text stays as it is.
std::string jsonQuote(std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace engine
