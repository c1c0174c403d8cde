#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

// The fuzzer's bytes as text.
inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A content folder that is the shipped one except for one file, which the fuzzer writes: every other
// entry is a link into the shipped folder, so references to real templates and assets resolve.
class ContentWithFile {
public:
    // `relative` is the file's place in the folder, such as "templates/fuzz.json".
    explicit ContentWithFile(const std::filesystem::path& relative);
    ~ContentWithFile();
    ContentWithFile(const ContentWithFile&) = delete;
    ContentWithFile& operator=(const ContentWithFile&) = delete;

    const std::filesystem::path& root() const { return root_; }
    void write(std::string_view bytes) const;

private:
    std::filesystem::path root_;
    std::filesystem::path file_;
};

// Registers every type the program's content may name and empties the game's statics between runs.
void registerProgramTypes();
void resetProgramStatics();

}  // namespace fuzz
