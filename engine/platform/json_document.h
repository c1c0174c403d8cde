#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

#include "engine/platform/json.h"

namespace engine {

// Every reader of outside JSON text parses through here, with the same limits: at most
// kMaxJsonBytes, nesting at most kMaxJsonDepth deep (printing and reading a document recurse), no
// NUL byte, and numbers that fit a double. Throws JsonError with a bounded message that says where.
inline constexpr std::size_t kMaxJsonBytes = 8u << 20;
inline constexpr int kMaxJsonDepth = 128;
nlohmann::json parseJsonDocument(std::string_view text);

// An integer literal that fits in 32 bits (1e3 and 2.0 are not integers).
std::optional<int> jsonInt(const nlohmann::json& value);
// A number that fits in a float.
std::optional<float> jsonFloat(const nlohmann::json& value);

}  // namespace engine
