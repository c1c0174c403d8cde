#include "engine/nav/nav_mesh_settings.h"

namespace engine {

void NavMeshSettings::reflect(TypeBuilder<NavMeshSettings>& t) {
    t.field("agentRadius", &NavMeshSettings::agentRadius);
    t.field("agentHeight", &NavMeshSettings::agentHeight);
    t.field("agentClimb", &NavMeshSettings::agentClimb);
    t.field("agentSlope", &NavMeshSettings::agentSlope);
    t.field("cellSize", &NavMeshSettings::cellSize);
    t.field("cellHeight", &NavMeshSettings::cellHeight);
    t.field("tileSize", &NavMeshSettings::tileSize);
}

}  // namespace engine
