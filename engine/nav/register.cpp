/*
 * Puts the navigation components and the obstacle shape names in the type registry, in one
 * function-local static initialiser that runs on the first call only, even when threads race.
 */
#include "engine/nav/register.h"

#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_settings.h"

namespace engine {

void registerNavTypes() {
    static const bool once = [] {
        registerEnum<NavMeshObstacleShape>(
            "NavMeshObstacleShape", {{"Box", NavMeshObstacleShape::Box}, {"Cylinder", NavMeshObstacleShape::Cylinder}});
        registerType<NavMeshSettings>("NavMeshSettings");
        registerType<NavMeshAgent>("NavMeshAgent");
        registerType<NavMeshObstacle>("NavMeshObstacle");
        return true;
    }();
    (void)once;
}

}  // namespace engine
