#pragma once

#include <cstdint>
#include <random>

namespace engine {

// Uniform draws for game code, seedable per world.
class Random {
public:
    explicit Random(std::uint64_t seed = 5489u) : engine_(seed) {}
    void seed(std::uint64_t s) { engine_.seed(s); }

    // [lo, hi): the upper bound is excluded. Returns lo when the range is empty.
    int range(int lo, int hiExclusive);
    // [0, n): an index into a list of n entries; 0 when n <= 0.
    int index(int n) { return range(0, n); }
    // [lo, hi] with both ends included.
    int rangeInclusive(int lo, int hi) { return range(lo, hi + 1); }
    // [a, b] with both ends included.
    float range(float a, float b);
    // [0, 1] with both ends included.
    float value() { return range(0.0f, 1.0f); }
    // The next raw draw, without drawing it: worlds that drew alike show the same.
    std::uint64_t peek() const {
        std::mt19937_64 copy = engine_;
        return copy();
    }

private:
    std::mt19937_64 engine_;
};

}  // namespace engine
