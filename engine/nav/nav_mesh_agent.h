#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/math/vector3.h"
#include "engine/nav/nav_mesh_path.h"

namespace engine {

class NavigationWorld;

// Walks its object over the navigation mesh, avoiding other agents. Enabling the component places it
// at the mesh point nearest to the object; disabling or destroying it takes it off the mesh.
//
// Paths are computed when the destination is set, so pathPending() is false right after
// setDestination(). A destination off the mesh stands for the mesh point nearest to it (searched
// 5 m across and 10 m up and down); when that point is out of reach the path leads to the reachable
// point nearest to it (Partial). With no mesh near the destination, setDestination() returns false
// and the agent has no path. remainingDistance() is the distance left along the path, reading exactly 0
// before any destination, without a path and once the agent is within a few centimetres of the path's
// end. The path is kept after arrival (hasPath() stays true).
//
// Each frame the agent writes its object's position (updatePosition) and, while it moves, turns the
// object towards the direction its path steers it at angularSpeed degrees per second
// (updateRotation). Writing the object's position from code moves the agent there and keeps its
// destination. setVelocity() moves the agent by that velocity in the next navigation step instead of
// the path's; a zero velocity holds it in place.
class NavMeshAgent : public Component {
public:
    float speed = 3.5f;              // top speed along the path, m/s
    float angularSpeed = 120.0f;     // degrees per second
    float acceleration = 8.0f;       // m/s²; also the braking when stopped or arrived
    float stoppingDistance = 0.0f;   // stops once the remaining distance is this small
    float radius = 0.5f;             // for avoiding other agents
    float height = 2.0f;
    bool updatePosition = true;
    bool updateRotation = true;
    bool isStopped = false;          // brakes to a stand and keeps the path

    NavMeshAgent() = default;
    NavMeshAgent(const NavMeshAgent& other);

    static void reflect(TypeBuilder<NavMeshAgent>& t);

    void onEnable() override;
    void onDisable() override;

    // False when the agent is not on the mesh or the point has no mesh nearby.
    bool setDestination(const Vector3& target);
    // The destination last asked for (as given), or the agent's position when it has none.
    Vector3 destination() const;
    // A path from the agent to target without following it; true only when it is Complete.
    bool calculatePath(const Vector3& target, NavMeshPath& path) const;
    void resetPath();

    bool hasPath() const;
    bool pathPending() const;
    NavMeshPathStatus pathStatus() const;
    // The corners from the agent to the end of its path (Invalid and empty without one).
    NavMeshPath path() const;
    float remainingDistance() const;

    Vector3 velocity() const;
    void setVelocity(const Vector3& v);
    // Where the simulation has the agent, even when updatePosition is off.
    Vector3 nextPosition() const;
    // Moves the agent to the mesh point nearest to position, keeping its destination.
    bool warp(const Vector3& position);
    bool isOnNavMesh() const;

private:
    friend class NavigationWorld;
    // fn(service state, agent state) while the agent is enabled, else `otherwise`.
    template <class R, class F> R withSlot(R otherwise, F&& fn) const;
    int slot_ = -1;  // place in the navigation service while enabled
};

}  // namespace engine
