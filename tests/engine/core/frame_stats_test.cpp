/*
 * Checks that FrameStats charges frame time and calls to the world loop, to each service and to
 * each component type. The fixture sets up one component that updates, one that only answers a
 * message, and a service that sends this message every frame. Tests switch the stats on, run a
 * known number of frames and compare the bucket counts with it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/world.h"

namespace engine {
namespace {

struct Ticker : Component {
    int updates = 0;
    void update() override { ++updates; }
};

// Has no frame hooks, so the calls charged to it come from messages alone. Registering the
// operation under "Ping" is what lets sendMessage find the method by name.
struct Pinged : Component {
    int pings = 0;
    void Ping() { ++pings; }
    static void reflect(TypeBuilder<Pinged>& t) { t.operation("Ping", &Pinged::Ping); }
};

// A service that, while it animates, sends a message that a component answers.
struct Messenger : WorldService {
    using WorldService::WorldService;
    GameObject* target = nullptr;
    void animate() override {
        if (target) world().sendMessage(*target, Name("Ping"));
    }
};

struct FrameStatsTest : ::testing::Test {
    // Declared first because the members below are initialized from it, in declaration order.
    World world;
    Ticker& ticker = *world.createObject("ticker").addComponent<Ticker>();
    GameObject& pingedObject = world.createObject("pinged");
    Pinged& pinged = *pingedObject.addComponent<Pinged>();
    Messenger& messenger = world.service<Messenger>();

    FrameStatsTest() { messenger.target = &pingedObject; }

    // Returns a copy of the named bucket, or nullopt when nothing was charged under that name, so
    // callers check it before reading.
    std::optional<FrameStats::Bucket> bucket(const std::string& name) {
        for (const auto& b : world.stats().buckets()) {
            if (b.name == name) return b;
        }
        return std::nullopt;
    }
};

// Stats are off until setEnabled(true); frames run before that leave no trace.
TEST_F(FrameStatsTest, OffItGathersNothing) {
    world.run(3, 0.02f);
    EXPECT_EQ(world.stats().frames(), 0);
    EXPECT_TRUE(world.stats().buckets().empty());
    EXPECT_EQ(world.stats().report(), "no frames measured\n");
}

TEST_F(FrameStatsTest, EachServiceAndComponentTypeIsChargedAndTheShareSumsToTheFrame) {
    world.tick(0.02f);  // past the starts
    world.stats().setEnabled(true);
    world.run(4, 0.02f);
    const FrameStats& stats = world.stats();
    EXPECT_EQ(stats.frames(), 4);

    const std::optional<FrameStats::Bucket> loop = bucket("World");
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->kind, FrameStats::Kind::World);
    EXPECT_EQ(loop->calls, 4u);
    const std::optional<FrameStats::Bucket> service = bucket("Messenger");
    ASSERT_TRUE(service);
    EXPECT_EQ(service->kind, FrameStats::Kind::Service);
    // That makes 20 calls for the 4 frames.
    EXPECT_EQ(service->calls, 4u * 5u);  // its five phases each frame (one fixed step per frame)
    // The message sent while the service animated counts for the type that answered it.
    const std::optional<FrameStats::Bucket> answered = bucket("Pinged");
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->kind, FrameStats::Kind::Component);
    EXPECT_EQ(answered->calls, 4u);
    const std::optional<FrameStats::Bucket> updated = bucket("Ticker");
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->calls, 4u);

    // Exclusive times: together they are the frames' time, nothing counted twice or lost.
    double sum = 0;
    for (const auto& b : stats.buckets()) {
        EXPECT_GE(b.seconds, 0) << b.name;
        sum += b.seconds;
    }
    // Sums of doubles differ slightly in rounding, so the tolerance has a fixed part and one that
    // grows with the measured time.
    EXPECT_NEAR(sum, stats.frameSeconds(), 1e-9 + 1e-9 * stats.frameSeconds());
    EXPECT_NEAR(stats.seconds(FrameStats::Kind::World) + stats.seconds(FrameStats::Kind::Service) +
                    stats.seconds(FrameStats::Kind::Component),
                stats.frameSeconds(), 1e-9 + 1e-9 * stats.frameSeconds());
    const std::string report = stats.report();
    for (const char* name : {"World", "Messenger", "Pinged", "Ticker"}) EXPECT_NE(report.find(name), std::string::npos) << name;
}

TEST_F(FrameStatsTest, WorkBetweenFramesIsNotCountedAndSwitchingOnAgainStartsAfresh) {
    world.stats().setEnabled(true);
    world.run(2, 0.02f);
    world.sendMessage(pingedObject, Name("Ping"));
    // Two pings came from the two frames and one from the direct call. The bucket below stays at
    // 2, since a message sent outside a frame is not measured.
    EXPECT_EQ(pinged.pings, 3);
    ASSERT_TRUE(bucket("Pinged"));
    EXPECT_EQ(bucket("Pinged")->calls, 2u);

    // The stats are already on here; enabling them again still clears the frames and buckets.
    world.stats().setEnabled(true);
    EXPECT_EQ(world.stats().frames(), 0);
    EXPECT_TRUE(world.stats().buckets().empty());
    world.tick(0.02f);
    EXPECT_EQ(world.stats().frames(), 1);
    EXPECT_EQ(bucket("Pinged")->calls, 1u);
    // Only the stats were reset: the component counts 2 + 1 updates over all the frames run.
    EXPECT_EQ(ticker.updates, 3);
}

}  // namespace
}  // namespace engine
