#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    // Line-buffered so a sanitizer abort does not swallow what the test printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
