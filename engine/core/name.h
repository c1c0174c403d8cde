#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// An interned operation or message name. Building one hashes the text once; comparing and looking
// up afterwards uses the integer id only, which keeps name-based dispatch cheap.
class Name {
public:
    Name() = default;
    Name(std::string_view text);
    Name(const char* text) : Name(std::string_view(text)) {}
    Name(const std::string& text) : Name(std::string_view(text)) {}

    std::uint32_t id() const { return id_; }
    const std::string& str() const;
    bool empty() const { return id_ == 0; }

    friend bool operator==(Name a, Name b) { return a.id_ == b.id_; }
    friend bool operator!=(Name a, Name b) { return a.id_ != b.id_; }

private:
    std::uint32_t id_ = 0;
};

}  // namespace engine

template <>
struct std::hash<engine::Name> {
    std::size_t operator()(engine::Name n) const noexcept { return n.id(); }
};
