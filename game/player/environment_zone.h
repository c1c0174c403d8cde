#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"

// Marks a box region, on an object tagged "EnvZone", with the camera height a player's follow
// camera takes when the player enters it.
struct PrEnvironmentZone : engine::Component {
    float CameraHeight = 1;

    static void reflect(engine::TypeBuilder<PrEnvironmentZone>& t) {
        t.field("CameraHeight", &PrEnvironmentZone::CameraHeight);
    }
};
