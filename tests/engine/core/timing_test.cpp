/*
 * Steps a world by hand and checks in which frame delayed calls, coroutines and fixed steps run.
 * Clock writes "what@frame" lines, so the expected lists state time as frame numbers. The fixture
 * ticks once before a test begins, which puts the test at frame 1 with 0.02 s of game time, and
 * its first own tick is frame 2. Tick length and time scale decide how far game time moves;
 * updates go on even at scale 0.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"

#include <functional>

namespace engine {
namespace {

struct Clock : Component {
    std::vector<std::string> events;
    int frame() const { return static_cast<int>(world().time().frameCount); }
    void Ping() { events.push_back("ping@" + std::to_string(frame())); }
    void update() override { events.push_back("update@" + std::to_string(frame())); }
    Routine Steps() {
        events.push_back("step1@" + std::to_string(frame()));
        co_await nextFrame();
        events.push_back("step2@" + std::to_string(frame()));
        co_await seconds(0.1);
        events.push_back("step3@" + std::to_string(frame()));
        co_await endOfFrame();
        events.push_back("step4@" + std::to_string(frame()));
    }
    // Never finishes by itself, so it stays in the routine count until its host is deactivated or
    // destroyed.
    Routine Forever() {
        for (;;) {
            events.push_back("tick");
            co_await nextFrame();
        }
    }
    Routine Failing() {
        co_await nextFrame();
        throw std::runtime_error("boom");
    }
    static void reflect(TypeBuilder<Clock>& t) {
        t.operation("Ping", &Clock::Ping);
        t.operation("Steps", &Clock::Steps);
    }
};

// Notes the frame of every call into a list that outlives it.
struct Pinger : Component {
    std::vector<std::int64_t>* pings = nullptr;
    void Ping() { pings->push_back(world().time().frameCount); }
    static void reflect(TypeBuilder<Pinger>& t) { t.operation("Ping", &Pinger::Ping); }
};

class Timing : public ::testing::Test {
protected:
    void SetUp() override {
        clock = world.createObject("clock").addComponent<Clock>();
        world.tick(0.02f);
        clock->events.clear();
    }
    std::vector<std::string> without(const std::string& prefix) {
        std::vector<std::string> out;
        for (auto& e : clock->events) {
            // rfind with position 0 can match only at the start, so this asks whether e begins
            // with the prefix.
            if (e.rfind(prefix, 0) != 0) out.push_back(e);
        }
        return out;
    }
    World world;
    Clock* clock = nullptr;
};

TEST_F(Timing, ZeroDelayInvokeWaitsForTheNextDueCheck) {
    clock->invoke("Ping", 0);
    EXPECT_TRUE(clock->events.empty());
    world.tick(0.02f);
    // Within a frame the update comes before the timed calls that are due.
    EXPECT_EQ(clock->events, (std::vector<std::string>{"update@2", "ping@2"}));
}

TEST_F(Timing, RepeatingCallsStackAndCancelByNameStopsThemAll) {
    // A second request under the same name adds a call and does not replace the first: two calls
    // with two firings make 4 lines. One cancel by name then ends both.
    clock->invokeRepeating("Ping", 0.05f, 0.05f);
    clock->invokeRepeating("Ping", 0.05f, 0.05f);
    EXPECT_TRUE(clock->isInvoking("Ping"));
    world.run(5, 0.02f);  // due at 0.07 and 0.12: each fired twice by t = 0.12
    EXPECT_EQ(without("update").size(), 4u);
    clock->cancelInvoke("Ping");
    EXPECT_FALSE(clock->isInvoking("Ping"));
    world.run(10, 0.02f);
    EXPECT_EQ(without("update").size(), 4u);
}

TEST_F(Timing, NothingTimedFiresWhileTheTimeScaleIsZero) {
    clock->invoke("Ping", 0);
    // With game time standing still even a call with no delay is held back; it fires in the first
    // tick after the scale returns to 1.
    world.setTimeScale(0);
    world.run(10, 0.02f);
    EXPECT_TRUE(without("update").empty());
    EXPECT_EQ(clock->events.size(), 10u);  // updates go on
    world.setTimeScale(1);
    world.tick(0.02f);
    EXPECT_EQ(without("update").size(), 1u);
}

TEST_F(Timing, TimedCallsGoOnWhileTheHostIsDisabledOrInactiveAndEndWhenItIsDestroyed) {
    struct Case {
        const char* what;
        std::function<void(Pinger&)> silence;
    };
    const Case cases[] = {
        {"disabled", [](Pinger& p) { p.setEnabled(false); }},
        {"on an inactive object", [](Pinger& p) { p.gameObject().setActive(false); }},
        {"under an inactive parent",
         [](Pinger& p) {
             GameObject& parent = p.world().createObject("parent");
             p.transform().setParent(&parent.transform());
             parent.setActive(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world per case, so frame numbers start over. The first tick brings it to 0.02 s,
        // and calls due at 0.04, 0.06 and 0.08 s land in frames 2, 3 and 4.
        World w;
        std::vector<std::int64_t> pings;
        auto* host = w.createObject("host").addComponent<Pinger>();
        host->pings = &pings;
        w.tick(0.02f);
        host->invokeRepeating("Ping", 0.02f, 0.02f);
        c.silence(*host);
        w.run(3, 0.02f);
        EXPECT_EQ(pings, (std::vector<std::int64_t>{2, 3, 4}));
        EXPECT_TRUE(host->isInvoking("Ping"));
        // destroy does not take effect at once, so the call in frame 5 still fires. host must not
        // be used after the run below.
        w.destroy(host->gameObject());
        w.run(3, 0.02f);
        EXPECT_EQ(pings, (std::vector<std::int64_t>{2, 3, 4, 5}));  // the frame it went in, then no more
    }
}

TEST_F(Timing, AnUnknownInvokedOperationIsLogged) {
    clock->invoke("Nope", 0);
    world.tick(0.02f);
    EXPECT_TRUE(world.log().contains("Nope"));
}

TEST_F(Timing, RoutineFirstStepRunsInsideStartThenFollowsItsWaits) {
    clock->startRoutine(clock->Steps());
    EXPECT_EQ(clock->events, (std::vector<std::string>{"step1@1"}));
    // Frame 2 stands at 0.04 s, so the 0.1 s wait ends at 0.14 s, which is frame 7. Eight ticks go
    // on to frame 9 and would show a stray extra step.
    world.run(8, 0.02f);
    // step2 next frame (2); 0.1 s of game time later: frame 7; end of that same frame.
    EXPECT_EQ(without("update"), (std::vector<std::string>{"step1@1", "step2@2", "step3@7", "step4@7"}));
}

TEST_F(Timing, RoutinesStartByNameAndStopWhenTheObjectIsDeactivated) {
    EXPECT_NE(clock->startRoutine("Steps"), 0);
    const int id = clock->startRoutine(clock->Forever());
    EXPECT_NE(id, 0);
    world.tick(0.02f);
    clock->gameObject().setActive(false);
    // Deactivation ends both routines at once, without a tick. Activating again does not bring
    // them back, so the count of 1 below is the new routine alone.
    EXPECT_EQ(world.runningRoutineCount(), 0);
    world.tick(0.02f);
    clock->gameObject().setActive(true);
    EXPECT_NE(clock->startRoutine(clock->Forever()), 0);
    EXPECT_EQ(world.runningRoutineCount(), 1);
}

TEST_F(Timing, AFailingRoutineEndsWithALoggedError) {
    clock->startRoutine(clock->Failing());
    // The exception leaves the routine in its second step; tick must not pass it on, only log it
    // and drop the routine.
    world.run(3, 0.02f);
    EXPECT_EQ(world.runningRoutineCount(), 0);
    EXPECT_TRUE(world.log().contains("boom"));
}

TEST_F(Timing, FixedStepsFollowGameTimeAndSeeTheFixedFrameTime) {
    struct Fixed : Component {
        std::vector<float> dts;
        void fixedUpdate() override { dts.push_back(deltaTime()); }
    };
    auto* f = world.createObject("f").addComponent<Fixed>();
    world.tick(0.02f);  // start
    f->dts.clear();
    // 0.15 / 0.02 is 7.5, and steps are only run whole, so the half step is left over.
    world.run(3, 0.05f);  // 0.15 s → 7 steps of 0.02
    EXPECT_EQ(f->dts.size(), 7u);
    for (float dt : f->dts) EXPECT_FLOAT_EQ(dt, 0.02f);
    world.setTimeScale(0);
    world.run(3, 0.05f);
    EXPECT_EQ(f->dts.size(), 7u);
}

// What the world's registries hold, as a soak reads it: entries come and go with their owners.
TEST_F(Timing, TheCensusCountsWhatTheRegistriesHold) {
    const World::Census before = world.census();
    EXPECT_EQ(before.objects, 1u);
    EXPECT_EQ(before.components, 2u);  // the transform and the clock
    EXPECT_EQ(before.timedCalls, 0u);
    EXPECT_EQ(before.routines, 0u);
    GameObject& other = world.createObject("other");
    other.addComponent<Clock>();
    clock->invokeRepeating("Ping", 1, 1);
    clock->invoke("Ping", 5);
    clock->startRoutine(clock->Forever());
    const World::Census busy = world.census();
    EXPECT_EQ(busy.objects, 2u);
    EXPECT_EQ(busy.components, 4u);
    EXPECT_EQ(busy.timedCalls, 2u);
    EXPECT_EQ(busy.routines, 1u);
    // The ticks let the removal finish. What is left is other with its transform and Clock, hence
    // 1 object and 2 components.
    world.destroy(clock->gameObject());
    world.tick(0.02f);
    world.tick(0.02f);
    const World::Census after = world.census();
    EXPECT_EQ(after.objects, 1u);
    EXPECT_EQ(after.components, 2u);
    EXPECT_EQ(after.timedCalls, 0u);
    EXPECT_EQ(after.routines, 0u);
}

}  // namespace
}  // namespace engine
