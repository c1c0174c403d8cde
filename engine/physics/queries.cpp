/*
 * Runs the world's spatial queries on Bullet: rays, swept spheres and sphere overlaps. A query
 * checks its input, calls syncTransforms so that Bullet matches the current components, then gives
 * Bullet a callback object that filters by layer and trigger and records what it meets. Rays and
 * sweeps first cut long distances down with reach and skip primitives they start inside; what they
 * keep becomes a RaycastHit through fillHit. Overlaps place a probe held by the world and collect
 * colliders instead. Hit fractions are relative to the shortened length, so that same length must
 * turn them back into distances.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/physics_world.h"

namespace engine {

// Measures the signed distance from p to the primitive's surface, negative inside, and compares it
// with the radius. Rays pass radius 0, sweeps their sphere's radius, so both drop shapes they
// already overlap at the start.
bool startsInside(const ColliderEntry& e, const btVector3& p, float radius) {
    constexpr float kTolerance = 1e-4f;
    const btVector3 local = e.pose.invXform(p);
    const ShapeGeometry& g = e.geometry;
    float distance = 0;
    switch (g.kind) {
        case ColliderShape::Box: {
            // Per axis, how far the point lies beyond the face. With half extents (1, 1, 1) and
            // local point (0.5, 0, 0), q is (-0.5, -1, -1): the outside part is 0 and the largest
            // component gives a distance of -0.5, so inside.
            const btVector3 q = local.absolute() - g.halfExtents;
            const btVector3 outside(std::max(q.x(), 0.0f), std::max(q.y(), 0.0f), std::max(q.z(), 0.0f));
            distance = outside.length() + std::min(std::max(q.x(), std::max(q.y(), q.z())), 0.0f);
            break;
        }
        case ColliderShape::Sphere: distance = local.length() - g.radius; break;
        case ColliderShape::Capsule: {
            btVector3 onSegment(0, 0, 0);
            // The nearest point on the capsule's core segment; beyond either end the clamp holds
            // it at the end, which gives the round caps.
            onSegment[g.axis] = std::clamp(local[g.axis], -g.halfSegment, g.halfSegment);
            distance = (local - onSegment).length() - g.radius;
            break;
        }
        // Meshes get no inside test, so a sweep has to recognise a starting contact by its hit
        // fraction instead.
        case ColliderShape::Mesh: return false;
    }
    // A start exactly on the surface has distance 0, which is not below -0.0001, so a ray leaving
    // from a surface can still hit that collider.
    return distance < radius - kTolerance;
}

namespace {

// Queries up to this long are cast as they are: clipping would not change what they find, and
// their hit distances are precise enough without it.
constexpr float kUnclippedReach = 1000.0f;

// Where a query along `direction` from `origin` can stop: its own limit, or for longer ones where it
// leaves everything in the world (so "unlimited" rays stay precise). Negative when nothing can be hit.
float reach(PhysicsWorld::Impl& m, const Vector3& origin, const Vector3& direction, float maxDistance, float inflate) {
    // Zero is returned as it is and callers reject it. A negative limit falls through and ends as
    // -1, because exit then starts below enter.
    if (maxDistance >= 0 && maxDistance <= kUnclippedReach) return maxDistance;
    btVector3 lo, hi;
    m.broadphase.getBroadphaseAabb(lo, hi);
    const btVector3 pad(inflate + 1.0f, inflate + 1.0f, inflate + 1.0f);
    lo -= pad;
    hi += pad;
    // Clips the ray against the padded bounds one axis at a time. The direction must be unit
    // length for these parameters to be distances; an infinite limit is simply replaced by the
    // first finite exit.
    float enter = 0, exit = maxDistance;
    for (int i = 0; i < 3; ++i) {
        const float o = origin[i], d = direction[i];
        if (std::abs(d) < 1e-12f) {
            // Parallel to this pair of planes: the ray is either between them all the way or
            // never, and dividing by d would be meaningless.
            if (o < lo[i] || o > hi[i]) return -1;
            continue;
        }
        float t0 = (lo[i] - o) / d, t1 = (hi[i] - o) / d;
        // A negative direction meets the high plane first.
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
    }
    // From x = 0 along +x with bounds ending at 50, the padding moves the plane to 51 and the ray
    // is cut there.
    return enter <= exit ? exit : -1;
}

[[gnu::cold, gnu::noinline]] void warnInvalidQuery(World& world, const char* what) {
    world.log().warning(std::string("Physics: ") + what +
                        " ignored: origin and direction must be finite, the direction not zero, the distance a "
                        "number and the radius finite and not negative");
}

// The warning is out of line so that the check inlines into every query.
bool validQuery(World& world, const char* what, const Vector3& origin, const Vector3& direction, float maxDistance,
                float radius = 0) {
    // The direction must be longer than about one millionth so that it can be normalized. Infinite
    // and negative distances pass: the first means unlimited, the second finds nothing and logs
    // nothing.
    if (mathf::isFinite(origin) && mathf::isFinite(direction) && direction.sqrMagnitude() > 1e-12f &&
        !std::isnan(maxDistance) && std::isfinite(radius) && radius >= 0) {
        return true;
    }
    warnInvalidQuery(world, what);
    return false;
}

// Bullet's ray tests against round shapes are good to about a millimetre, their normals to a few
// tenths of a degree; on primitives the normal follows exactly from the shape at the hit point.
btVector3 surfaceNormal(const ColliderEntry& e, const btVector3& point, const btVector3& measured) {
    const btVector3 local = e.pose.invXform(point);
    const ShapeGeometry& g = e.geometry;
    btVector3 n(0, 0, 0);
    switch (g.kind) {
        case ColliderShape::Sphere: n = local; break;
        case ColliderShape::Capsule: {
            btVector3 onSegment(0, 0, 0);
            onSegment[g.axis] = std::clamp(local[g.axis], -g.halfSegment, g.halfSegment);
            n = local - onSegment;
            break;
        }
        case ColliderShape::Box: {
            int face = 0;
            float best = -1;
            for (int i = 0; i < 3; ++i) {
                // The face is the axis where the point is relatively closest to the edge. With
                // half extents (2, 1, 1) and local point (1, 0.999, 0) the ratios are 0.5, 0.999
                // and 0, so the normal is +y although x is the larger coordinate.
                const float ratio = std::abs(local[i]) / g.halfExtents[i];
                if (ratio > best) {
                    best = ratio;
                    face = i;
                }
            }
            n[face] = local[face] < 0 ? -1.0f : 1.0f;
            break;
        }
        case ColliderShape::Mesh: return measured;
    }
    // A point at a sphere's centre or on a capsule's core has no outward direction, so Bullet's
    // normal stands.
    if (n.length2() < 1e-12f) return measured;
    return e.pose.getBasis() * n.normalized();
}

void fillHit(RaycastHit& hit, const ColliderEntry& e, const PhysicsWorld::Impl& m, const btVector3& point,
             const btVector3& normal, float distance) {
    hit.point = fromBt(point);
    // A zero normal is passed on as it is, since normalizing it would divide by zero.
    hit.normal = fromBt(normal.length2() > 0 ? normal.normalized() : normal);
    hit.distance = distance;
    hit.collider = e.collider;
    hit.gameObject = &e.collider->gameObject();
    // A negative body index marks a collider without a rigid body; the hit then reports the
    // collider's own transform.
    hit.rigidbody = e.body >= 0 ? m.bodies[static_cast<std::size_t>(e.body)]->body : nullptr;
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &e.collider->transform();
}

// The entry pointer is borrowed from the world, so a RayHit is only for use within the query that
// made it.
struct RayHit {
    const ColliderEntry* entry;
    float fraction;
    btVector3 normal;
};

// Collects ray hits in one of two modes. With `all` null it shrinks m_closestHitFraction at each
// hit, so Bullet drops anything farther; with `all` set it leaves the fraction alone so that
// farther hits keep arriving.
struct RayQuery : btCollisionWorld::RayResultCallback {
    std::uint32_t mask;
    QueryTriggers triggers;
    btVector3 from;
    std::vector<RayHit>* all = nullptr;  // null: keep the nearest only
    RayHit nearest{nullptr, 1, btVector3(0, 0, 0)};

    RayQuery(std::uint32_t m, QueryTriggers t, const btVector3& f) : mask(m), triggers(t), from(f) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderEntry* e = colliderEntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return e && queryAccepts(*e, mask, triggers);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const ColliderEntry* e = colliderEntryOf(r.m_collisionObject);
        // Returning the unchanged fraction discards this hit without hiding the colliders behind
        // it.
        if (startsInside(*e, from, 0)) return m_closestHitFraction;
        const btVector3 normal =
            normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (all) {
            all->push_back({e, r.m_hitFraction, normal});
            return m_closestHitFraction;
        }
        // No comparison is needed: Bullet reports only hits nearer than m_closestHitFraction.
        nearest = {e, r.m_hitFraction, normal};
        m_collisionObject = r.m_collisionObject;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// The objects whose boxes a ray crosses, with where it enters each box.
struct RayCandidates : btBroadphaseRayCallback {
    struct Candidate {
        btCollisionObject* object;
        btScalar entry;
    };
    const RayQuery& query;
    btVector3 from, to;
    std::vector<Candidate> found;

    RayCandidates(const RayQuery& q, const btVector3& f, const btVector3& t) : query(q), from(f), to(t) {
        btVector3 dir = to - from;
        dir.normalize();
        for (int i = 0; i < 3; ++i) {
            // The broadphase multiplies by these inverses, so an axis without movement gets a huge
            // finite value instead of a division by zero.
            m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        // The direction is unit length here, so this is the ray's length.
        m_lambda_max = dir.dot(to - from);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // Filtering comes first, so rejected layers and triggers cost no box test. Returning true
        // lets the broadphase go on.
        if (!query.needsCollision(object->getBroadphaseHandle())) return true;
        // A little wider than the object's box, so that no surface the narrow phase reports lies before it.
        constexpr btScalar kPad = 0.01f;
        btVector3 lo, hi, normal;
        object->getCollisionShape()->getAabb(object->getWorldTransform(), lo, hi);
        lo -= btVector3(kPad, kPad, kPad);
        hi += btVector3(kPad, kPad, kPad);
        btScalar entry = 1;  // in: the far end; out: where the ray enters (0 from inside)
        if (btRayAabb(from, to, lo, hi, entry, normal)) found.push_back({object, entry});
        return true;
    }
};

// The nearest hit of a ray, as a plain ray test finds it. A long ray tries the objects in the order it
// enters their boxes and stops once the next box begins beyond the nearest hit so far: an unlimited ray
// across a crowded level meets most objects only far behind the first one it hits. A short one (a
// projectile's step) meets too few for the ordering to pay.
void nearestRayTest(PhysicsWorld::Impl& m, const btVector3& from, const btVector3& to, RayQuery& query) {
    constexpr btScalar kShortRay = 4;
    // Compares squares to avoid a root: rays up to 4 long take Bullet's plain test.
    if ((to - from).length2() <= kShortRay * kShortRay) {
        m.dynamics.rayTest(from, to, query);
        return;
    }
    RayCandidates candidates(query, from, to);
    m.broadphase.rayTest(from, to, candidates);
    std::stable_sort(candidates.found.begin(), candidates.found.end(),
                     [](const RayCandidates::Candidate& a, const RayCandidates::Candidate& b) { return a.entry < b.entry; });
    const btTransform fromPose(btQuaternion::getIdentity(), from);
    const btTransform toPose(btQuaternion::getIdentity(), to);
    for (const RayCandidates::Candidate& c : candidates.found) {
        // Entries are sorted, so every later box begins beyond the hit too. With a hit at 0.3, a
        // box entered at 0.25 is still tested, since its surface may be nearer, while one at 0.35
        // ends the search.
        if (c.entry > query.m_closestHitFraction) break;
        btCollisionWorld::rayTestSingle(fromPose, toPose, c.object, c.object->getCollisionShape(),
                                        c.object->getWorldTransform(), query);
    }
}

// Keeps the nearest contact of a swept sphere; a null entry after the sweep means nothing was hit.
struct SphereSweep : btCollisionWorld::ConvexResultCallback {
    std::uint32_t mask;
    QueryTriggers triggers;
    btVector3 from;
    float radius;
    const ColliderEntry* entry = nullptr;
    btVector3 point{0, 0, 0};
    btVector3 normal{0, 0, 0};

    SphereSweep(std::uint32_t m, QueryTriggers t, const btVector3& f, float r) : mask(m), triggers(t), from(f), radius(r) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderEntry* e = colliderEntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return e && queryAccepts(*e, mask, triggers);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        const ColliderEntry* e = colliderEntryOf(r.m_hitCollisionObject);
        if (startsInside(*e, from, radius)) return m_closestHitFraction;
        // For a mesh, a hit at fraction 0 means the sphere touched it at the start; it is skipped
        // as overlapped primitives are.
        if (e->geometry.kind == ColliderShape::Mesh && r.m_hitFraction <= 0) return m_closestHitFraction;
        entry = e;
        point = r.m_hitPointLocal;
        normal = normalInWorldSpace ? r.m_hitNormalLocal
                                    : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// Gathers the colliders touching the probe. Nothing is skipped for containing the centre, unlike
// in rays and sweeps.
struct SphereOverlap : btCollisionWorld::ContactResultCallback {
    std::uint32_t mask;
    QueryTriggers triggers;
    const btCollisionObject* probe;
    std::vector<Collider*>* out;

    SphereOverlap(std::uint32_t m, QueryTriggers t, const btCollisionObject* p, std::vector<Collider*>* o)
        : mask(m), triggers(t), probe(p), out(o) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderEntry* e = colliderEntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return e && queryAccepts(*e, mask, triggers);
    }

    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Bullet may pass the probe as either side of the pair.
        const btCollisionObject* o = a->getCollisionObject() == probe ? b->getCollisionObject() : a->getCollisionObject();
        Collider* c = colliderEntryOf(o)->collider;
        // Contact points of one collider arrive together: keep the first.
        if (out->empty() || out->back() != c) out->push_back(c);
        return 0;
    }
};

// The stretch of a ray that can meet anything: from its origin to where it leaves the world's bounds
// or reaches its length, whichever comes first.
struct RaySegment {
    btVector3 from;
    btVector3 to;
    float length = 0;
};

// Returns false for a zero length as well as for a miss, which also keeps later code from
// normalizing an empty segment.
bool raySegment(PhysicsWorld::Impl& m, const Vector3& origin, const Vector3& direction, float maxDistance,
                RaySegment& out) {
    const Vector3 dir = direction.normalized();
    out.length = reach(m, origin, dir, maxDistance, 0);
    if (out.length <= 0) return false;
    out.from = toBt(origin);
    out.to = toBt(origin + dir * out.length);
    return true;
}

}  // namespace

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                           std::uint32_t layerMask, QueryTriggers triggers) {
    if (!validQuery(world(), "Raycast", origin, direction, maxDistance)) return false;
    // Must come before raySegment, which reads the broadphase bounds: stale bounds could cut the
    // ray short of a moved collider.
    syncTransforms();
    Impl& m = *impl_;
    RaySegment ray;
    if (!raySegment(m, origin, direction, maxDistance, ray)) return false;
    const btVector3& from = ray.from;
    const btVector3& to = ray.to;
    const float length = ray.length;
    RayQuery query(layerMask, triggers, from);
    nearestRayTest(m, from, to, query);
    if (!query.nearest.entry) return false;
    const btVector3 point = from.lerp(to, query.nearest.fraction);
    // Fraction 0.25 of a ray 8 long gives a distance of 2. `hit` is written only on success.
    fillHit(hit, *query.nearest.entry, m, point, surfaceNormal(*query.nearest.entry, point, query.nearest.normal),
            query.nearest.fraction * length);
    return true;
}

bool PhysicsWorld::raycast(const Vector3& origin, const Vector3& direction, float maxDistance, std::uint32_t layerMask,
                           QueryTriggers triggers) {
    RaycastHit hit;
    return raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vector3& origin, const Vector3& direction, float maxDistance,
                                                 std::uint32_t layerMask, QueryTriggers triggers) {
    std::vector<RaycastHit> result;
    if (!validQuery(world(), "RaycastAll", origin, direction, maxDistance)) return result;
    syncTransforms();
    Impl& m = *impl_;
    RaySegment ray;
    if (!raySegment(m, origin, direction, maxDistance, ray)) return result;
    const btVector3& from = ray.from;
    const btVector3& to = ray.to;
    const float length = ray.length;
    std::vector<RayHit> hits;
    RayQuery query(layerMask, triggers, from);
    query.all = &hits;
    // No hit can end this search early, so the box ordering of nearestRayTest would gain nothing.
    m.dynamics.rayTest(from, to, query);
    // Nearest first; a mesh reports one hit per triangle, keep its nearest.
    std::sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) { return a.fraction < b.fraction; });
    for (const RayHit& h : hits) {
        const bool seen = std::any_of(result.begin(), result.end(),
                                      [&](const RaycastHit& r) { return r.collider == h.entry->collider; });
        if (seen) continue;
        RaycastHit& out = result.emplace_back();
        const btVector3 point = from.lerp(to, h.fraction);
        fillHit(out, *h.entry, m, point, surfaceNormal(*h.entry, point, h.normal), h.fraction * length);
    }
    return result;
}

bool PhysicsWorld::linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, std::uint32_t layerMask,
                            QueryTriggers triggers) {
    const Vector3 delta = end - start;
    // Coinciding ends are a quiet miss; non-finite ones go on to raycast, which logs the warning.
    if (mathf::isFinite(delta) && delta.sqrMagnitude() <= 1e-12f) return false;
    return raycast(start, delta, hit, delta.magnitude(), layerMask, triggers);
}

bool PhysicsWorld::sphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, std::uint32_t layerMask, QueryTriggers triggers) {
    if (!validQuery(world(), "SphereCast", origin, direction, maxDistance, radius)) return false;
    constexpr float kThinnest = 1e-4f;
    // A sphere this thin is treated as a ray.
    if (radius < kThinnest) return raycast(origin, direction, hit, maxDistance, layerMask, triggers);
    syncTransforms();
    Impl& m = *impl_;
    const Vector3 dir = direction.normalized();
    // The radius widens the bounds, as a sphere can touch things its centre passes by. With radius
    // 2 and bounds up to y = 10, a long level sweep at y = 11.5 is kept; padding by 1 alone would
    // reject it.
    const float length = reach(m, origin, dir, maxDistance, radius);
    if (length <= 0) return false;
    const btSphereShape sphere(radius);
    const btVector3 from = toBt(origin);
    const btVector3 to = toBt(origin + dir * length);
    SphereSweep sweep(layerMask, triggers, from, radius);
    m.dynamics.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                               btTransform(btQuaternion::getIdentity(), to), sweep, 0);
    if (!sweep.entry) return false;
    fillHit(hit, *sweep.entry, m, sweep.point, sweep.normal, sweep.m_closestHitFraction * length);
    return true;
}

int PhysicsWorld::overlapSphere(const Vector3& center, float radius, std::vector<Collider*>& results,
                                std::uint32_t layerMask, QueryTriggers triggers) {
    results.clear();
    // An overlap has no direction or distance, so valid placeholders leave only the centre and
    // radius to be checked.
    if (!validQuery(world(), "OverlapSphere", center, Vector3::up(), 0, radius)) return 0;
    syncTransforms();
    Impl& m = *impl_;
    constexpr float kThinnest = 1e-4f;
    // The probe and its sphere belong to the world and are overwritten by each call, so two
    // overlaps must not run at the same time.
    m.probeSphere.setUnscaledRadius(std::max(radius, kThinnest));
    m.probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    SphereOverlap overlap(layerMask, triggers, &m.probe, &results);
    m.dynamics.contactTest(&m.probe, overlap);
    return static_cast<int>(results.size());
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vector3& center, float radius, std::uint32_t layerMask,
                                                   QueryTriggers triggers) {
    std::vector<Collider*> results;
    overlapSphere(center, radius, results, layerMask, triggers);
    return results;
}

}  // namespace engine
