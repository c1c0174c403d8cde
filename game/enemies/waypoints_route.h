#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/render/mesh.h"

// An ordered list of points and a wait time that enemies copy at start and walk.
struct PrWaypointsRoute : engine::Component {
    std::vector<engine::Ref<engine::Transform>> waypoints;
    float timeToWait = 3;
    engine::Ref<engine::Mesh> waypointMesh;
    bool oneWayPath = false;

    static void reflect(engine::TypeBuilder<PrWaypointsRoute>& t) {
        t.field("waypoints", &PrWaypointsRoute::waypoints);
        t.field("timeToWait", &PrWaypointsRoute::timeToWait);
        t.field("waypointMesh", &PrWaypointsRoute::waypointMesh);
        t.field("oneWayPath", &PrWaypointsRoute::oneWayPath);
    }
};
