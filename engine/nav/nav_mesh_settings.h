#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace engine {

// How a scene's navigation mesh is baked; put on any object of the scene. Lengths are metres, the
// slope is in degrees and the tile size counts cells along a tile's side. Without one, bakes use these
// defaults.
struct NavMeshSettings : Component {
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentClimb = 0.4f;
    float agentSlope = 45.0f;
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    int tileSize = 32;

    static void reflect(TypeBuilder<NavMeshSettings>& t);
};

}  // namespace engine
