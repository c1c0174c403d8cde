#pragma once

// Internal to engine_nav: the navigation service's state, shared by the service and its components.

#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/math/mathf.h"
#include "engine/nav/detail/tile_cache_bake.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/navigation_world.h"

namespace engine {

namespace nav_detail {

inline constexpr int kMaxPathPolys = 256;
inline constexpr int kMaxAgents = 1024;

struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

struct PlannedPath {
    std::array<dtPolyRef, kMaxPathPolys> polys{};
    int count = 0;
    float start[3] = {0, 0, 0};
    float end[3] = {0, 0, 0};
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
};

struct AgentSlot {
    NavMeshAgent* agent = nullptr;
    int crowdIndex = -1;  // -1 until placed on the mesh
    bool hasDestination = false;
    Vector3 destination;
    Vector3 plannedDestination;  // where the last full path search aimed
    bool hasPath = false;
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
    bool arrived = false;
    bool nearEnd = false;  // close enough to the path's end to steer straight at it
    float brakingSpeed = mathf::Infinity;
    bool velocitySet = false;
    Vector3 setVelocity;
    Vector3 lastWritten;     // the position this service last gave the transform
    Vector3 stepStart;       // where the agent stood before this frame's step
    bool cornersFresh = false;  // the crowd's corners belong to the current path
    bool placementFailed = false;
    mutable bool remainingValid = false;
    mutable float remaining = 0;
};

// World-space description of a carving shape, compared to notice changes.
struct CarveShape {
    NavMeshObstacleShape shape = NavMeshObstacleShape::Box;
    Vector3 center;       // box centre, or cylinder base centre
    Vector3 halfExtents;  // box
    float yawDegrees = 0; // box
    float radius = 0;     // cylinder
    float height = 0;     // cylinder
};

struct ObstacleSlot {
    NavMeshObstacle* obstacle = nullptr;
    dtObstacleRef ref = 0;
    CarveShape applied;
};

}  // namespace nav_detail

struct NavigationWorld::Impl {
    explicit Impl(World& w);

    World& world;
    int channel;
    bool bakeAttempted = false;
    NavMeshStats stats;
    std::unique_ptr<nav_detail::BakedMesh> mesh;
    std::unique_ptr<dtNavMeshQuery, nav_detail::QueryDeleter> query;
    std::unique_ptr<dtCrowd, nav_detail::CrowdDeleter> crowd;
    dtQueryFilter filter;

    std::vector<nav_detail::AgentSlot> agents;
    std::vector<int> freeAgentSlots;
    std::vector<int> slotOfCrowdIndex;
    std::unordered_map<const Transform*, int> agentOfTransform;
    std::vector<nav_detail::ObstacleSlot> obstacles;
    std::vector<int> freeObstacleSlots;
    std::vector<dtObstacleRef> pendingRemovals;
    bool tilesChanging = false;
    std::vector<dtCrowdAgent*> scratchAgents;

    // ---- agents ----
    int addAgent(NavMeshAgent& agent);
    void removeAgent(int slot);
    void place(nav_detail::AgentSlot& s, const Vector3& position);
    void unplace(nav_detail::AgentSlot& s);
    dtCrowdAgentParams paramsOf(const nav_detail::AgentSlot& s) const;
    dtCrowdAgent* crowdAgent(const nav_detail::AgentSlot& s) const;
    bool setDestination(nav_detail::AgentSlot& s, const Vector3& target, bool replanFully);
    void clearPath(nav_detail::AgentSlot& s);
    float remainingDistance(const nav_detail::AgentSlot& s) const;
    bool moveAgentTo(nav_detail::AgentSlot& s, const Vector3& position);
    bool warp(nav_detail::AgentSlot& s, const Vector3& position);

    // ---- obstacles ----
    int addObstacle(NavMeshObstacle& obstacle);
    void removeObstacle(int slot);
    void updateCarving();
    void replanAfterCarving();

    // ---- queries ----
    dtPolyRef nearestPoly(const Vector3& point, const float* halfExtents, float* nearest) const;
    bool planPath(dtPolyRef startRef, const float* startPos, const Vector3& target, nav_detail::PlannedPath& out) const;
    void cornersOf(const nav_detail::PlannedPath& plan, NavMeshPath& path) const;

    // ---- frame ----
    void bake();
    void step(float dt);
    void separateOverlaps();
    void writeTransforms(float dt);
};

}  // namespace engine
