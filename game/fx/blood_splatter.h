#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/vector3.h"
#include "engine/render/particle_system.h"

// Sprays blood decals onto the level geometry around a hit character. The owner turns the splatter
// to face the hit before `Splat`, so the spray goes away from the shot.
struct PrBloodSplatter : engine::Component {
    engine::Ref<engine::Transform> rayDir;
    engine::Ref<engine::Transform> rayTarget;
    float directionRandom = 5;
    engine::Vector3 finalOrientation;
    int splatNumber = 5;
    engine::Ref<engine::ParticleSystem> particles;

    void start() override;
    void Splat();
    void RandomRotation();

    static void reflect(engine::TypeBuilder<PrBloodSplatter>& t);
};
