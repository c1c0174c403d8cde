#pragma once

#include <vector>

#include "engine/math/vector3.h"

namespace engine {

// A component that can describe its solid shape as world-space triangles (colliders, meshes).
// Navigation bakes its walkable surface from those found on static objects.
class GeometrySource {
public:
    virtual ~GeometrySource() = default;
    // Appends triangles (three indices each, into `vertices`) in world space.
    virtual void appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const = 0;
};

}  // namespace engine
