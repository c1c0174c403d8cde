#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Strict readers for numbers written in outside text (command lines, scripts, file names). The whole
// text is the number: no spaces, no '+', no trailing characters. An integer is a plain decimal
// literal ("1e3" and "2.0" are not integers) that fits the type; a float is finite and fits the type.
std::optional<std::int64_t> parseInt64(std::string_view text);
std::optional<int> parseInt(std::string_view text);
std::optional<double> parseDouble(std::string_view text);
std::optional<float> parseFloat(std::string_view text);

// The same tests for numbers another parser (JSON) has already read.
bool fitsInt(std::int64_t value);
bool fitsFloat(double value);

// Outside text as it may appear in a log or an error line: control bytes and backslashes escaped (so
// a newline cannot start a forged line), cut to at most `limit` bytes with the full size noted.
std::string excerpt(std::string_view text, std::size_t limit = 120);
// The same escaping without a length bound, for text already bounded by its source.
std::string escaped(std::string_view text);

// Reads a whole file of at most `limit` bytes. False with `why` set when it cannot be read or is
// larger, so a hostile file costs neither the memory nor the time.
bool readFileBounded(const std::filesystem::path& file, std::size_t limit, std::string& out, std::string& why);

// Size bounds for the files the engine reads.
inline constexpr std::size_t kMaxTextFileBytes = 8u << 20;
inline constexpr std::size_t kMaxAudioFileBytes = 64u << 20;

}  // namespace engine
