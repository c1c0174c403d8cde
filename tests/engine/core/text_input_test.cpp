/*
 * Holds the text helpers to strict rules: a number must fill the whole text and fit its type, an
 * excerpt must escape control bytes and respect a byte limit, and a file read must respect a size
 * bound. Refused numbers come back as an empty optional, while a refused file leaves its reason in
 * a string.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/text_input.h"

namespace engine {
namespace {

TEST(TextNumbers, IntegersAreWholeDecimalLiteralsThatFit) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // {} marks a refusal. The lowest int is written as a subtraction because 2147483648 alone does
    // not fit an int and would take a wider type before the minus applies.
    const Case cases[] = {
        {"0", 0},     {"42", 42},        {"-7", -7},           {"007", 7},         {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"2147483648", {}}, {"99999999999", {}}, {"1e3", {}},
        {"2.0", {}},  {"+1", {}},        {" 1", {}},           {"1 ", {}},         {"", {}},
        {"0x10", {}}, {"1_000", {}},     {"-", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseInt(c.text), c.value);
    }
    EXPECT_EQ(parseInt64("99999999999"), 99999999999);
    EXPECT_EQ(parseInt64("9223372036854775808"), std::nullopt);
}

TEST(TextNumbers, FloatsAreFiniteAndFitTheirType) {
    struct Case {
        const char* text;
        std::optional<double> asDouble;
        std::optional<float> asFloat;
    };
    // 1e39 is beyond the largest float, about 3.4e38, but well within a double; 1e400 is beyond
    // both.
    const Case cases[] = {
        {"1", 1, 1},          {"-0.5", -0.5, -0.5f}, {"1e3", 1000, 1000}, {"2.5e-1", 0.25, 0.25f},
        {"1e39", 1e39, {}},   {"-1e39", -1e39, {}},  {"1e400", {}, {}},   {"inf", {}, {}},
        {"-inf", {}, {}},     {"nan", {}, {}},       {"", {}, {}},        {"1.5x", {}, {}},
        {"+1", {}, {}},       {"0x1p3", {}, {}},     {" 1", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDouble(c.text), c.asDouble);
        EXPECT_EQ(parseFloat(c.text), c.asFloat);
    }
}

TEST(TextExcerpt, EscapesControlBytesAndBoundsTheLength) {
    EXPECT_EQ(excerpt("plain text"), "plain text");
    EXPECT_EQ(excerpt("a\nb\r\tc\\d"), "a\\nb\\r\\tc\\\\d");
    EXPECT_EQ(excerpt(std::string("x\0y", 3)), "x\\x00y");
    EXPECT_EQ(excerpt(std::string(1000, 'a'), 10), "aaaaaaaaaa... (1000 bytes)");
    // Never cut inside a character: "é" is two bytes.
    EXPECT_EQ(excerpt("aaaaaaaaa\xc3\xa9zz", 10), "aaaaaaaaa... (13 bytes)");
}

TEST(TextFiles, ReadsWholeFilesUpToTheBound) {
    const auto dir = std::filesystem::temp_directory_path() / ("outpost-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the ten bytes are in the file
    // before the first read.
    std::ofstream(dir / "ten.txt") << "0123456789";
    std::string text;
    std::string why;
    EXPECT_TRUE(readFileBounded(dir / "ten.txt", 10, text, why));
    EXPECT_EQ(text, "0123456789");
    // The bound is inclusive: ten bytes pass at 10 and fail at 9.
    EXPECT_FALSE(readFileBounded(dir / "ten.txt", 9, text, why));
    EXPECT_EQ(why, "is larger than 9 bytes");
    EXPECT_FALSE(readFileBounded(dir / "missing.txt", 10, text, why));
    EXPECT_EQ(why, "cannot be read");
    EXPECT_FALSE(readFileBounded(dir, 10, text, why));
    EXPECT_EQ(why, "is a folder, not a file");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
