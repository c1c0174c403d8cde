#pragma once

#include <cstdint>

namespace engine {

// The world's clock. Real time in a world is the sum of the unscaled frame times it was stepped
// with, so a headless run with a fixed step is repeatable.
struct Time {
    double time = 0;                 // game time since start (scaled)
    float deltaTime = 0;             // this frame's game time; the fixed step inside fixedUpdate
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1;
    double realtimeSinceStartup = 0;
    std::int64_t frameCount = 0;
    bool inFixedStep = false;
    float maximumDeltaTime = 0.3333333f;  // longest frame the fixed steps catch up on
};

}  // namespace engine
