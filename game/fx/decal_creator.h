#pragma once

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/vector3.h"

// Drops a decal onto the surface below (or along any direction) when it starts, as a child of what
// was hit, turned and scaled at random.
struct PrDecalCreator : engine::Component {
    engine::Ref<engine::GameObject> DecalMesh;
    engine::Vector3 Direction = engine::Vector3::down();
    engine::Vector3 Offset = engine::Vector3::up() * 0.05f;
    float RandomRotation = 180;
    float RandomScale = 1;

    void start() override;

    static void reflect(engine::TypeBuilder<PrDecalCreator>& t);
};
