/*
 * Component side of a navigation agent: it holds the settings, while path, velocity and crowd
 * state live in a slot of the NavigationWorld service. Enabling registers the agent and stores the
 * slot index, and disabling gives it back. Between the two, calls go through withSlot, which finds
 * the service and hands over the slot, or returns a fallback. Reads therefore work on a disabled
 * agent, and commands given to it are dropped.
 */
#include "engine/nav/nav_mesh_agent.h"

#include "engine/core/world.h"
#include "engine/nav/detail/navigation_impl.h"

namespace engine {

// Runs fn on this agent's slot, or returns otherwise when the agent is not registered or has no
// world or service. The slot is a reference into a vector that can grow as agents are added, so fn
// must not keep it. Callers with nothing to return pass a dummy 0.
template <class R, class F>
R NavMeshAgent::withSlot(R otherwise, F&& fn) const {
    if (slot_ < 0 || !hasWorld()) return otherwise;
    NavigationWorld* nav = world().findService<NavigationWorld>();
    if (!nav) return otherwise;
    NavigationWorld::Impl& m = *nav->impl_;
    return fn(m, m.agents[static_cast<std::size_t>(slot_)]);
}

// Copies the settings but not slot_. A copy that shared the slot would steer the original, and
// disabling either would release the slot for both.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& other)
    : Component(other),
      speed(other.speed),
      angularSpeed(other.angularSpeed),
      acceleration(other.acceleration),
      stoppingDistance(other.stoppingDistance),
      radius(other.radius),
      height(other.height),
      updatePosition(other.updatePosition),
      updateRotation(other.updateRotation),
      isStopped(other.isStopped) {}

// Registers the same nine settings the copy constructor carries; slot_ is runtime state and stays
// out.
void NavMeshAgent::reflect(TypeBuilder<NavMeshAgent>& t) {
    t.field("speed", &NavMeshAgent::speed, {0});
    t.field("angularSpeed", &NavMeshAgent::angularSpeed, {0});
    t.field("acceleration", &NavMeshAgent::acceleration, {0});
    t.field("stoppingDistance", &NavMeshAgent::stoppingDistance, {0});
    t.field("radius", &NavMeshAgent::radius, {0});
    t.field("height", &NavMeshAgent::height, {0});
    t.field("updatePosition", &NavMeshAgent::updatePosition);
    t.field("updateRotation", &NavMeshAgent::updateRotation);
    t.field("isStopped", &NavMeshAgent::isStopped);
}

void NavMeshAgent::onEnable() {
    // The guard keeps a repeated enable from taking a second slot and losing track of the first.
    if (slot_ < 0) slot_ = world().service<NavigationWorld>().impl_->addAgent(*this);
}

void NavMeshAgent::onDisable() {
    if (slot_ < 0) return;
    // The service may be gone already; then only the index is cleared.
    if (NavigationWorld* nav = world().findService<NavigationWorld>()) nav->impl_->removeAgent(slot_);
    slot_ = -1;
}

bool NavMeshAgent::setDestination(const Vector3& target) {
    return withSlot(false, [&](NavigationWorld::Impl& m, nav_detail::AgentSlot& s) {
        return m.setDestination(s, target, false);
    });
}

Vector3 NavMeshAgent::destination() const {
    return withSlot(transform().position(), [&](NavigationWorld::Impl&, nav_detail::AgentSlot& s) {
        // Without a destination this is the agent's own position, so the result alone does not
        // tell whether one is set.
        return s.hasDestination ? s.destination : transform().position();
    });
}

bool NavMeshAgent::calculatePath(const Vector3& target, NavMeshPath& path) const {
    // Cleared first, so an early failure does not leave an older path in the caller's object.
    path.clear();
    return withSlot(false, [&](NavigationWorld::Impl& m, nav_detail::AgentSlot& s) {
        const dtCrowdAgent* ag = m.crowdAgent(s);
        if (!ag) return false;
        nav_detail::PlannedPath plan;
        // Planning starts from the polygon and position the crowd holds for the agent, not from
        // the transform. The result goes to a local plan, so the route being followed is
        // unchanged.
        if (!m.planPath(ag->corridor.getFirstPoly(), ag->npos, target, plan)) return false;
        m.cornersOf(plan, path);
        // A partial path returns false too; path.status tells it apart from a failed search.
        return path.status == NavMeshPathStatus::Complete;
    });
}

void NavMeshAgent::resetPath() {
    withSlot(0, [&](NavigationWorld::Impl& m, nav_detail::AgentSlot& s) {
        // Both steps are needed: destination() looks at hasDestination, not at the path.
        m.clearPath(s);
        s.hasDestination = false;
        return 0;
    });
}

bool NavMeshAgent::hasPath() const {
    return withSlot(false, [](NavigationWorld::Impl&, nav_detail::AgentSlot& s) { return s.hasPath; });
}

bool NavMeshAgent::pathPending() const {
    return withSlot(false, [](NavigationWorld::Impl& m, nav_detail::AgentSlot& s) {
        const dtCrowdAgent* ag = m.crowdAgent(s);
        // These three states cover a request from being made, through waiting for a place in the
        // queue, to waiting for the search result.
        return ag && (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                      ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                      ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
    });
}

NavMeshPathStatus NavMeshAgent::pathStatus() const {
    return withSlot(NavMeshPathStatus::Invalid, [](NavigationWorld::Impl&, nav_detail::AgentSlot& s) {
        return s.hasPath ? s.status : NavMeshPathStatus::Invalid;
    });
}

NavMeshPath NavMeshAgent::path() const {
    return withSlot(NavMeshPath{}, [](NavigationWorld::Impl& m, nav_detail::AgentSlot& s) {
        NavMeshPath out;
        dtCrowdAgent* ag = m.crowdAgent(s);
        if (!ag || !s.hasPath) return out;
        // Three floats per corner, for at most kMaxPathPolys corners.
        std::array<float, nav_detail::kMaxPathPolys * 3> verts{};
        std::array<unsigned char, nav_detail::kMaxPathPolys> flags{};
        std::array<dtPolyRef, nav_detail::kMaxPathPolys> refs{};
        const int n = ag->corridor.findCorners(verts.data(), flags.data(), refs.data(), nav_detail::kMaxPathPolys,
                                               m.query.get(), &m.filter);
        out.status = s.status;
        // The agent's position goes in front of the corners still ahead, so 3 corners found give 4
        // points.
        out.corners.push_back(Vector3{ag->npos[0], ag->npos[1], ag->npos[2]});
        for (int i = 0; i < n; ++i) {
            const float* c = &verts[static_cast<std::size_t>(i) * 3];
            out.corners.push_back({c[0], c[1], c[2]});
        }
        return out;
    });
}

float NavMeshAgent::remainingDistance() const {
    return withSlot(0.0f, [](NavigationWorld::Impl& m, nav_detail::AgentSlot& s) { return m.remainingDistance(s); });
}

Vector3 NavMeshAgent::velocity() const {
    return withSlot(Vector3::zero(), [](NavigationWorld::Impl& m, nav_detail::AgentSlot& s) {
        // A velocity set by the caller takes precedence while its flag is up, so it reads back at
        // once instead of the crowd's older value.
        if (s.velocitySet) return s.setVelocity;
        const dtCrowdAgent* ag = m.crowdAgent(s);
        return ag ? Vector3{ag->vel[0], ag->vel[1], ag->vel[2]} : Vector3::zero();
    });
}

void NavMeshAgent::setVelocity(const Vector3& v) {
    // NaN or infinity is ignored, and the previous velocity stays in force.
    if (!mathf::isFinite(v)) return;
    withSlot(0, [&](NavigationWorld::Impl&, nav_detail::AgentSlot& s) {
        s.velocitySet = true;
        s.setVelocity = v;
        return 0;
    });
}

Vector3 NavMeshAgent::nextPosition() const {
    return withSlot(transform().position(), [&](NavigationWorld::Impl& m, nav_detail::AgentSlot& s) {
        const dtCrowdAgent* ag = m.crowdAgent(s);
        // This is the crowd's position, which can differ from the transform, for instance when
        // updatePosition is off.
        return ag ? Vector3{ag->npos[0], ag->npos[1], ag->npos[2]} : transform().position();
    });
}

bool NavMeshAgent::warp(const Vector3& position) {
    return withSlot(false, [&](NavigationWorld::Impl& m, nav_detail::AgentSlot& s) { return m.warp(s, position); });
}

bool NavMeshAgent::isOnNavMesh() const {
    return withSlot(false, [](NavigationWorld::Impl& m, nav_detail::AgentSlot& s) {
        const dtCrowdAgent* ag = m.crowdAgent(s);
        // An agent crossing an off-mesh link is in another state and counts as not on the mesh.
        return ag && ag->state == DT_CROWDAGENT_STATE_WALKING;
    });
}

}  // namespace engine
