/*
 * Simulates particles on the CPU. Each frame simulate() moves and expires the living particles,
 * then turns the elapsed time into new ones, by rate and by bursts. Both go through emit(), where
 * spawn() builds a particle from the start values and add() enforces maxParticles. Playback flags,
 * cycle time and the particle list share state_, which play() rewinds and simulate() advances.
 * onEnable() puts the system in the RenderWorld's list that drives simulate(); onDisable() takes
 * it out and empties it.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/render/render_world.h"

namespace engine {

namespace {

constexpr Vector3 kGravity{0, -9.81f, 0};

// A direction with polar angle drawn so directions spread evenly over the cap within maxAngle of +Z.
Vector3 directionInCone(Random& random, float maxAngleDeg) {
    const float cosMax = std::cos(mathf::clamp(maxAngleDeg, 0.0f, 180.0f) * mathf::Deg2Rad);
    // Equal steps in z cut equal areas from the unit sphere, so a uniform z gives the even spread;
    // a uniform angle would crowd directions around +Z. For 180 degrees z runs from -1 to 1, the
    // whole sphere.
    const float z = random.range(cosMax, 1.0f);
    const float around = random.range(0.0f, 2 * mathf::PI);
    const float side = std::sqrt(std::max(0.0f, 1 - z * z));
    return {side * std::cos(around), side * std::sin(around), z};
}

}  // namespace

void ParticleSystem::reflect(TypeBuilder<ParticleSystem>& t) {
    registerEnum<SimulationSpace>("SimulationSpace", {{"Local", SimulationSpace::Local}, {"World", SimulationSpace::World}});
    registerEnum<EmitShape>("EmitShape", {{"Cone", EmitShape::Cone}, {"Sphere", EmitShape::Sphere}, {"Point", EmitShape::Point}});
    t.field("duration", &ParticleSystem::duration, {0});
    t.field("loop", &ParticleSystem::loop);
    t.field("playOnAwake", &ParticleSystem::playOnAwake);
    t.field("startLifetime", &ParticleSystem::startLifetime, {0});
    t.field("startSpeed", &ParticleSystem::startSpeed);
    t.field("startSize", &ParticleSystem::startSize, {0});
    t.field("startColor", &ParticleSystem::startColor);
    t.field("gravityModifier", &ParticleSystem::gravityModifier);
    t.field("maxParticles", &ParticleSystem::maxParticles, {0, 100000});
    t.field("simulationSpace", &ParticleSystem::simulationSpace);
    t.field("rateOverTime", &ParticleSystem::rateOverTime, {0, 100000});
    t.field("bursts", &ParticleSystem::bursts);
    t.field("shape", &ParticleSystem::shape);
    t.field("shapeAngle", &ParticleSystem::shapeAngle, {0, 90});
    t.field("shapeRadius", &ParticleSystem::shapeRadius, {0});
    t.field("material", &ParticleSystem::material);
}

template <class F>
void ParticleSystem::forSystems(bool withChildren, F&& fn) {
    fn(*this);
    if (!withChildren) return;
    for (ParticleSystem* child : gameObject().getComponentsInChildren<ParticleSystem>()) {
        // Keeps fn from running twice on this system should the search return it along with its
        // descendants.
        if (child != this) fn(*child);
    }
}

void ParticleSystem::play(bool withChildren) {
    forSystems(withChildren, [](ParticleSystem& ps) {
        State& s = ps.state_.value;
        s.playing = true;
        s.emitting = true;
        s.time = 0;
        // Drops the fraction owed from an earlier run, so every start emits on the same schedule.
        s.emitDebt = 0;
    });
}

void ParticleSystem::stop(bool withChildren) {
    forSystems(withChildren, [](ParticleSystem& ps) {
        ps.state_.value.playing = false;
        ps.state_.value.emitting = false;
    });
}

void ParticleSystem::clear(bool withChildren) {
    forSystems(withChildren, [](ParticleSystem& ps) { ps.state_.value.particles.clear(); });
}

void ParticleSystem::emit(int count) {
    // spawn() needs the world's random generator, so nothing is emitted without a world.
    if (!hasWorld()) return;
    for (int i = 0; i < count; ++i) add(spawn());
}

void ParticleSystem::emit(const EmitParams& params, int count) {
    if (!hasWorld()) return;
    for (int i = 0; i < count; ++i) {
        Particle p = spawn();
        // Position and velocity are stored as given, without passing through the transform, so
        // both must already be in the simulation space.
        if (params.position) p.position = *params.position;
        if (params.rotation3D) p.rotation3D = *params.rotation3D;
        if (params.velocity) p.velocity = *params.velocity;
        if (params.startSize) p.size = *params.startSize;
        if (params.startColor) p.color = *params.startColor;
        // Both are set so the particle starts with its full life; simulate() counts down only
        // remainingLifetime.
        if (params.startLifetime) p.startLifetime = p.remainingLifetime = *params.startLifetime;
        add(p);
    }
}

void ParticleSystem::add(const Particle& p) {
    auto& list = state_.value.particles;
    // When the list is full the new particle is dropped and the older ones stay. Lowering
    // maxParticles removes nothing; it blocks new particles until enough have died.
    if (static_cast<int>(list.size()) < maxParticles) list.push_back(p);
}

Particle ParticleSystem::spawn() {
    Random& random = world().random();
    Vector3 position;
    Vector3 direction = Vector3::forward();
    switch (shape) {
        case EmitShape::Cone: {
            direction = directionInCone(random, shapeAngle);
            // Area grows with the square of the radius, so the root spreads points evenly over the
            // disc: a random 0.25 gives half the radius, which encloses a quarter of the area.
            const float r = shapeRadius * std::sqrt(random.value());
            const float around = random.range(0.0f, 2 * mathf::PI);
            position = {r * std::cos(around), r * std::sin(around), 0};
            break;
        }
        case EmitShape::Sphere:
            direction = directionInCone(random, 180);
            // Volume grows with the cube of the radius, hence the cube root: a random 0.125 gives
            // half the radius.
            position = direction * (shapeRadius * std::cbrt(random.value()));
            break;
        case EmitShape::Point: break;
    }
    Particle p;
    if (simulationSpace == SimulationSpace::World) {
        // World-space particles are placed once, at birth, and don't follow the object later. The
        // direction takes only the rotation, so the object's scale doesn't change the speed.
        position = transform().transformPoint(position);
        direction = transform().rotation() * direction;
    }
    p.position = position;
    p.velocity = direction * startSpeed;
    p.size = startSize;
    p.color = startColor;
    p.startLifetime = p.remainingLifetime = startLifetime;
    return p;
}

void ParticleSystem::emitBursts(float from, float to, bool includeEnd) {
    for (const ParticleBurst& b : bursts) {
        // The half-open range gives a burst on the border of two steps to just one of them: with
        // [0, 0.5) and [0.5, 1), a burst at 0.5 goes off in the second.
        if (b.time >= from && (b.time < to || (includeEnd && b.time == to))) emit(b.count);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    State& s = state_.value;
    // Local particles keep their velocity in the object's axes, so world gravity is turned into
    // those axes first.
    const Vector3 gravity = simulationSpace == SimulationSpace::World
                                ? kGravity * gravityModifier
                                : transform().inverseTransformDirection(kGravity) * gravityModifier;
    for (Particle& p : s.particles) {
        p.remainingLifetime -= dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go before emission, which frees their places under maxParticles for those
    // born in this step.
    std::erase_if(s.particles, [](const Particle& p) { return p.remainingLifetime <= 0; });

    if (s.playing && s.emitting) {
        const float from = s.time;
        s.time += dt;
        s.emitDebt += std::max(rateOverTime, 0.0f) * dt;
        // Only whole particles can be emitted, so the fraction is carried over: at 10 per second
        // and steps of 0.25 s, the first step owes 2.5 and emits 2, the next owes 3 and emits 3.
        const int due = static_cast<int>(s.emitDebt);
        s.emitDebt -= static_cast<float>(due);
        emit(due);
        if (s.time < duration) {
            emitBursts(from, s.time, false);
        } else if (loop && duration > 0) {
            // The step crossed the end of the cycle. With duration 5, a step of 0.5 from 4.75
            // fires bursts in [4.75, 5), wraps the time to 0.25 and fires those in [0, 0.25).
            emitBursts(from, duration, false);
            s.time = std::fmod(s.time - duration, duration);
            emitBursts(0, s.time, false);
        } else {
            // The last cycle ends here: bursts at its very end still go off.
            s.time = std::max(duration, from);
            // The time stops at duration, or stays at from if duration was lowered below it during
            // play, so the range never runs backwards.
            emitBursts(from, s.time, true);
            s.emitting = false;
        }
    }
    // Tested after emission, so particles from a final burst keep the system playing until they
    // die.
    if (s.playing && !s.emitting && s.particles.empty()) s.playing = false;
}

Vector3 ParticleSystem::worldPosition(const Particle& p) const {
    return simulationSpace == SimulationSpace::World ? p.position : transform().transformPoint(p.position);
}

void ParticleSystem::onEnable() {
    world().service<RenderWorld>().particleSystems().add(*this);
    // Starts this system alone; those on child objects follow their own playOnAwake.
    if (playOnAwake) play(false);
}

void ParticleSystem::onDisable() {
    world().service<RenderWorld>().particleSystems().remove(*this);
    stop(false);
    clear(false);
}

}  // namespace engine
