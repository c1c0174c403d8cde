/*
 * Casts scattered rays backward from the object and emits one particle as a mark where a ray meets
 * level geometry. start finds the particle system and builds two child transforms, the rays'
 * origin and the point they aim at, which then move with the object. For each ray Splat calls
 * RandomRotation, which leaves the direction in finalOrientation.
 */
#include "game/fx/blood_splatter.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace {

// Level geometry the blood sticks to: layers 0 and 8.
constexpr std::uint32_t kSplatLayers = 0x101;
constexpr float kSplatDistance = 10;
constexpr float kOrientationLength = 10;
constexpr float kSurfaceOffset = 0.025f;

}  // namespace

void PrBloodSplatter::start() {
    particles = getComponentInChildren<engine::ParticleSystem>();
    if (engine::ParticleSystem* p = particles.get()) {
        p->emit(1);
        p->clear();
    }
    engine::Transform& self = transform();
    engine::GameObject& dir = world().createObject("rayDir");
    dir.transform().setPosition(self.position() + self.up() * 1.5f - self.forward() * 0.5f);
    dir.transform().setRotation(self.rotation());
    dir.transform().setParent(&self);
    rayDir = &dir.transform();
    engine::GameObject& target = world().createObject("rayTarget");
    // Measured from the object, the rays start 1.5 up and 0.5 back and aim at a point 1 up and 2.5
    // back, so they lean gently downward.
    target.transform().setPosition(dir.transform().position() - dir.transform().forward() * 2.0f - self.up() * 0.5f);
    target.transform().setRotation(self.rotation());
    target.transform().setParent(&dir.transform());
    rayTarget = &target.transform();
}

void PrBloodSplatter::Splat() {
    engine::ParticleSystem* emitter = particles.get();
    if (!emitter || !rayDir || !rayTarget) return;
    auto& physics = world().service<engine::PhysicsWorld>();
    // This is a number of tries: a ray that misses or meets a character leaves no mark.
    for (int i = 0; i < splatNumber; ++i) {
        RandomRotation();
        engine::RaycastHit hit;
        if (!physics.raycast(rayDir->position(), finalOrientation, hit, kSplatDistance, kSplatLayers,
                             engine::QueryTriggers::Ignore))
            continue;
        if (hit.gameObject->compareTag("Player") || hit.gameObject->compareTag("Enemy")) continue;
        engine::Transform& t = emitter->transform();
        // Turned first, because the offset below runs along the new forward, which is the surface
        // normal; rotation3D is read from this transform too.
        t.setForward(hit.normal);
        t.setPosition(hit.point + t.forward() * kSurfaceOffset);
        engine::EmitParams params;
        // The random lift helps keep marks on one spot of floor from sharing a plane: with the
        // offset they end 0.035 to 0.055 above it.
        const engine::Vector3 at = t.position() + engine::Vector3::up() * world().random().range(0.01f, 0.03f);
        params.position = emitter->simulationSpace == engine::SimulationSpace::World ? at : t.inverseTransformPoint(at);
        params.rotation3D = t.eulerAngles();
        emitter->emit(params, 1);
    }
}

void PrBloodSplatter::RandomRotation() {
    engine::Random& random = world().random();
    const float dx = random.range(-directionRandom, directionRandom);
    // The vertical scatter only goes down: with directionRandom 0.5, y moves by -2 to 0 while x
    // and z stay within 0.5 of the target.
    const float dy = random.range(-4 * directionRandom, 0.0f);
    const float dz = random.range(-directionRandom, directionRandom);
    const engine::Vector3 aim = rayTarget->position() + engine::Vector3{dx, dy, dz};
    finalOrientation = (aim - rayDir->position()).normalized() * kOrientationLength;
}

void PrBloodSplatter::reflect(engine::TypeBuilder<PrBloodSplatter>& t) {
    t.field("rayDir", &PrBloodSplatter::rayDir);
    t.field("rayTarget", &PrBloodSplatter::rayTarget);
    t.field("directionRandom", &PrBloodSplatter::directionRandom);
    t.field("finalOrientation", &PrBloodSplatter::finalOrientation);
    t.field("splatNumber", &PrBloodSplatter::splatNumber);
    t.field("particles", &PrBloodSplatter::particles);
    t.operation("Splat", &PrBloodSplatter::Splat);
}
