/*
 * Checks the life of particles: how they are emitted by hand, by rate and by burst, how they move
 * and age with world time, and how playing, stopping and clearing behave. Each test gets its
 * system from make(), which silences automatic emission, and then advances the world by fixed
 * steps so that the counts can be worked out exactly. Emission needs a playing system, while
 * particles already alive go on moving and ageing without one. Deactivating the object ends both.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/particle_system.h"
#include "engine/render/register.h"
#include "engine/render/render_world.h"

namespace engine {
namespace {

class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override { registerRenderTypes(); }

    // A system set up while its object is inactive, so playOnAwake sees the configuration.
    ParticleSystem& make(const std::function<void(ParticleSystem&)>& configure, Transform* parent = nullptr) {
        GameObject& g = world.createObject("Effect");
        if (parent) g.transform().setParent(parent);
        // The object has to be inactive before the component is added, or the system would come up
        // with its defaults before configure has run.
        g.setActive(false);
        auto* ps = g.addComponent<ParticleSystem>();
        ps->playOnAwake = false;
        // With no rate and no automatic play, the counts in a test come only from what that test
        // asks for.
        ps->rateOverTime = 0;
        ps->startLifetime = 1;
        configure(*ps);
        g.setActive(true);
        return *ps;
    }

    World world;
};

TEST_F(ParticleTest, EmittedParticlesStartWithTheStartValuesAndAge) {
    ParticleSystem& ps = make([](ParticleSystem& p) {
        p.startLifetime = 2;
        p.startSpeed = 3;
        p.startSize = 0.25f;
        p.startColor = Color::red();
    });
    ps.emit(5);
    ASSERT_EQ(ps.particleCount(), 5);
    for (const Particle& p : ps.particles()) {
        EXPECT_FLOAT_EQ(p.remainingLifetime, 2);
        EXPECT_FLOAT_EQ(p.size, 0.25f);
        EXPECT_EQ(p.color, Color::red());
        EXPECT_NEAR(p.velocity.magnitude(), 3, 1e-4f);
        EXPECT_GE(Vector3::angle(p.velocity, Vector3::forward()), 0);
        // Directions are spread within a cone around forward, so only the limits of the angle can
        // be checked; the extra 0.01 absorbs rounding.
        EXPECT_LE(Vector3::angle(p.velocity, Vector3::forward()), ps.shapeAngle + 0.01f);
    }
    EXPECT_FALSE(ps.isPlaying()) << "emitting by hand does not play";

    // Copied by value, because the tick below changes the particles in place.
    const Particle before = ps.particles().front();
    world.tick(0.5f);
    const Particle& after = ps.particles().front();
    EXPECT_FLOAT_EQ(after.remainingLifetime, 1.5f);
    EXPECT_TRUE(Vector3::approximately(after.position, before.position + before.velocity * 0.5f));
}

TEST_F(ParticleTest, ParticlesDieAtTheEndOfTheirLifetime) {
    ParticleSystem& ps = make([](ParticleSystem& p) { p.startLifetime = 0.5f; });
    ps.emit(3);
    world.tick(0.25f);
    EXPECT_EQ(ps.particleCount(), 3);
    // The total age is now 0.55, just past the lifetime of 0.5.
    world.tick(0.3f);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(ParticleTest, NothingMovesOrAgesOrEmitsWhileTimeIsFrozen) {
    ParticleSystem& ps = make([](ParticleSystem& p) {
        p.rateOverTime = 40;
        p.gravityModifier = 1;
    });
    ps.emit(2);
    ps.play();
    world.setTimeScale(0);
    const std::vector<Particle> before = ps.particles();
    // Twenty steps of 0.1 would be two seconds, longer than the one-second lifetime, if frozen
    // time still counted.
    world.run(20, 0.1f);

    ASSERT_EQ(ps.particleCount(), 2);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(ps.particles()[i].position, before[i].position);
        EXPECT_EQ(ps.particles()[i].remainingLifetime, before[i].remainingLifetime);
    }
    EXPECT_EQ(ps.playbackTime(), 0);
    world.setTimeScale(1);
    // At 40 a second, 0.125 seconds give 5 new particles. A larger number would mean that emission
    // had been saved up during the freeze.
    world.tick(0.125f);
    EXPECT_EQ(ps.particleCount(), 2 + 5);
}

TEST_F(ParticleTest, RateOverTimeEmitsWhilePlayingAndStopEndsIt) {
    ParticleSystem& ps = make([](ParticleSystem& p) {
        p.rateOverTime = 8;
        p.startLifetime = 10;
    });
    ps.play();
    // Four steps of 0.125 make half a second, so a rate of 8 gives 4. The long lifetime keeps
    // deaths out of the count.
    world.run(4, 0.125f);
    EXPECT_EQ(ps.particleCount(), 4);
    EXPECT_TRUE(ps.isPlaying());

    ps.stop();
    EXPECT_FALSE(ps.isPlaying());
    world.run(4, 0.125f);
    EXPECT_EQ(ps.particleCount(), 4) << "stopping keeps the particles alive";
    ps.clear();
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(ParticleTest, OneCycleWithoutLoopPlaysUntilItsLastParticleDies) {
    ParticleSystem& ps = make([](ParticleSystem& p) {
        p.duration = 0.5f;
        p.loop = false;
        p.bursts = {{0, 3}, {0.5f, 2}};
    });
    ps.play();
    world.tick(0.25f);
    EXPECT_EQ(ps.particleCount(), 3);
    world.tick(0.25f);
    EXPECT_EQ(ps.particleCount(), 5) << "a burst at the very end of the cycle still goes off";
    // Emission ends with the cycle at 0.5, but the system counts as playing for as long as a
    // particle lives.
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying());
    world.run(3, 0.25f);  // t = 1.25: the first three have died
    EXPECT_EQ(ps.particleCount(), 2);
    EXPECT_TRUE(ps.isPlaying());
    // The second burst went off at 0.5 with a life of one second, so at 1.75 nothing is left.
    world.tick(0.5f);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticleTest, LoopingCyclesRepeatTheirBursts) {
    ParticleSystem& ps = make([](ParticleSystem& p) {
        p.duration = 0.5f;
        p.startLifetime = 10;
        p.bursts = {{0, 2}};
    });
    ps.play();
    world.run(5, 0.25f);  // bursts at 0, 0.5 and 1.0
    EXPECT_EQ(ps.particleCount(), 6);
    // Playback time is the time within the cycle: 1.25 seconds less two cycles of 0.5 leave 0.25.
    EXPECT_FLOAT_EQ(ps.playbackTime(), 0.25f);
}

TEST_F(ParticleTest, PlayRestartsTheCycleAndReachesChildren) {
    ParticleSystem& parent = make([](ParticleSystem& p) {
        p.duration = 1;
        p.bursts = {{0, 1}};
        p.startLifetime = 10;
    });
    ParticleSystem& child = make([](ParticleSystem& p) { p.bursts = {{0, 1}}; }, &parent.transform());

    parent.play();
    EXPECT_TRUE(child.isPlaying());
    world.tick(0.5f);
    parent.play();
    EXPECT_EQ(parent.playbackTime(), 0);
    world.tick(0.1f);
    // The particle of the first cycle lives 10 seconds and survives the restart, so the new burst
    // makes two.
    EXPECT_EQ(parent.particleCount(), 2) << "the restarted cycle bursts again";

    // The argument limits the stop to this system. Without one, play and clear reach the children
    // as well.
    parent.stop(false);
    EXPECT_FALSE(parent.isPlaying());
    EXPECT_TRUE(child.isPlaying());
    parent.clear();
    EXPECT_EQ(child.particleCount(), 0);
}

TEST_F(ParticleTest, EmitWithParamsPlacesWorldSpaceDecals) {
    ParticleSystem& ps = make([](ParticleSystem& p) {
        p.simulationSpace = SimulationSpace::World;
        p.startLifetime = 1000;
    });
    // The system is moved before and after emission. In world space the given position is used as
    // it is, so neither move may shift the decal.
    ps.transform().setPosition({50, 0, 50});
    EmitParams splat;
    splat.position = Vector3{1, 0.01f, 2};
    splat.rotation3D = Vector3{90, 30, 0};
    splat.velocity = Vector3::zero();
    splat.startSize = 0.4f;
    ps.emit(splat);
    ps.transform().setPosition({-50, 0, 0});
    world.run(10, 0.1f);

    ASSERT_EQ(ps.particleCount(), 1);
    const Particle& p = ps.particles().front();
    EXPECT_EQ(ps.worldPosition(p), (Vector3{1, 0.01f, 2}));
    EXPECT_EQ(p.rotation3D, (Vector3{90, 30, 0}));
    EXPECT_FLOAT_EQ(p.size, 0.4f);
}

TEST_F(ParticleTest, LocalParticlesFollowTheirSystemAndGravityPullsThemDown) {
    ParticleSystem& ps = make([](ParticleSystem& p) {
        p.shape = EmitShape::Point;
        p.startSpeed = 0;
        p.gravityModifier = 1;
    });
    ps.emit(1);
    // Moved after the particle was emitted: a local particle goes along with its system, so its
    // height starts from 10.
    ps.transform().setPosition({0, 10, 0});
    world.tick(0.5f);
    const Particle& p = ps.particles().front();
    EXPECT_NEAR(p.velocity.y, -9.81f * 0.5f, 1e-4f);
    // The velocity is updated first and then used for the whole step: -4.905 times 0.5 moves the
    // particle down by 2.4525, to about 7.55.
    EXPECT_NEAR(ps.worldPosition(p).y, 10 - 9.81f * 0.25f, 1e-4f);
}

TEST_F(ParticleTest, MaxParticlesCapsEmission) {
    ParticleSystem& ps = make([](ParticleSystem& p) { p.maxParticles = 4; });
    ps.emit(10);
    EXPECT_EQ(ps.particleCount(), 4);
}

TEST_F(ParticleTest, PlayOnAwakePlaysEachTimeItComesUpAndDeactivatingClears) {
    ParticleSystem& ps = make([](ParticleSystem& p) {
        // Overrides the default set by make(). It takes effect when make() activates the object,
        // so the system is already playing on return.
        p.playOnAwake = true;
        p.rateOverTime = 10;
    });
    EXPECT_TRUE(ps.isPlaying());
    world.tick(0.5f);
    EXPECT_EQ(ps.particleCount(), 5);
    EXPECT_EQ(world.service<RenderWorld>().particleSystems().items(), (std::vector<ParticleSystem*>{&ps}));

    ps.gameObject().setActive(false);
    // Deactivating discards the particles, stops play and takes the system off the render world's
    // list; coming up again starts it afresh.
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_TRUE(world.service<RenderWorld>().particleSystems().items().empty());
    ps.gameObject().setActive(true);
    EXPECT_TRUE(ps.isPlaying());
}

TEST_F(ParticleTest, CloneStartsStoppedAndEmpty) {
    ParticleSystem& ps = make([](ParticleSystem& p) { p.startLifetime = 5; });
    ps.emit(3);
    ps.play();
    // The original is playing and has three particles, yet only its configuration is copied, as
    // the lifetime of 5 shows.
    ParticleSystem& copy = world.instantiate(ps);
    EXPECT_EQ(copy.particleCount(), 0);
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_EQ(copy.startLifetime, 5);
}

}  // namespace
}  // namespace engine
