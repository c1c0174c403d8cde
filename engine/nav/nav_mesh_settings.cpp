/*
 * Registers the bake settings with a range for each field; the bake passes the values through
 * sanitized() as well, so it does not rely on these ranges.
 */
#include "engine/nav/nav_mesh_settings.h"

namespace engine {

void NavMeshSettings::reflect(TypeBuilder<NavMeshSettings>& t) {
    t.field("agentRadius", &NavMeshSettings::agentRadius, {0, 100});
    t.field("agentHeight", &NavMeshSettings::agentHeight, {0.01, 100});
    t.field("agentClimb", &NavMeshSettings::agentClimb, {0, 100});
    t.field("agentSlope", &NavMeshSettings::agentSlope, {0, 90});
    t.field("cellSize", &NavMeshSettings::cellSize, {0.01, 10});
    t.field("cellHeight", &NavMeshSettings::cellHeight, {0.01, 10});
    t.field("tileSize", &NavMeshSettings::tileSize, {8, 1024});
}

}  // namespace engine
