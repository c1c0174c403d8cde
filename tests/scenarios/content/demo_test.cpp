// The demo scene runs its spawn, live-and-die loop headless, the same way for the same seed.
#include <gtest/gtest.h>

#include "desktop/src/register_all.h"
#include "engine/content/content.h"

namespace {

// Plays the Demo scene for 240 ticks, four seconds of game time, and returns its log as lines of
// frame number and text. Given spots, it also adds the position of each child of the Spawner after
// every tick. The tests search the lines for signs of the loop and compare whole runs by seed.
std::vector<std::string> runDemo(std::uint64_t seed, std::vector<engine::Vector3>* spots = nullptr) {
    desktop::registerAllTypes();
    engine::World world;
    world.random().seed(seed);
    engine::installContent(world);
    EXPECT_TRUE(world.loadSceneNow("Demo"));
    std::vector<std::string> lines;
    for (int i = 0; i < 240; ++i) {
        world.tick(1.0f / 60);
        if (spots && world.find("Spawner")) {
            for (engine::Transform* t : world.find("Spawner")->transform().children()) spots->push_back(t->position());
        }
    }
    for (const auto& e : world.log().entries()) lines.push_back(std::to_string(e.frame) + " " + e.text);
    return lines;
}

TEST(DemoScene, SpawnsCratesThatReportTheirDeathAndGoAway) {
    const auto lines = runDemo(7);
    auto has = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("spawned Crate_1"));
    EXPECT_TRUE(has("counted 1 of"));
    EXPECT_TRUE(has("Beacon heading"));
}

TEST(DemoScene, TheSameSeedGivesTheSameRun) {
    std::vector<engine::Vector3> a, b, c;
    EXPECT_EQ(runDemo(7, &a), runDemo(7, &b));
    EXPECT_EQ(a, b);
    // Another seed must move the crates; otherwise a scene that ignored the seed would pass the
    // comparisons above.
    runDemo(8, &c);
    EXPECT_NE(a, c);
}

}  // namespace
