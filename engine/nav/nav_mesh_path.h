#pragma once

#include <vector>

#include "engine/math/vector3.h"

namespace engine {

// Complete: the path ends at the requested point. Partial: it ends at the reachable point nearest to
// it. Invalid: no path (no mesh, or a point with no mesh nearby).
enum class NavMeshPathStatus { Complete, Partial, Invalid };

// A path as the corners an agent walks through, start and end included.
struct NavMeshPath {
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
    std::vector<Vector3> corners;

    // Summed length of the segments between the corners.
    float length() const;
    void clear() {
        status = NavMeshPathStatus::Invalid;
        corners.clear();
    }
};

// The result of a nearest-point query on the navigation mesh.
struct NavMeshHit {
    bool hit = false;
    Vector3 position;
    float distance = 0;
};

}  // namespace engine
