#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh.h"

// The level's exit: while a player stands in its trigger it tells the game setup above it, which
// decides whether the level is complete.
struct PrEndLevelZone : engine::Component {
    engine::Ref<engine::Mesh> areaMesh;
    engine::Ref<engine::Mesh> textMesh;

    void onTriggerStay(engine::Collider& other) override;

    static void reflect(engine::TypeBuilder<PrEndLevelZone>& t);
};
