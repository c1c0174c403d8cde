/*
 * Bakes a walkable mesh from the world's static geometry and moves agents over it with a Detour
 * crowd. Components register into slots, and a slot has a crowd index only while its agent is
 * placed on the mesh. Each frame takes in moves made by code, carves obstacles, advances the
 * crowd, parts overlaps, works out arrival and braking, and writes the transforms. The arrival and
 * braking found in one step shape the crowd parameters of the next. A new bake discards the crowd,
 * the query and the obstacle references, then places the agents again.
 */
#include "engine/nav/navigation_world.h"

#include <DetourCommon.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <fstream>

#include "engine/core/geometry_source.h"
#include "engine/math/quaternion.h"
#include "engine/nav/detail/navigation_impl.h"
#include "engine/nav/nav_mesh_settings.h"

namespace engine {

using nav_detail::AgentSlot;
using nav_detail::ObstacleSlot;
using nav_detail::PlannedPath;

namespace {

// How far from a point a mesh point is looked for: destinations, placement and warps.
constexpr float kSearchExtents[3] = {5.0f, 10.0f, 5.0f};
// Within this of its path's end an agent has arrived and its remaining distance reads 0.
constexpr float kArrivalTolerance = 0.05f;
// A destination moved less than this from the last path search slides the path's end along the mesh
// instead of searching again (agents chasing a moving target set it every frame).
constexpr float kRetargetRange = 1.0f;
// Moves of the transform shorter than this slide the agent along the mesh; longer ones teleport it.
constexpr float kSlideRange = 1.0f;
// Given to the crowd at setup, where Detour sizes its neighbour grid and its polygon search box
// from it.
constexpr float kCrowdMaxAgentRadius = 1.0f;
// Size of the search's node pool. A search that runs out of nodes ends with the best route found
// so far, which planPath() then reports as Partial.
constexpr int kQueryNodes = 4096;
// Tile rebuilds per frame: enough for every tile a few doors touch, bounded for huge changes.
constexpr int kMaxTileUpdatesPerFrame = 256;
// In m/s. Below this horizontal speed writeTransforms() leaves the rotation alone, so an almost
// standing agent does not swing round with every small drift.
constexpr float kTurnMinSpeed = 0.1f;

// Detour wants three consecutive floats, so this relies on Vector3 holding x, y and z one after
// another. The pointer is good only as long as v lives.
const float* raw(const Vector3& v) { return &v.x; }
Vector3 vec(const float* f) { return {f[0], f[1], f[2]}; }
Vector3 flat(const Vector3& v) { return {v.x, 0.0f, v.z}; }

// Height is left out, so a point a little above or below the surface still counts as reached. (0,
// 0, 0) and (3, 9, 4) are 5 apart.
float horizontalDistance(const Vector3& a, const Vector3& b) { return flat(a - b).magnitude(); }

// Starts at from, since the corners list only what lies ahead of the agent. From (0, 0, 0) through
// (3, 0, 0) to (3, 0, 4) gives 3 + 4 = 7; no corners give 0.
float pathLength(const Vector3& from, const float* corners, int count) {
    float length = 0;
    Vector3 prev = from;
    for (int i = 0; i < count; ++i) {
        const Vector3 c = vec(&corners[i * 3]);
        length += Vector3::distance(prev, c);
        prev = c;
    }
    return length;
}

// Clamping alone would let an infinity through and treats NaN by argument order, so component
// fields pass through here before they reach the crowd.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Lets step() skip the crowd update for agents whose parameters stayed the same. A further field
// set in paramsOf() has to be compared here too, or its changes would not reach the crowd.
bool sameParams(const dtCrowdAgentParams& a, const dtCrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
           a.maxSpeed == b.maxSpeed && a.collisionQueryRange == b.collisionQueryRange &&
           a.pathOptimizationRange == b.pathOptimizationRange && a.separationWeight == b.separationWeight &&
           a.updateFlags == b.updateFlags && a.obstacleAvoidanceType == b.obstacleAvoidanceType &&
           a.queryFilterType == b.queryFilterType;
}

}  // namespace

// Starting at the second corner makes an empty path and a single corner both give 0.
float NavMeshPath::length() const {
    float total = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) total += Vector3::distance(corners[i - 1], corners[i]);
    return total;
}

// ---- service ----------------------------------------------------------------------------------

NavigationWorld::Impl::Impl(World& w) : world(w), channel(w.addTransformChannel()) {
    // One filter serves the nearest-point and path searches and is copied into the crowd after a
    // bake, so placement, planning and steering agree on what is walkable.
    filter.setIncludeFlags(nav_detail::kWalkableFlag);
    filter.setExcludeFlags(0);
}

NavigationWorld::NavigationWorld(World& world) : WorldService(world), impl_(std::make_unique<Impl>(world)) {}

// Defaulted here, where Impl is a complete type, as deleting it through the smart pointer
// requires.
NavigationWorld::~NavigationWorld() = default;

// The bake walks the whole world's objects, not just the loaded scene's, and replaces the earlier
// mesh.
void NavigationWorld::sceneLoaded(Scene&) { impl_->bake(); }

// The result is read from the mesh pointer, which a failed bake leaves null: an earlier mesh does
// not survive the attempt and cannot make this true.
bool NavigationWorld::bake() {
    impl_->bake();
    return isBaked();
}

bool NavigationWorld::isBaked() const { return impl_->mesh != nullptr; }

const NavMeshStats& NavigationWorld::stats() const { return impl_->stats; }

// Counts placed agents; an enabled agent too far from the mesh has no crowd index and is left out.
int NavigationWorld::agentCount() const {
    int count = 0;
    for (const AgentSlot& s : impl_->agents) count += s.crowdIndex >= 0 ? 1 : 0;
    return count;
}

void NavigationWorld::animate() {
    Impl& m = *impl_;
    // Covers a world where nothing has asked for a bake yet. A failed attempt sets the flag too,
    // so a world without usable geometry is not baked again every frame.
    if (!m.bakeAttempted) m.bake();
    m.step(world().time().deltaTime);
}

bool NavigationWorld::samplePosition(const Vector3& point, float maxDistance, NavMeshHit& hit) const {
    hit = NavMeshHit{};
    // The negated comparison also turns away NaN, which a plain maxDistance < 0 would let through.
    if (!impl_->query || !mathf::isFinite(point) || !(maxDistance >= 0)) return false;
    // An infinite box cannot be searched, so an unlimited distance becomes 10,000 m each way.
    const float d = std::isfinite(maxDistance) ? maxDistance : 1e4f;
    const float extents[3] = {d, d, d};
    float nearest[3];
    if (!impl_->nearestPoly(point, extents, nearest)) return false;
    const Vector3 p = vec(nearest);
    const float distance = Vector3::distance(p, point);
    // The box reaches further at its corners than the distance asked for: with maxDistance 1, a
    // mesh point offset by (0.9, 0, 0.9) lies in the box but about 1.27 away, and is refused.
    if (distance > d) return false;
    hit = {true, p, distance};
    return true;
}

bool NavigationWorld::calculatePath(const Vector3& from, const Vector3& to, NavMeshPath& path) const {
    path.clear();
    if (!impl_->query || !mathf::isFinite(from)) return false;
    float start[3];
    // A start without mesh nearby gives reference 0, which planPath() turns into a failure.
    const dtPolyRef startRef = impl_->nearestPoly(from, kSearchExtents, start);
    PlannedPath plan;
    if (!impl_->planPath(startRef, start, to, plan)) return false;
    impl_->cornersOf(plan, path);
    // A Partial path is handed back in path although the result is false, so callers can still use
    // its corners.
    return path.status == NavMeshPathStatus::Complete;
}

bool NavigationWorld::dumpObj(const std::filesystem::path& file) const {
    if (!impl_->mesh) return false;
    std::ofstream out(file);
    if (!out) return false;
    const dtNavMesh& nav = *impl_->mesh->navMesh;
    out << "# navigation mesh: " << impl_->stats.tiles << " tiles, " << impl_->stats.polygons << " polygons\n";
    // OBJ numbers vertices from 1 through the whole file, Detour from 0 within each tile, so base
    // moves on by each tile's vertex count. After a first tile of 10 vertices, vertex 0 of the
    // next is written as 11.
    int base = 1;
    for (int t = 0; t < nav.getMaxTiles(); ++t) {
        const dtMeshTile* tile = nav.getTile(t);
        // Tile slots may be empty; those have no header to read.
        if (!tile || !tile->header) continue;
        for (int v = 0; v < tile->header->vertCount; ++v) {
            const float* p = &tile->verts[v * 3];
            out << "v " << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
        }
        for (int p = 0; p < tile->header->polyCount; ++p) {
            const dtPoly& poly = tile->polys[p];
            // An off-mesh connection links two points and has no surface to write as a face.
            if (poly.getType() == DT_POLYTYPE_OFFMESH_CONNECTION) continue;
            out << 'f';
            for (int k = 0; k < poly.vertCount; ++k) out << ' ' << base + poly.verts[k];
            out << '\n';
        }
        base += tile->header->vertCount;
    }
    return static_cast<bool>(out);
}

// ---- baking -----------------------------------------------------------------------------------

void NavigationWorld::Impl::bake() {
    bakeAttempted = true;
    const auto started = std::chrono::steady_clock::now();
    nav_detail::BakeGeometry geometry;
    const NavMeshSettings* settings = nullptr;
    std::vector<Vector3> verts;
    std::vector<int> indices;
    world.forEachObject([&](GameObject& g) {
        // The first settings component met wins, and its object need not be static.
        if (!settings) settings = g.getComponent<NavMeshSettings>();
        if (!g.isStatic()) return;
        for (const auto& c : g.components()) {
            if (c->isDestroyed() || !c->enabled()) continue;
            const auto* source = dynamic_cast<const GeometrySource*>(c.get());
            if (!source) continue;
            // The buffers are shared by all sources for their memory. They must be emptied here,
            // because appendTriangles() adds to them and indices are checked against this source's
            // vertices alone.
            verts.clear();
            indices.clear();
            source->appendTriangles(verts, indices);
            // Only the vertices of usable triangles are kept, so a stray bad vertex cannot stretch
            // the bounds.
            int bad = 0;
            // The index range is tested before the vertex is touched. The squared limit of 1e12
            // keeps vertices within 1,000,000 m of the origin.
            auto usable = [&](int idx) {
                return idx >= 0 && idx < static_cast<int>(verts.size()) &&
                       mathf::isFinite(verts[static_cast<std::size_t>(idx)]) &&
                       verts[static_cast<std::size_t>(idx)].sqrMagnitude() < 1e12f;
            };
            // The bound leaves out an incomplete triangle at the end: of 8 indices, those from 0
            // and from 3 are read and the last two are ignored.
            for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
                if (!usable(indices[i]) || !usable(indices[i + 1]) || !usable(indices[i + 2])) {
                    ++bad;
                    continue;
                }
                // Each corner gets a vertex of its own, indexed by the count before it is
                // appended: the first triangle becomes 0, 1, 2 and the next 3, 4, 5. The index
                // therefore has to be pushed before the coordinates.
                for (std::size_t k = 0; k < 3; ++k) {
                    const Vector3& v = verts[static_cast<std::size_t>(indices[i + k])];
                    geometry.triangles.push_back(static_cast<int>(geometry.vertices.size() / 3));
                    geometry.vertices.insert(geometry.vertices.end(), {v.x, v.y, v.z});
                }
            }
            if (bad > 0 || indices.size() % 3 != 0) {
                world.log().warning("Navigation bake skipped " + std::to_string(bad) + " bad triangles of '" +
                                    g.name() + "'");
            }
        }
    });

    nav_detail::BakeConfig config;
    if (settings) {
        config = {settings->agentRadius, settings->agentHeight, settings->agentClimb, settings->agentSlope,
                  settings->cellSize,    settings->cellHeight,  settings->tileSize};
    }
    std::vector<std::string> problems;
    // Runs on the defaults as well. Problems only reach the log; the bake goes on with the config
    // returned here.
    config = nav_detail::sanitized(config, problems);
    for (const std::string& p : problems) world.log().warning("NavMeshSettings: " + p);

    std::string error;
    auto baked = nav_detail::bakeTileCache(geometry, config, error);

    // Everything built on the old mesh goes; agents are placed again on the new one.
    for (AgentSlot& s : agents) {
        // Has to happen while the old crowd still exists, since the agent is removed from it. The
        // slot keeps its destination for the placement at the end.
        if (s.agent) unplace(s);
    }
    // The crowd and the query point into the old mesh, so they are released before it is replaced.
    crowd.reset();
    query.reset();
    // These references belong to the old tile cache. Set to 0, they make updateCarving() add the
    // carving obstacles to the new one, while queued removals would name obstacles that the new
    // cache does not have.
    for (ObstacleSlot& o : obstacles) o.ref = 0;
    pendingRemovals.clear();
    tilesChanging = false;
    mesh = std::move(baked);
    stats = {};
    if (!mesh) {
        world.log().warning("Navigation mesh not baked: " + error);
        return;
    }
    query.reset(dtAllocNavMeshQuery());
    crowd.reset(dtAllocCrowd());
    // On failure all three go together, because later code takes an existing crowd to mean that
    // the mesh and the query exist too.
    if (!query || dtStatusFailed(query->init(mesh->navMesh.get(), kQueryNodes)) || !crowd ||
        !crowd->init(nav_detail::kMaxAgents, kCrowdMaxAgentRadius, mesh->navMesh.get())) {
        world.log().error("Navigation mesh baked but its queries could not be set up");
        crowd.reset();
        query.reset();
        mesh.reset();
        return;
    }
    dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(0);
    // A cheap sampling pattern: a thousand agents must fit in a frame.
    avoidance.adaptiveDivs = 5;
    avoidance.adaptiveRings = 2;
    avoidance.adaptiveDepth = 1;
    // Entry 0 here and filter 0 below are the ones paramsOf() selects for every agent.
    crowd->setObstacleAvoidanceParams(0, &avoidance);
    *crowd->getEditableFilter(0) = filter;
    slotOfCrowdIndex.assign(nav_detail::kMaxAgents, -1);

    stats.tiles = mesh->tiles;
    stats.polygons = mesh->polygons;
    stats.bakeMilliseconds =
        std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
    char text[160];
    std::snprintf(text, sizeof text, "Navigation mesh baked in %.1f ms (%d tiles, %d polygons)",
                  static_cast<double>(stats.bakeMilliseconds), stats.tiles, stats.polygons);
    world.log().info(text);

    // Placement starts from the object's position and plans again to a destination the slot still
    // holds.
    for (AgentSlot& s : agents) {
        if (s.agent) place(s, s.agent->transform().position());
    }
}

// ---- queries ----------------------------------------------------------------------------------

dtPolyRef NavigationWorld::Impl::nearestPoly(const Vector3& point, const float* halfExtents, float* nearest) const {
    // Returns 0 without a query, for a non-finite point and when the box holds no mesh; nearest
    // must not be read then. Detour reports success even for an empty box, so callers test the
    // reference.
    if (!query || !mathf::isFinite(point)) return 0;
    dtPolyRef ref = 0;
    if (dtStatusFailed(query->findNearestPoly(raw(point), halfExtents, &filter, &ref, nearest))) return 0;
    return ref;
}

bool NavigationWorld::Impl::planPath(dtPolyRef startRef, const float* startPos, const Vector3& target,
                                     PlannedPath& out) const {
    // Set first, so that each early return leaves a defined, empty plan.
    out.status = NavMeshPathStatus::Invalid;
    out.count = 0;
    if (!query || !startRef) return false;
    float endPos[3];
    const dtPolyRef endRef = nearestPoly(target, kSearchExtents, endPos);
    if (!endRef) return false;
    dtVcopy(out.start, startPos);
    const dtStatus status =
        query->findPath(startRef, endRef, startPos, endPos, &filter, out.polys.data(), &out.count, nav_detail::kMaxPathPolys);
    if (dtStatusFailed(status) || out.count == 0) {
        out.count = 0;
        return false;
    }
    // Detour also succeeds when the goal cannot be reached, giving the route that gets nearest to
    // it, and when the route is cut off at kMaxPathPolys. Only a last polygon equal to endRef
    // shows that the path arrives.
    const dtPolyRef last = out.polys[static_cast<std::size_t>(out.count - 1)];
    if (last == endRef) {
        dtVcopy(out.end, endPos);
        out.status = NavMeshPathStatus::Complete;
    } else {
        // endPos lies on a polygon outside the route. The end has to be on the route's last
        // polygon for the corners and the corridor to be built from it.
        query->closestPointOnPoly(last, endPos, out.end, nullptr);
        out.status = NavMeshPathStatus::Partial;
    }
    return true;
}

void NavigationWorld::Impl::cornersOf(const PlannedPath& plan, NavMeshPath& path) const {
    // Expects a plan for which planPath() returned true: neither the query nor the polygon count
    // is checked. The polygon route is pulled tight into its turning points.
    path.clear();
    std::array<float, nav_detail::kMaxPathPolys * 3> verts{};
    int count = 0;
    query->findStraightPath(plan.start, plan.end, plan.polys.data(), plan.count, verts.data(), nullptr, nullptr, &count,
                            nav_detail::kMaxPathPolys);
    path.status = plan.status;
    for (int i = 0; i < count; ++i) path.corners.push_back(vec(&verts[static_cast<std::size_t>(i) * 3]));
}

// ---- agents -----------------------------------------------------------------------------------

int NavigationWorld::Impl::addAgent(NavMeshAgent& agent) {
    int slot;
    // Slots keep their index for as long as the component holds it, and freed ones are used again.
    // Adding one may move the whole vector, so a reference to a slot must not be kept across this
    // call.
    if (!freeAgentSlots.empty()) {
        slot = freeAgentSlots.back();
        freeAgentSlots.pop_back();
    } else {
        slot = static_cast<int>(agents.size());
        agents.emplace_back();
    }
    AgentSlot& s = agents[static_cast<std::size_t>(slot)];
    s = AgentSlot{};
    s.agent = &agent;
    // The map and the watch let step() recognise moves made by game code. A transform has one
    // entry, so the agent registered last on it is the one that follows such moves.
    agentOfTransform[&agent.transform()] = slot;
    agent.transform().watch(channel);
    // Without a mesh nearby the agent stays registered but unplaced; a new bake or a move of its
    // transform tries again.
    place(s, agent.transform().position());
    return slot;
}

void NavigationWorld::Impl::removeAgent(int slot) {
    AgentSlot& s = agents[static_cast<std::size_t>(slot)];
    // Comes before the slot is reset, as it needs the crowd index to take the agent out.
    unplace(s);
    auto it = agentOfTransform.find(&s.agent->transform());
    // Another agent on the same object may have taken over the entry; then both the entry and the
    // watch are left to it.
    if (it != agentOfTransform.end() && it->second == slot) {
        agentOfTransform.erase(it);
        s.agent->transform().unwatch(channel);
    }
    s = AgentSlot{};
    freeAgentSlots.push_back(slot);
}

dtCrowdAgentParams NavigationWorld::Impl::paramsOf(const AgentSlot& s) const {
    const NavMeshAgent& a = *s.agent;
    dtCrowdAgentParams p{};
    // The floor keeps sizes above zero, and the ranges below follow from it: a radius of 0 becomes
    // 0.05, with a neighbour range of 0.25.
    p.radius = std::max(0.05f, finiteOr(a.radius, 0.5f));
    p.height = std::max(0.05f, finiteOr(a.height, 2.0f));
    p.maxAcceleration = std::max(0.0f, finiteOr(a.acceleration, 0.0f));
    // A top speed of 0 makes the crowd slow the agent at its acceleration instead of halting it at
    // once, and leaves the path in place. Otherwise the lower of the wanted speed and the braking
    // limit from the last step counts.
    p.maxSpeed = (a.isStopped || s.arrived) ? 0.0f : std::min(std::max(0.0f, finiteOr(a.speed, 0.0f)), s.brakingSpeed);
    // The crowd looks at no more than 32 agents around each one: a wide range in a dense crowd would
    // miss the nearest.
    p.collisionQueryRange = p.radius * 5.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    // Anticipating turns smooths corners, separation pushes away from neighbours, and the two
    // optimisations shorten the corridor by line of sight and by a local search.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    // Avoidance keeps a radius from the mesh edge, which the bake already did: near a path's end on
    // that edge it would hold the agent off its goal.
    if (!s.nearEnd) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.separationWeight = 2.0f;
    return p;
}

// Null means the agent is not placed, which callers test before touching crowd state. The pointer
// does not outlast a new bake, and after a removal its entry may serve another agent.
dtCrowdAgent* NavigationWorld::Impl::crowdAgent(const AgentSlot& s) const {
    return s.crowdIndex >= 0 && crowd ? crowd->getEditableAgent(s.crowdIndex) : nullptr;
}

void NavigationWorld::Impl::place(AgentSlot& s, const Vector3& position) {
    if (!crowd || s.crowdIndex >= 0) return;
    float nearest[3];
    if (!nearestPoly(position, kSearchExtents, nearest)) {
        // One warning until a placement succeeds: step() tries again on each move of the transform
        // and would fill the log.
        if (!s.placementFailed) {
            world.log().warning("NavMeshAgent on '" + s.agent->gameObject().name() +
                                "' is too far from the navigation mesh to be placed");
        }
        s.placementFailed = true;
        return;
    }
    const dtCrowdAgentParams params = paramsOf(s);
    const int index = crowd->addAgent(nearest, &params);
    if (index < 0) {
        if (!s.placementFailed) world.log().warning("Navigation crowd is full: an agent was not placed");
        s.placementFailed = true;
        return;
    }
    s.placementFailed = false;
    s.crowdIndex = index;
    // The slot number comes from the address, so s must be an element of agents and not a copy.
    slotOfCrowdIndex[static_cast<std::size_t>(index)] = static_cast<int>(&s - agents.data());
    // Takes the position as given, not the mesh point, because step() compares it with the
    // transform, which has not been moved yet.
    s.lastWritten = position;
    // The crowd agent is new and has no corridor to reuse, so the path is searched for in full.
    if (s.hasDestination) setDestination(s, s.destination, true);
}

// Resets what depends on the crowd and keeps the destination, so a later place() resumes the
// journey.
void NavigationWorld::Impl::unplace(AgentSlot& s) {
    if (s.crowdIndex < 0) return;
    if (crowd) crowd->removeAgent(s.crowdIndex);
    slotOfCrowdIndex[static_cast<std::size_t>(s.crowdIndex)] = -1;
    s.crowdIndex = -1;
    s.hasPath = false;
    s.status = NavMeshPathStatus::Invalid;
    s.remainingValid = false;
}

// The destination stays in the slot; with the status Invalid, replanAfterCarving() tries it again
// when the mesh changes.
void NavigationWorld::Impl::clearPath(AgentSlot& s) {
    s.hasPath = false;
    s.status = NavMeshPathStatus::Invalid;
    s.arrived = false;
    s.remainingValid = false;
    s.cornersFresh = false;
    if (s.crowdIndex >= 0) crowd->resetMoveTarget(s.crowdIndex);
}

// The destination is stored before the agent is looked at: an unplaced agent gets false, yet heads
// there once place() succeeds. For a walking agent there are three outcomes: nothing to do for the
// same target, a slide of the path's end for a short move, or a full search. replanFully skips the
// first two, for callers whose corridor is new or cut.
bool NavigationWorld::Impl::setDestination(AgentSlot& s, const Vector3& target, bool replanFully) {
    if (!mathf::isFinite(target)) return false;
    const bool same = s.hasDestination && Vector3::approximately(s.destination, target);
    s.hasDestination = true;
    s.destination = target;
    dtCrowdAgent* ag = crowdAgent(s);
    if (!ag || ag->state != DT_CROWDAGENT_STATE_WALKING) return false;

    // Setting the same destination again costs nothing, even with a partial path: carving changes
    // re-plan such paths by themselves.
    const bool following = s.hasPath && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
    if (!replanFully && following) {
        if (same) return true;
        // plannedDestination is where the last full search aimed, and sliding leaves it alone, so
        // small moves add up. A target creeping away by 0.3 m slides at 0.3, 0.6 and 0.9 and is
        // searched for at 1.2.
        if (s.status == NavMeshPathStatus::Complete &&
            Vector3::distance(target, s.plannedDestination) < kRetargetRange) {
            ag->corridor.moveTargetPosition(raw(target), query.get(), &filter);
            float end[3];
            dtVcopy(end, ag->corridor.getTarget());
            // Sliding the target does not follow the surface's height, so the height is read from
            // the polygon it ended on.
            query->getPolyHeight(ag->corridor.getLastPoly(), end, &end[1]);
            // A slide stopped by a mesh edge falls short of the target. The full search below then
            // decides and rebuilds the corridor this attempt has changed.
            if (horizontalDistance(vec(end), target) < kArrivalTolerance) {
                // The polygons are copied out first because setCorridor() writes into the buffer
                // getPath() returns. The call is there to store the end with its corrected height.
                std::array<dtPolyRef, nav_detail::kMaxPathPolys> polys{};
                const int count = ag->corridor.getPathCount();
                std::copy_n(ag->corridor.getPath(), count, polys.begin());
                ag->corridor.setCorridor(end, polys.data(), count);
                ag->targetRef = ag->corridor.getLastPoly();
                dtVcopy(ag->targetPos, end);
                // Arrival and braking were worked out for the old end; left as they were, they
                // would hold the agent back in the next step.
                s.arrived = false;
                s.brakingSpeed = mathf::Infinity;
                s.remainingValid = false;
                s.cornersFresh = false;
                return true;
            }
        }
    }

    PlannedPath plan;
    // Plans from where the crowd has the agent, which can differ from the transform when
    // updatePosition is off.
    if (!planPath(ag->corridor.getFirstPoly(), ag->npos, target, plan)) {
        clearPath(s);
        return false;
    }
    // The route goes straight into the crowd agent rather than through the crowd's request queue,
    // so it is ready when this returns. The target fields below are what the queue would have
    // filled in: a valid target with no pending request makes the crowd follow the corridor at
    // once.
    ag->corridor.reset(plan.polys[0], ag->npos);
    ag->corridor.setCorridor(plan.end, plan.polys.data(), plan.count);
    ag->boundary.reset();
    // step() reads this back into the slot's status, so it has to agree with the plan.
    ag->partial = plan.status == NavMeshPathStatus::Partial;
    ag->targetRef = plan.polys[static_cast<std::size_t>(plan.count - 1)];
    dtVcopy(ag->targetPos, plan.end);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    s.plannedDestination = target;
    s.brakingSpeed = mathf::Infinity;
    s.hasPath = true;
    s.status = plan.status;
    s.arrived = false;
    s.remainingValid = false;
    s.cornersFresh = false;
    return true;
}

float NavigationWorld::Impl::remainingDistance(const AgentSlot& s) const {
    const dtCrowdAgent* ag = crowdAgent(s);
    if (!ag || !s.hasPath) return 0;
    // The value is kept until the agent, its path or the mesh changes; code that changes one of
    // them has to clear remainingValid.
    if (s.remainingValid) return s.remaining;
    float length;
    const Vector3 pos = vec(ag->npos);
    // The crowd holds only the next few corners. They cover the whole way only if they are fresh
    // and the last one carries the end flag; otherwise the full list is taken from the corridor.
    if (s.cornersFresh && ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
        length = pathLength(pos, ag->cornerVerts, ag->ncorners);
    } else {
        std::array<float, nav_detail::kMaxPathPolys * 3> verts{};
        std::array<unsigned char, nav_detail::kMaxPathPolys> flags{};
        std::array<dtPolyRef, nav_detail::kMaxPathPolys> refs{};
        const int n = crowd->getEditableAgent(s.crowdIndex)
                          ->corridor.findCorners(verts.data(), flags.data(), refs.data(), nav_detail::kMaxPathPolys,
                                                 query.get(), &filter);
        length = pathLength(pos, verts.data(), n);
    }
    // 0.04 m left reads as exactly 0, while 0.06 m stays 0.06.
    s.remaining = length <= kArrivalTolerance ? 0.0f : length;
    s.remainingValid = true;
    return s.remaining;
}

bool NavigationWorld::Impl::warp(AgentSlot& s, const Vector3& position) {
    if (!crowd || !mathf::isFinite(position)) return false;
    float nearest[3];
    // Looked up before anything is changed, so a warp to a place without mesh leaves the agent as
    // it was.
    if (!nearestPoly(position, kSearchExtents, nearest)) return false;
    // Removing the agent and adding it again gives it a fresh corridor and zero velocity, where a
    // plain move would carry over both.
    if (s.crowdIndex >= 0) {
        crowd->removeAgent(s.crowdIndex);
        slotOfCrowdIndex[static_cast<std::size_t>(s.crowdIndex)] = -1;
        s.crowdIndex = -1;
    }
    s.hasPath = false;
    s.remainingValid = false;
    s.cornersFresh = false;
    place(s, vec(nearest));
    if (s.agent->updatePosition) s.agent->transform().setPosition(vec(nearest));
    // Matches the position just written, so the next step() does not take it for another move by
    // code.
    s.lastWritten = vec(nearest);
    return s.crowdIndex >= 0;
}

bool NavigationWorld::Impl::moveAgentTo(AgentSlot& s, const Vector3& position) {
    dtCrowdAgent* ag = crowdAgent(s);
    // A short move keeps the path and the velocity. If a mesh edge stops the slide short of the
    // position, the warp below takes over and can put the agent on the other side.
    if (ag && ag->state == DT_CROWDAGENT_STATE_WALKING && Vector3::distance(vec(ag->npos), position) < kSlideRange) {
        ag->corridor.movePosition(raw(position), query.get(), &filter);
        if (horizontalDistance(vec(ag->corridor.getPos()), position) < kArrivalTolerance) {
            dtVcopy(ag->npos, ag->corridor.getPos());
            // Stores the transform's position rather than the mesh's, so the same placement is not
            // handled again in the next step.
            s.lastWritten = position;
            s.remainingValid = false;
            s.cornersFresh = false;
            return true;
        }
    }
    return warp(s, position);
}

// ---- obstacles --------------------------------------------------------------------------------

int NavigationWorld::Impl::addObstacle(NavMeshObstacle& obstacle) {
    int slot;
    if (!freeObstacleSlots.empty()) {
        slot = freeObstacleSlots.back();
        freeObstacleSlots.pop_back();
    } else {
        slot = static_cast<int>(obstacles.size());
        obstacles.emplace_back();
    }
    // Nothing is carved yet: the zero reference makes the next updateCarving() add the obstacle if
    // it is set to carve.
    obstacles[static_cast<std::size_t>(slot)] = ObstacleSlot{&obstacle, 0, {}};
    return slot;
}

void NavigationWorld::Impl::removeObstacle(int slot) {
    ObstacleSlot& o = obstacles[static_cast<std::size_t>(slot)];
    // The slot is about to be cleared, so the reference is handed to a queue; updateCarving()
    // passes it to the tile cache, which may refuse it while its own request queue is full.
    if (o.ref) pendingRemovals.push_back(o.ref);
    o = ObstacleSlot{};
    freeObstacleSlots.push_back(slot);
}

namespace {

// The shape as it should carve now, widened by the agent radius so agents keep clear of it.
bool carveShapeOf(const NavMeshObstacle& o, const nav_detail::BakeConfig& config, nav_detail::CarveShape& out) {
    if (!o.carving) return false;
    const Transform& t = o.transform();
    const Vector3 scale = t.lossyScale();
    const Vector3 absScale{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    const Vector3 center = t.transformPoint(o.center);
    // Reaches a little below the surface the obstacle stands on, so the cells there are cut too.
    const float below = config.agentClimb + config.cellHeight;
    out.shape = o.shape;
    if (o.shape == NavMeshObstacleShape::Box) {
        const Vector3 half = Vector3::scale(o.size, absScale) * 0.5f;
        // Negated so that NaN fails as well; a box without volume carves nothing.
        if (!(half.x > 0 && half.y > 0 && half.z > 0)) return false;
        // Only the bottom face moves down: the half height grows by half of below and the centre
        // drops by as much. With climb 0.4 and cell height 0.1, a 2 m box centred at y 1 gets half
        // height 1.25 around 0.75, reaching from -0.5 to 2.
        out.halfExtents = {half.x + config.agentRadius, half.y + below * 0.5f, half.z + config.agentRadius};
        out.center = center - Vector3{0, below * 0.5f, 0};
        out.yawDegrees = t.eulerAngles().y;
    } else {
        const float r = o.radius * std::max(absScale.x, absScale.z);
        const float h = o.height * absScale.y;
        if (!(r > 0 && h > 0)) return false;
        out.radius = r + config.agentRadius;
        out.height = h + below;
        // The tile cache takes a cylinder by the centre of its base. With below at 0.5, a 2 m
        // cylinder centred at y 1 starts at 1 - 1 - 0.5 = -0.5 and, 2.5 m high, still ends at 2.
        out.center = center - Vector3{0, h * 0.5f + below, 0};
    }
    return mathf::isFinite(out.center) && mathf::isFinite(out.halfExtents) && std::isfinite(out.radius) &&
           std::isfinite(out.height) && std::isfinite(out.yawDegrees);
}

// Carving again rebuilds tiles, so changes under a millimetre or a tenth of a degree are passed
// over. The comparison is with the shape last applied, so slow drift adds up: at 0.4 mm a frame
// the third frame carves again.
bool sameShape(const nav_detail::CarveShape& a, const nav_detail::CarveShape& b) {
    constexpr float tol = 1e-3f;
    return a.shape == b.shape && Vector3::distance(a.center, b.center) < tol &&
           Vector3::distance(a.halfExtents, b.halfExtents) < tol && std::fabs(mathf::deltaAngle(a.yawDegrees, b.yawDegrees)) < 0.1f &&
           std::fabs(a.radius - b.radius) < tol && std::fabs(a.height - b.height) < tol;
}

}  // namespace

void NavigationWorld::Impl::updateCarving() {
    dtTileCache& cache = *mesh->tileCache;
    bool requested = false;
    // A removal refused for a full request queue stays for the next frame; others leave the list,
    // whether they succeeded or not.
    std::erase_if(pendingRemovals, [&](dtObstacleRef ref) {
        const dtStatus st = cache.removeObstacle(ref);
        requested = requested || dtStatusSucceed(st);
        return !dtStatusDetail(st, DT_BUFFER_TOO_SMALL);
    });
    for (ObstacleSlot& o : obstacles) {
        if (!o.obstacle) continue;
        nav_detail::CarveShape want;
        const bool carve = carveShapeOf(*o.obstacle, mesh->config, want);
        // A changed obstacle is removed and added anew. If the removal cannot be queued, the old
        // reference is kept and the whole change waits for the next frame, or the old cut would
        // have no owner.
        if (o.ref && (!carve || !sameShape(want, o.applied))) {
            if (dtStatusDetail(cache.removeObstacle(o.ref), DT_BUFFER_TOO_SMALL)) continue;
            o.ref = 0;
            requested = true;
        }
        if (!o.ref && carve) {
            dtStatus st;
            if (want.shape == NavMeshObstacleShape::Box) {
                st = cache.addBoxObstacle(raw(want.center), raw(want.halfExtents), want.yawDegrees * mathf::Deg2Rad, &o.ref);
            } else {
                st = cache.addObstacle(raw(want.center), want.radius, want.height, &o.ref);
            }
            if (dtStatusSucceed(st)) {
                o.applied = want;
                requested = true;
            } else {
                // With the reference at 0 the obstacle is tried again in the next step.
                o.ref = 0;
            }
        }
    }
    // tilesChanging carries unfinished rebuilds on into frames that bring no new request.
    if (!requested && !tilesChanging) return;
    bool upToDate = false;
    // The tile cache rebuilds at most one tile per update, hence the loop. Work left at the limit,
    // or after a failure, keeps tilesChanging set and goes on next frame.
    for (int i = 0; i < kMaxTileUpdatesPerFrame && !upToDate; ++i) {
        if (dtStatusFailed(cache.update(0, mesh->navMesh.get(), &upToDate))) break;
    }
    tilesChanging = !upToDate;
    replanAfterCarving();
}

void NavigationWorld::Impl::replanAfterCarving() {
    const dtNavMesh& nav = *mesh->navMesh;
    for (AgentSlot& s : agents) {
        dtCrowdAgent* ag = crowdAgent(s);
        if (!ag) continue;
        ag->boundary.reset();
        s.remainingValid = false;
        s.cornersFresh = false;
        // A rebuilt tile gets new polygon references, so an agent standing on it loses its polygon
        // even where the ground is unchanged.
        bool invalid = !nav.isValidPolyRef(ag->corridor.getFirstPoly());
        if (invalid) {
            float nearest[3];
            const dtPolyRef ref = nearestPoly(vec(ag->npos), kSearchExtents, nearest);
            if (!ref) continue;
            // The agent is set on the nearest remaining polygon and marked as walking, since
            // setDestination() turns away agents in another state.
            ag->corridor.reset(ref, nearest);
            dtVcopy(ag->npos, nearest);
            ag->state = DT_CROWDAGENT_STATE_WALKING;
        }
        if (!s.hasDestination) continue;
        const dtPolyRef* polys = ag->corridor.getPath();
        for (int i = 0; i < ag->corridor.getPathCount() && !invalid; ++i) invalid = !nav.isValidPolyRef(polys[i]);
        // A Complete path whose polygons all remain is kept, even if the change opened a shorter
        // way. Partial and Invalid ones are tried again, as the change may have opened a route.
        if (invalid || s.status != NavMeshPathStatus::Complete) setDestination(s, s.destination, true);
    }
}

// ---- frame ------------------------------------------------------------------------------------

void NavigationWorld::Impl::step(float dt) {
    // Moves by game code come first, so the simulation starts from where the objects are now. A
    // position within a millimetre of lastWritten counts as no move.
    world.drainChangedTransforms(channel, [&](Transform& t) {
        auto it = agentOfTransform.find(&t);
        if (it == agentOfTransform.end()) return;
        AgentSlot& s = agents[static_cast<std::size_t>(it->second)];
        if (!s.agent->updatePosition) return;
        const Vector3 p = t.position();
        if (!mathf::isFinite(p)) return;
        if (s.crowdIndex < 0) {
            place(s, p);
        } else if (Vector3::distance(p, s.lastWritten) > 1e-3f) {
            moveAgentTo(s, p);
        }
    });
    if (!crowd) return;
    // Runs before the crowd, so agents are not steered over ground just cut, and also while time
    // stands still.
    updateCarving();
    if (dt > 0) {
        for (AgentSlot& s : agents) {
            dtCrowdAgent* ag = crowdAgent(s);
            if (!ag) continue;
            // Component fields can be changed at any time and the braking limit moves with the
            // agent, so the parameters are derived anew each step.
            const dtCrowdAgentParams p = paramsOf(s);
            if (!sameParams(p, ag->params)) crowd->updateAgentParameters(s.crowdIndex, &p);
            s.stepStart = vec(ag->npos);
        }
        crowd->update(dt, nullptr);
        for (AgentSlot& s : agents) {
            dtCrowdAgent* ag = crowdAgent(s);
            if (!ag) continue;
            s.remainingValid = false;
            // The crowd has just found its walking agents' next corners; they can be measured from
            // the new positions without another search.
            s.cornersFresh = true;
            if (s.velocitySet && ag->state == DT_CROWDAGENT_STATE_WALKING) {
                // The agent goes where the set velocity takes it from where it stood, not where the
                // crowd steered it; its path stays.
                const Vector3 target = s.stepStart + s.setVelocity * dt;
                ag->corridor.movePosition(raw(target), query.get(), &filter);
                dtVcopy(ag->npos, ag->corridor.getPos());
                dtVcopy(ag->vel, raw(s.setVelocity));
            }
            // A set velocity counts for one step, and is dropped even if the agent could not use
            // it.
            s.velocitySet = false;
        }
        // Comes after the set velocities, to see where they put the agents, and before the
        // distances, so that arrival is judged from the final positions.
        separateOverlaps();
        for (AgentSlot& s : agents) {
            dtCrowdAgent* ag = crowdAgent(s);
            if (!ag) continue;
            // The crowd checks and may replace paths during its update, so its verdict is read
            // back into the slot.
            if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
                clearPath(s);
            } else if (s.hasPath && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
                s.status = ag->partial ? NavMeshPathStatus::Partial : NavMeshPathStatus::Complete;
            }
            const float remaining = remainingDistance(s);
            s.arrived = s.hasPath && remaining <= std::max(s.agent->stoppingDistance, kArrivalTolerance);
            // With stoppingDistance 0 and radius 0.5 this holds within 1 m of the end; paramsOf()
            // then switches obstacle avoidance off in the next step.
            s.nearEnd = s.hasPath && remaining < s.agent->stoppingDistance + 2 * ag->params.radius;
            // The fastest it may go and still brake to a stand at the stopping distance.
            const float brakeOver = remaining - s.agent->stoppingDistance;
            // From v² = 2ad: at 8 m/s², 1 m left allows 4 m/s and 0.25 m allows 2 m/s. Past the
            // stopping distance it is 0. Without a path or without acceleration there is no limit.
            s.brakingSpeed = s.hasPath && ag->params.maxAcceleration > 0
                                 ? std::sqrt(2 * ag->params.maxAcceleration * std::max(0.0f, brakeOver))
                                 : mathf::Infinity;
        }
        writeTransforms(dt);
    }
    // What this service wrote is not a move by game code.
    world.drainChangedTransforms(channel, [](Transform&) {});
}

void NavigationWorld::Impl::separateOverlaps() {
    // The crowd resolves only part of an overlap each step, and agents closing fast pass through one
    // another; pushing each overlapping pair fully apart keeps bodies from interpenetrating.
    constexpr int kIterations = 3;
    std::vector<dtCrowdAgent*>& moved = scratchAgents;
    moved.clear();
    // Parting one pair can push an agent into a third, so the pass is repeated, up to three times,
    // until it finds no overlap.
    for (int iter = 0; iter < kIterations; ++iter) {
        bool any = false;
        for (const AgentSlot& s : agents) {
            dtCrowdAgent* ag = crowdAgent(s);
            if (!ag || ag->state != DT_CROWDAGENT_STATE_WALKING) continue;
            for (int k = 0; k < ag->nneis; ++k) {
                dtCrowdAgent* other = crowd->getEditableAgent(ag->neis[k].idx);
                if (other->state != DT_CROWDAGENT_STATE_WALKING) continue;
                float d[3];
                dtVsub(d, ag->npos, other->npos);
                d[1] = 0;
                const float reach = ag->params.radius + other->params.radius;
                const float dist2 = dtVlenSqr(d);
                // Two agents that list each other are met twice; after the first push the second
                // visit finds little or nothing left to do.
                if (dist2 >= reach * reach) continue;
                const float dist = std::sqrt(dist2);
                if (dist < 1e-4f) {
                    // On top of each other: part them along a direction that differs per pair.
                    d[0] = static_cast<float>(k % 2 == 0 ? 1 : -1);
                    // k from 0 to 3 gives (1, 1), (-1, 1), (1, -1) and (-1, -1) in x and z. The
                    // height part is 0, so the push stays level.
                    d[2] = static_cast<float>(k / 2 % 2 == 0 ? 1 : -1);
                    dtVnormalize(d);
                } else {
                    dtVscale(d, d, 1.0f / dist);
                }
                // Each of the two takes half: agents of radius 0.5 standing 0.6 apart overlap by
                // 0.4 and move 0.2 each.
                const float push = (reach - dist) * 0.5f;
                dtVmad(ag->npos, ag->npos, d, push);
                dtVmad(other->npos, other->npos, d, -push);
                moved.push_back(ag);
                moved.push_back(other);
                any = true;
            }
        }
        if (!any) break;
    }
    // The pushes ignored the mesh. Each moved agent is now taken through its corridor once, which
    // holds it on the mesh and keeps the corridor's start at its position; staying on the mesh
    // wins over full separation.
    std::sort(moved.begin(), moved.end());
    moved.erase(std::unique(moved.begin(), moved.end()), moved.end());
    for (dtCrowdAgent* ag : moved) {
        ag->corridor.movePosition(ag->npos, query.get(), &filter);
        dtVcopy(ag->npos, ag->corridor.getPos());
    }
}

void NavigationWorld::Impl::writeTransforms(float dt) {
    for (AgentSlot& s : agents) {
        const dtCrowdAgent* ag = crowdAgent(s);
        if (!ag) continue;
        NavMeshAgent& a = *s.agent;
        Transform& t = a.transform();
        if (a.updatePosition) {
            const Vector3 p = vec(ag->npos);
            // An agent at rest leaves its transform unwritten.
            if (!Vector3::approximately(p, t.position())) t.setPosition(p);
            s.lastWritten = p;
        }
        const Vector3 moving = flat(vec(ag->vel));
        if (!a.updateRotation || moving.magnitude() < kTurnMinSpeed) continue;
        // dvel is the velocity the path asks for, vel the one left after avoidance, so facing dvel
        // keeps the agent from turning with each sidestep. When the path asks for nothing, as
        // under a set velocity without a path, the actual movement gives the direction.
        Vector3 facing = flat(vec(ag->dvel));
        if (facing.magnitude() < 0.01f) facing = moving;
        const Quaternion goal = Quaternion::lookRotation(facing);
        // At 120 degrees per second and a step of 0.02 s the turn is at most 2.4 degrees. A
        // negative or non-finite speed counts as 0 and leaves the rotation as it is.
        t.setRotation(Quaternion::rotateTowards(t.rotation(), goal, std::max(0.0f, finiteOr(a.angularSpeed, 0)) * dt));
    }
}

}  // namespace engine
