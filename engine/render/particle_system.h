#pragma once

#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/render/material.h"
#include "engine/render/not_copied.h"

namespace engine {

enum class SimulationSpace { Local, World };
enum class EmitShape { Cone, Sphere, Point };

// A number of particles emitted at a time of each playback cycle.
struct ParticleBurst {
    float time = 0;
    int count = 1;
    static void reflect(TypeBuilder<ParticleBurst>& t) {
        t.field("time", &ParticleBurst::time);
        t.field("count", &ParticleBurst::count);
    }
};

struct Particle {
    Vector3 position;  // in the simulation space
    Vector3 velocity;
    Vector3 rotation3D;  // Euler degrees
    float size = 1;
    Color color = Color::white();
    float startLifetime = 1;
    float remainingLifetime = 1;
};

// Values that replace the system's start values for particles emitted by hand; unset ones keep them.
// The position is in the simulation space (world positions for a world-space decal system).
struct EmitParams {
    std::optional<Vector3> position;
    std::optional<Vector3> rotation3D;
    std::optional<Vector3> velocity;
    std::optional<float> startSize;
    std::optional<Color> startColor;
    std::optional<float> startLifetime;
};

// Particles simulated on the CPU with the world's frame time, so they freeze while the time scale is 0.
// While playing it emits over time and in bursts through cycles of `duration` seconds (repeating with
// `loop`); particles live their lifetime whether or not it plays.
class ParticleSystem : public Component {
public:
    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;  // plays each time it comes up
    float startLifetime = 5;
    float startSpeed = 5;
    float startSize = 1;
    Color startColor = Color::white();
    float gravityModifier = 0;
    int maxParticles = 1000;
    SimulationSpace simulationSpace = SimulationSpace::Local;
    float rateOverTime = 10;  // particles per second while playing
    std::vector<ParticleBurst> bursts;
    EmitShape shape = EmitShape::Cone;
    float shapeAngle = 25;  // cone half angle around the object's forward, degrees
    float shapeRadius = 1;  // cone base or sphere radius
    Ref<Material> material;

    // Starts a playback cycle from its beginning (also when already playing); particles alive stay.
    // withChildren: also the systems on this object's active descendants, as for stop and clear.
    void play(bool withChildren = true);
    // Stops emitting; particles alive live out their lifetime.
    void stop(bool withChildren = true);
    // Removes every particle.
    void clear(bool withChildren = true);
    void emit(int count);
    void emit(const EmitParams& params, int count = 1);

    // Playing until stopped, or until a cycle without loop has ended and its last particle died.
    bool isPlaying() const { return state_.value.playing; }
    bool isEmitting() const { return state_.value.playing && state_.value.emitting; }
    // Seconds into the current cycle.
    float playbackTime() const { return state_.value.time; }
    int particleCount() const { return static_cast<int>(state_.value.particles.size()); }
    const std::vector<Particle>& particles() const { return state_.value.particles; }
    // A particle's place in world space.
    Vector3 worldPosition(const Particle& p) const;

    // Advances emission and particles by dt seconds of game time (the render world calls it each frame).
    void simulate(float dt);

    void onEnable() override;
    void onDisable() override;

    static void reflect(TypeBuilder<ParticleSystem>& t);

private:
    template <class F> void forSystems(bool withChildren, F&& fn);
    // Bursts due in [from, to), or [from, to] with includeEnd.
    void emitBursts(float from, float to, bool includeEnd);
    // A particle with the start values at a random place and direction of the shape.
    Particle spawn();
    void add(const Particle& p);

    struct State {
        std::vector<Particle> particles;
        bool playing = false;
        bool emitting = false;
        float time = 0;
        float emitDebt = 0;  // fraction of a particle owed by the emission rate
    };
    NotCopied<State> state_;  // a copy starts stopped and empty
};

}  // namespace engine
