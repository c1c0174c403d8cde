/*
 * Turns outside text into checked numbers, printable excerpts and size-limited file contents. The
 * narrower parsers build on the wider ones and add a range test. Failures come back as an empty
 * optional, or as false with a reason, rather than as exceptions thrown by this code.
 */
#include "engine/core/text_input.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <system_error>

namespace engine {

std::optional<std::int64_t> parseInt64(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    // from_chars stops at the first character it cannot use and still reports success, so "12a" is
    // refused only because stop is not at the end.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<int> parseInt(std::string_view text) {
    const std::optional<std::int64_t> value = parseInt64(text);
    // 3000000000 parses as 64 bits but exceeds int, so it is refused instead of wrapping.
    if (!value || !fitsInt(*value)) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<double> parseDouble(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", which the finite test turns away.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<float> parseFloat(std::string_view text) {
    const std::optional<double> value = parseDouble(text);
    if (!value || !fitsFloat(*value)) return std::nullopt;
    return static_cast<float>(*value);
}

bool fitsInt(std::int64_t value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

bool fitsFloat(double value) {
    constexpr double largest = std::numeric_limits<float>::max();
    // NaN fails both comparisons and is refused. Tiny values pass and may round to zero as a
    // float.
    return value >= -largest && value <= largest;
}

std::string excerpt(std::string_view text, std::size_t limit) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    std::size_t used = 0;
    // The limit is tested before each input byte, so an escape is never cut in half.
    for (; used < text.size() && out.size() < limit; ++used) {
        const auto c = static_cast<unsigned char>(text[used]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            // Two hex digits, high half first: byte 0x1b becomes \x1b.
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (used < text.size()) {
        // Do not end inside a UTF-8 sequence.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
        // With the continuation bytes gone, their lead byte has to go too. A final C3 A9 loses A9
        // above and C3 here, even if the character was complete.
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

std::string escaped(std::string_view text) { return excerpt(text, std::string::npos); }

bool readFileBounded(const std::filesystem::path& file, std::size_t limit, std::string& out, std::string& why) {
    std::error_code error;
    // Opening a folder as a stream succeeds on some platforms, so it is ruled out first.
    if (std::filesystem::is_directory(file, error)) {
        why = "is a folder, not a file";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        why = "cannot be read";
        return false;
    }
    out.clear();
    char buffer[64 * 1024];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the fail state, but gcount still tells how
        // many bytes arrived.
        out.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Testing after every block keeps the excess over the limit to one buffer.
        if (out.size() > limit) {
            why = "is larger than " + std::to_string(limit) + " bytes";
            out.clear();
            return false;
        }
    }
    if (in.bad()) {
        why = "cannot be read";
        return false;
    }
    return true;
}

}  // namespace engine
