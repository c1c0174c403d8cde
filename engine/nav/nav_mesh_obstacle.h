#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/math/vector3.h"

namespace engine {

enum class NavMeshObstacleShape { Box, Cylinder };

// A shape that, while carving is on, cuts itself (widened by the baked agent radius) out of the
// navigation mesh; agents whose path crosses the changed area plan again. Sizes are in the object's
// local space; a box turns with the object's yaw. Changes to the fields or the placement take effect
// in the next navigation step. A non-carving obstacle does nothing.
struct NavMeshObstacle : Component {
    NavMeshObstacleShape shape = NavMeshObstacleShape::Box;
    Vector3 center = Vector3::zero();
    Vector3 size = Vector3::one();  // box
    float radius = 0.5f;            // cylinder
    float height = 2.0f;            // cylinder
    bool carving = false;

    NavMeshObstacle() = default;
    NavMeshObstacle(const NavMeshObstacle& other);

    static void reflect(TypeBuilder<NavMeshObstacle>& t);

    void onEnable() override;
    void onDisable() override;

private:
    friend class NavigationWorld;
    int slot_ = -1;
};

}  // namespace engine
