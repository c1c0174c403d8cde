#pragma once

namespace engine {

// Registers the navigation component types (NavMeshAgent, NavMeshObstacle, NavMeshSettings) and the
// obstacle shape names for content files. Calling it again does nothing.
void registerNavTypes();

}  // namespace engine
