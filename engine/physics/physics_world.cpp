/*
 * Keeps a Bullet dynamics world in step with the engine's colliders, bodies and joints.
 * Registration gives a component an entry in a table and stores the index in its slot; later
 * changes just mark that entry and queue it. PhysicsOps::flush does the deferred work, taking
 * changed transforms first, then colliders, bodies and joints, because a body needs its colliders'
 * shapes and a joint needs its bodies in the world. A physics step flushes, applies requested
 * moves, simulates, writes poses back to the transforms, flushes again so the collider objects
 * follow, and finally compares touching pairs with those of the step before to deliver events.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/physics/bullet_world.h"

namespace engine {

// ---- settings --------------------------------------------------------------------------------

namespace {

bool validLayer(int layer) { return layer >= 0 && layer < kLayerCount; }

}  // namespace

void PhysicsSettings::ignoreLayerCollision(int a, int b, bool ignore) {
    // A layer is used both as an index into masks_ and as a shift count, so one out of range must
    // be stopped before either use.
    if (!validLayer(a) || !validLayer(b)) return;
    const auto ua = static_cast<std::size_t>(a);
    const auto ub = static_cast<std::size_t>(b);
    if (ignore) {
        // The matrix is kept symmetric: ignoring layers 3 and 5 clears bit 5 in row 3 and bit 3 in
        // row 5. LayerFilter depends on this, since it reads a single row.
        masks_[ua] &= ~(1u << b);
        masks_[ub] &= ~(1u << a);
    } else {
        masks_[ua] |= 1u << b;
        masks_[ub] |= 1u << a;
    }
}

bool PhysicsSettings::getIgnoreLayerCollision(int a, int b) const {
    if (!validLayer(a) || !validLayer(b)) return false;
    return ((masks_[static_cast<std::size_t>(a)] >> b) & 1u) == 0;
}

std::uint32_t PhysicsSettings::collisionMask(int layer) const {
    // An unknown layer gets an empty mask, which means it collides with nothing.
    return validLayer(layer) ? masks_[static_cast<std::size_t>(layer)] : 0u;
}

PhysicsSettings physicsSettingsIgnoring(World& world, const std::vector<std::pair<std::string, std::string>>& pairs) {
    PhysicsSettings s;
    for (const auto& [a, b] : pairs) {
        const int ia = world.layerIndex(a);
        const int ib = world.layerIndex(b);
        // An unknown name is reported and its pair skipped, while the remaining pairs still count.
        // If both names are unknown, the message gives the first.
        if (ia < 0 || ib < 0) {
            world.log().warning("Physics settings: unknown layer \"" + (ia < 0 ? a : b) +
                                "\" in an ignored layer pair; the pair is skipped");
            continue;
        }
        s.ignoreLayerCollision(ia, ib);
    }
    return s;
}

// Two tests must pass. Bullet's group and mask bits, checked in both directions, separate bodies,
// static geometry and query objects; then the layer matrix decides. The second user index of an
// object holds its layer, kept in range by cachedLayer so that the shift is valid.
bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
        (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0) {
        return false;
    }
    const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
    const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
    return ((settings->collisionMask(oa->getUserIndex2()) >> ob->getUserIndex2()) & 1u) != 0;
}

btBroadphaseProxy* QueryAwareBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                     void* userPtr, int group, int mask, btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy = btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, group, mask, dispatcher);
    // Dynamic bodies are listed so that mayPair can look through them without walking the trees.
    // The group is read again in destroyProxy, so it has to stay the same for the proxy's
    // lifetime.
    if (group & kBodyGroup) dynamicBodies_.push_back(static_cast<const btDbvtProxy*>(proxy));
    return proxy;
}

void QueryAwareBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // The list holds plain pointers, so the entry must go before the base class frees the proxy.
    if (proxy->m_collisionFilterGroup & kBodyGroup) std::erase(dynamicBodies_, static_cast<const btDbvtProxy*>(proxy));
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

// Tells whether moving this proxy could create a new pair. The answer may be true without need,
// which costs a search, but false has to be certain because setAabb then skips the search.
bool QueryAwareBroadphase::mayPair(const btBroadphaseProxy& proxy, const btVector3& aabbMin, const btVector3& aabbMax) const {
    const int mask = proxy.m_collisionFilterMask;
    if (mask == 0) return false;
    // Past a few dynamic bodies the trees find them faster than a list does.
    constexpr std::size_t kListed = 32;
    // The list helps only a proxy whose mask is exactly kBodyGroup, such as static geometry. A
    // dynamic body with solid colliders also looks for static and kinematic partners, so it takes
    // the full search. With a non-zero prediction the leaf may grow beyond the padding used below.
    if ((mask & ~kBodyGroup) != 0 || m_prediction != 0 || dynamicBodies_.size() > kListed) return true;
    // The moved leaf grows by at most the margin around the new box.
    const btScalar pad = gDbvtMargin + btScalar(0.01);
    const btDbvtVolume reach = btDbvtVolume::FromMM(aabbMin - btVector3(pad, pad, pad), aabbMax + btVector3(pad, pad, pad));
    return std::any_of(dynamicBodies_.begin(), dynamicBodies_.end(),
                       [&](const btDbvtProxy* d) { return d != &proxy && Intersect(d->leaf->volume, reach); });
}

// Setting m_deferedcollide makes the base class move the leaf without looking for overlaps. It is
// restored right afterwards so that the next proxy is searched as usual. A dynamic body that later
// moves towards this one finds it through its own search, so skipping here loses no pair.
void QueryAwareBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                   btDispatcher* dispatcher) {
    const bool deferred = m_deferedcollide;
    if (!mayPair(*proxy, aabbMin, aabbMax)) m_deferedcollide = true;
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    m_deferedcollide = deferred;
}

// ---- helpers ---------------------------------------------------------------------------------

namespace {

constexpr float kPlaceholderRadius = 0.05f;
constexpr float kHullMargin = 0.005f;
constexpr float kBoxMargin = 0.01f;  // rounds the edges a little; smaller hurts contact stability
// Floor for box half extents and for radii, so a size of zero still gives Bullet a shape with some
// volume.
constexpr float kMinDimension = 1e-4f;

// An out-of-range layer is treated as layer 0, since the result is later used as a shift count.
int cachedLayer(const GameObject& g) { return validLayer(g.layer()) ? g.layer() : 0; }

Vector3 absVector(const Vector3& v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }
float maxComponent(const Vector3& v) { return std::max(v.x, std::max(v.y, v.z)); }

bool finitePose(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    // A basis that holds a NaN or infinity also spoils the quaternion made from it, so checking
    // these four numbers covers the rotation.
    const btQuaternion q = t.getRotation();
    return std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z()) && std::isfinite(q.x()) &&
           std::isfinite(q.y()) && std::isfinite(q.z()) && std::isfinite(q.w());
}

bool samePose(const btTransform& a, const btTransform& b) {
    // Loose enough that poses recomputed from far-away world placements still compare equal.
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-6f &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-6f;
}

Vector3 centerOf(const Collider& c) {
    if (auto* b = dynamic_cast<const BoxCollider*>(&c)) return b->center();
    if (auto* s = dynamic_cast<const SphereCollider*>(&c)) return s->center();
    if (auto* k = dynamic_cast<const CapsuleCollider*>(&c)) return k->center();
    if (auto* cc = dynamic_cast<const CharacterController*>(&c)) return cc->center();
    return Vector3::zero();
}

// The pose carries no scale: transformPoint applies the scale to the centre offset, and buildShape
// puts it into the dimensions. A character controller ignores its object's rotation and stays
// upright.
btTransform shapePose(const ColliderEntry& e) {
    const Transform& t = e.collider->transform();
    const Vector3 position = t.transformPoint(centerOf(*e.collider));
    return toBt(position, e.controller ? Quaternion::identity() : t.rotation());
}

btTransform objectPose(const Transform& t) { return toBt(t.position(), t.rotation()); }

std::string describe(const Component& c) { return c.type().name + " on '" + c.gameObject().name() + "'"; }

// Serves as the weight of a collider when rebuildBody places the centre of mass, so just the
// proportions between colliders matter. A mesh is weighed by its bounding box, with a small floor
// that keeps the weight positive.
float shapeVolume(const ColliderEntry& e) {
    const ShapeGeometry& g = e.geometry;
    switch (g.kind) {
        case ColliderShape::Box: return 8.0f * g.halfExtents.x() * g.halfExtents.y() * g.halfExtents.z();
        case ColliderShape::Sphere: return 4.18879f * g.radius * g.radius * g.radius;
        case ColliderShape::Capsule:
            return mathf::PI * g.radius * g.radius * 2.0f * g.halfSegment + 4.18879f * g.radius * g.radius * g.radius;
        case ColliderShape::Mesh: {
            btVector3 lo, hi;
            e.shape->getAabb(btTransform::getIdentity(), lo, hi);
            const btVector3 d = hi - lo;
            return std::max(d.x() * d.y() * d.z(), 1e-6f);
        }
    }
    return 1.0f;
}

// Bullet's damping multiplies velocity by (1 − d)^dt; this matches a drag that divides it by (1 + drag·dt) per step.
float dampingFor(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    // With drag 1 and a step of 0.02, the step should scale velocity by 1 / 1.02 = 0.9804. Raised
    // to the power 50 that is about 0.3715, so the damping is 0.6285, and Bullet's 0.3715^0.02
    // gives 0.9804 again.
    return mathf::clamp01(1.0f - std::pow(1.0f / (1.0f + drag * dt), 1.0f / dt));
}

// A basis whose column `primary` is `axis` and whose next column is as close to `secondary` as possible.
btMatrix3x3 basisAlong(const btVector3& axis, const btVector3& secondary, int primary) {
    // A zero axis cannot be normalised, so X stands in for it.
    btVector3 a = axis.length2() > 1e-12f ? axis.normalized() : btVector3(1, 0, 0);
    btVector3 s = secondary - a * a.dot(secondary);
    // When `secondary` is almost parallel to the axis, nothing usable is left after removing the
    // parallel part, and a perpendicular direction is picked instead.
    if (s.length2() < 1e-8f) {
        btVector3 other;
        btPlaneSpace1(a, s, other);
    }
    s.normalize();
    const btVector3 t = a.cross(s);
    btVector3 c0, c1, c2;
    if (primary == 0) {
        c0 = a;
        c1 = s;
        c2 = t;
    } else {
        // A primary other than 0 is treated as column 2. The order keeps the basis right-handed:
        // axis X with secondary Y gives the columns Y, Z, X, and Y cross Z is X.
        c2 = a;
        c0 = s;
        c1 = a.cross(s);
    }
    // The constructor takes its numbers row by row, so the three columns are interleaved here.
    return btMatrix3x3(c0.x(), c1.x(), c2.x(), c0.y(), c1.y(), c2.y(), c0.z(), c1.z(), c2.z());
}

}  // namespace

// ---- building shapes -------------------------------------------------------------------------

namespace {

bool finiteNonNegative(float f) { return std::isfinite(f) && f >= 0; }
bool finiteNonNegative(const Vector3& v) { return finiteNonNegative(v.x) && finiteNonNegative(v.y) && finiteNonNegative(v.z); }

// Makes the Bullet shape of a collider at its object's current scale; false (with a warning) when
// the collider's fields make no valid shape.
bool buildShape(ColliderEntry& e, bool onMovingBody, Log& log) {
    // The shape goes before the triangles because a mesh shape refers to them. Clearing both first
    // also means that a rejected collider ends with no shape at all.
    e.shape.reset();
    e.triangles.reset();
    const Vector3 scale = absVector(e.collider->transform().lossyScale());
    // Kept with its sign, unlike `scale`, because transformChanged compares it with the raw lossy
    // scale to see whether a rebuild is due.
    e.builtScale = e.collider->transform().lossyScale();
    ShapeGeometry& g = e.geometry;
    g = {};
    g.kind = e.collider->shapeKind();
    auto reject = [&](const std::string& why) {
        log.warning(describe(*e.collider) + ": " + why + "; the collider is left out");
        return false;
    };
    if (!mathf::isFinite(scale)) return reject("its scale is not finite");

    if (auto* box = dynamic_cast<const BoxCollider*>(e.collider)) {
        if (!finiteNonNegative(box->size())) return reject("size must be finite and not negative");
        // For example, size (1, 0, 1) at scale (2, 1, 2) gives half extents (1, 0.0001, 1).
        const Vector3 half = Vector3::max(Vector3::scale(box->size(), scale) * 0.5f, Vector3::one() * kMinDimension);
        g.halfExtents = toBt(half);
        auto shape = std::make_unique<btBoxShape>(g.halfExtents);
        // The margin must stay well inside the thinnest side. A half extent of 0.0001 lowers it
        // from 0.01 to 0.000025.
        shape->setMargin(std::min(kBoxMargin, 0.25f * std::min(half.x, std::min(half.y, half.z))));
        e.shape = std::move(shape);
        return true;
    }
    if (auto* sphere = dynamic_cast<const SphereCollider*>(e.collider)) {
        if (!finiteNonNegative(sphere->radius())) return reject("radius must be finite and not negative");
        // A sphere cannot be stretched, so the largest scale component is used: radius 0.5 at
        // scale (1, 3, 2) becomes 1.5.
        g.radius = std::max(sphere->radius() * maxComponent(scale), kMinDimension);
        e.shape = std::make_unique<btSphereShape>(g.radius);
        return true;
    }
    float radius = 0, height = 0;
    int axis = 1;
    if (auto* cap = dynamic_cast<const CapsuleCollider*>(e.collider)) {
        radius = cap->radius();
        height = cap->height();
        axis = static_cast<int>(cap->axis());
    } else if (auto* cc = dynamic_cast<const CharacterController*>(e.collider)) {
        radius = cc->radius();
        height = cc->height();
    }
    if (g.kind == ColliderShape::Capsule) {
        if (!finiteNonNegative(radius) || !finiteNonNegative(height) || axis < 0 || axis > 2) {
            return reject("radius and height must be finite and not negative");
        }
        // The radius follows the larger of the two scales across the axis and the length follows
        // the scale along it. With radius 0.5, height 2, axis Y and scale (2, 3, 1), the radius is
        // 1 and the half segment 0.5 * 2 * 3 - 1 = 2, so the full length is 4 + 2 = 6.
        const float across = axis == 0 ? std::max(scale.y, scale.z) : axis == 1 ? std::max(scale.x, scale.z)
                                                                                : std::max(scale.x, scale.y);
        g.radius = std::max(radius * across, kMinDimension);
        g.halfSegment = std::max(0.0f, 0.5f * height * scale[axis] - g.radius);
        g.axis = axis;
        // Bullet's capsule height is the distance between the cap centres, without the caps, and
        // its class fixes the axis.
        const float segment = 2.0f * g.halfSegment;
        if (axis == 0) e.shape = std::make_unique<btCapsuleShapeX>(g.radius, segment);
        else if (axis == 1) e.shape = std::make_unique<btCapsuleShape>(g.radius, segment);
        else e.shape = std::make_unique<btCapsuleShapeZ>(g.radius, segment);
        return true;
    }

    auto* meshCollider = dynamic_cast<const MeshCollider*>(e.collider);
    if (!meshCollider) return reject("its shape is unknown");
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    meshCollider->localTriangles(vertices, indices);
    // Checks on the mesh are strict: one bad index or vertex rejects the whole collider, where the
    // navigation triangles merely lose the affected triangle.
    if (indices.empty() || indices.size() % 3 != 0) return reject("its mesh has no triangles");
    for (int i : indices) {
        if (i < 0 || static_cast<std::size_t>(i) >= vertices.size()) return reject("its mesh has an index out of range");
    }
    for (const Vector3& v : vertices) {
        if (!mathf::isFinite(v)) return reject("its mesh has a vertex that is not finite");
    }
    // Bullet's triangle mesh shape is meant for geometry that does not move dynamically, so a
    // collider on a non-kinematic body becomes a hull even when it is marked concave.
    if (meshCollider->convex() || onMovingBody) {
        if (!meshCollider->convex()) {
            log.warning(describe(*e.collider) + ": a concave mesh on a moving body is simulated as its convex hull");
        }
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false postpones the bounds update, which would otherwise run per point;
        // recalcLocalAabb does it once after the loop.
        for (const Vector3& v : vertices) hull->addPoint(toBt(Vector3::scale(v, scale)), false);
        hull->recalcLocalAabb();
        hull->setMargin(kHullMargin);
        e.shape = std::move(hull);
        return true;
    }
    // The shape below keeps a pointer to this triangle mesh instead of a copy, so the entry owns
    // both and they have to live equally long.
    e.triangles = std::make_unique<btTriangleMesh>();
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        e.triangles->addTriangle(toBt(Vector3::scale(vertices[static_cast<std::size_t>(indices[i])], scale)),
                                 toBt(Vector3::scale(vertices[static_cast<std::size_t>(indices[i + 1])], scale)),
                                 toBt(Vector3::scale(vertices[static_cast<std::size_t>(indices[i + 2])], scale)));
    }
    e.shape = std::make_unique<btBvhTriangleMeshShape>(e.triangles.get(), true);
    return true;
}

}  // namespace

// ---- the service -----------------------------------------------------------------------------

namespace {

// Hands out the most recently freed index, or a new one at the end. The entry is built afresh, so
// nothing of a former user remains. Entries sit behind unique_ptr, so their addresses survive
// growth of the vector; Bullet's user pointers to them rely on that.
template <class Entry>
int allocate(std::vector<std::unique_ptr<Entry>>& entries, std::vector<int>& free) {
    int index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<int>(entries.size());
        entries.emplace_back();
    }
    entries[static_cast<std::size_t>(index)] = std::make_unique<Entry>();
    return index;
}

// The index must belong to a live entry, since a freed slot holds a null pointer.
template <class Entry>
Entry& at(std::vector<std::unique_ptr<Entry>>& entries, int index) {
    return *entries[static_cast<std::size_t>(index)];
}

}  // namespace

// Internal operations of the world on its tables; kept here so the public header stays free of Bullet.
struct PhysicsOps {
    PhysicsWorld& pw;
    PhysicsWorld::Impl& m;

    World& world() const { return pw.world(); }
    Log& log() const { return pw.world().log(); }

    void queueCollider(int index) {
        ColliderEntry& e = at(m.colliders, index);
        // The flag keeps an entry from being queued twice, however many changes arrive before the
        // next flush. The queues for bodies and joints work alike.
        if (!e.queued) {
            e.queued = true;
            m.queuedColliders.push_back(index);
        }
    }
    void queueBody(int index) {
        BodyEntry& b = at(m.bodies, index);
        if (!b.queued) {
            b.queued = true;
            m.queuedBodies.push_back(index);
        }
    }
    void queueJoint(int index) {
        JointEntry& j = at(m.joints, index);
        if (!j.queued) {
            j.queued = true;
            m.queuedJoints.push_back(index);
        }
    }

    void watch(Transform& t) {
        // Colliders and a body on one object share this record, so the transform is subscribed to
        // the channel just once, by whoever comes first.
        auto [it, inserted] = m.watched.try_emplace(&t);
        if (inserted) t.watch(m.channel);
    }
    void unwatchIfUnused(Transform& t) {
        auto it = m.watched.find(&t);
        // A user must take itself out of the record before calling this, else the record still
        // looks used and the transform stays watched.
        if (it != m.watched.end() && it->second.colliders.empty() && it->second.body < 0) {
            m.watched.erase(it);
            t.unwatch(m.channel);
        }
    }

    // Walks from the collider's own object up through its parents, so the nearest registered body
    // wins. A result of -1 means the collider is static.
    int findBody(const Collider& c) const {
        for (const Transform* t = &c.transform(); t; t = t->parent()) {
            auto it = m.watched.find(t);
            if (it != m.watched.end() && it->second.body >= 0) return it->second.body;
        }
        return -1;
    }

    void removeJointConstraint(JointEntry& j) {
        if (j.constraint) {
            // The dynamics world holds a plain pointer to the constraint, so it is taken out there
            // before being destroyed.
            m.dynamics.removeConstraint(j.constraint.get());
            j.constraint.reset();
        }
    }

    // Takes a body out of the simulation until its next rebuild (its joints go with it).
    void pullBody(int index) {
        BodyEntry& b = at(m.bodies, index);
        // Marked and queued even when the body is already out, so a later flush rebuilds it in
        // either case.
        b.rebuild = true;
        queueBody(index);
        if (!b.inWorld) return;
        for (std::size_t j = 0; j < m.joints.size(); ++j) {
            JointEntry* je = m.joints[j].get();
            // Constraints refer to the rigid body, so they leave before it does. The joint entries
            // keep their partners and frames, which lets processJoint restore the same joint after
            // the rebuild.
            if (je && je->constraint && (je->bodyA == index || je->bodyB == index)) {
                removeJointConstraint(*je);
                queueJoint(static_cast<int>(j));
            }
        }
        m.dynamics.removeRigidBody(b.rb.get());
        b.inWorld = false;
    }

    void attach(int colliderIndex, int bodyIndex) {
        ColliderEntry& e = at(m.colliders, colliderIndex);
        if (e.body == bodyIndex) return;
        if (e.body >= 0) {
            BodyEntry& old = at(m.bodies, e.body);
            // The old body's compound still contains this collider's shape, so the body leaves the
            // simulation before the collider is dropped from its list.
            pullBody(e.body);
            std::erase(old.colliders, colliderIndex);
        }
        e.body = bodyIndex;
        if (bodyIndex >= 0) {
            at(m.bodies, bodyIndex).colliders.push_back(colliderIndex);
            pullBody(bodyIndex);
        }
        // Placement in the broadphase and (for meshes) the shape depend on the body.
        removeFromWorld(e);
        e.shapeDirty = true;
        queueCollider(colliderIndex);
    }

    void removeFromWorld(ColliderEntry& e) {
        if (e.inWorld) {
            m.dynamics.removeCollisionObject(&e.object);
            e.inWorld = false;
        }
    }

    // Trigger pairs are keyed by colliders, contact pairs by bodies or colliders, so one search
    // covers both uses. The keys are plain pointers and must not outlast the component. As the
    // pair is forgotten here, no exit event follows for it.
    void erasePairsWith(const Component* c) {
        auto involves = [c](const TouchKey& k) { return k.a == c || k.b == c; };
        std::erase_if(m.triggerPairs, involves);
        std::erase_if(m.contactPairs, involves);
    }

    // Built as a trigger and still one.
    static bool staysTrigger(const ColliderEntry& e) { return e.trigger && e.collider->isTrigger() && !e.controller; }

    bool onMovingBody(const ColliderEntry& e) const {
        return e.body >= 0 && !at(m.bodies, e.body).body->isKinematic();
    }

    void processCollider(int index) {
        ColliderEntry& e = at(m.colliders, index);
        e.queued = false;
        // The old shape outlives the swap: the collision object may still point at it.
        std::unique_ptr<btCollisionShape> oldShape;
        std::unique_ptr<btTriangleMesh> oldTriangles;
        if (e.shapeDirty) {
            // A trigger is no part of its body's shape and meets nothing in the broadphase, so it
            // changes shape in place; a solid collider rebuilds its body and re-enters the world.
            if (!staysTrigger(e)) {
                if (e.body >= 0) pullBody(e.body);
                removeFromWorld(e);
            }
            // Overwritten only after the staysTrigger test above, which compares the flag as last
            // built with the collider's present setting.
            e.trigger = e.collider->isTrigger() && !e.controller;
            oldShape = std::move(e.shape);
            oldTriangles = std::move(e.triangles);
            e.shapeValid = buildShape(e, onMovingBody(e), log());
            e.shapeDirty = false;
            if (e.shape) e.object.setCollisionShape(e.shape.get());
        }
        const btTransform pose = shapePose(e);
        const bool poseValid = finitePose(pose);
        // The warning is given when the placement turns invalid, not on later flushes while it
        // stays so.
        if (!poseValid && e.poseValid) {
            log().warning(describe(*e.collider) + ": its placement is not finite; the collider is left out");
        }
        e.poseValid = poseValid;
        if (poseValid) e.pose = pose;
        // A solid collider that moved relative to its body leaves the compound out of date, so the
        // body is rebuilt. Moving together with the body leaves the relative pose within tolerance
        // and costs no rebuild. Triggers are not in the compound and need no check.
        if (e.body >= 0 && poseValid && !e.trigger) {
            const btTransform local = objectPose(at(m.bodies, e.body).body->transform()).inverseTimes(pose);
            if (!samePose(local, e.localToBody)) pullBody(e.body);
        }
        // A body with invalid settings takes its colliders out of the world too; rebuildBody
        // queues them again when its validity changes.
        const bool want = e.shapeValid && e.poseValid && (e.body < 0 || at(m.bodies, e.body).valid);
        if (want && !e.inWorld) {
            e.object.setWorldTransform(e.pose);
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            // Three cases follow. A plain static collider meets dynamic bodies, and a character
            // controller does the same as a kinematic object. A trigger or a collider on a body
            // goes into the query group with mask 0 and no contact response: it can be found by
            // queries, while the body's compound handles the real contacts.
            int group = kStaticGroup, mask = kBodyGroup;
            if (e.controller) {
                flags = btCollisionObject::CF_KINEMATIC_OBJECT;
            } else if (e.body >= 0 || e.trigger) {
                flags = (e.body >= 0 ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT) |
                        btCollisionObject::CF_NO_CONTACT_RESPONSE;
                group = kQueryGroup;
                mask = 0;
            }
            e.object.setCollisionFlags(flags);
            // The sleeping state spares these objects Bullet's per-step bounds update. Their
            // bounds are refreshed below when the collider is processed after a move.
            e.object.forceActivationState(e.controller ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
            e.object.setUserIndex(kColliderObject);
            e.object.setUserPointer(&e);
            e.layer = cachedLayer(e.collider->gameObject());
            e.object.setUserIndex2(e.layer);
            m.dynamics.addCollisionObject(&e.object, group, mask);
            e.inWorld = true;
        } else if (!want) {
            removeFromWorld(e);
        } else {
            e.object.setWorldTransform(e.pose);
            m.dynamics.updateSingleAabb(&e.object);
        }
    }

    bool validBody(const Rigidbody& r) const {
        return std::isfinite(r.mass()) && r.mass() > 0 && std::isfinite(r.drag()) && r.drag() >= 0 &&
               std::isfinite(r.angularDrag()) && r.angularDrag() >= 0;
    }

    void rebuildBody(int index) {
        BodyEntry& b = at(m.bodies, index);
        if (b.inWorld) pullBody(index);
        // Cleared after pullBody, which sets `rebuild` and queues the body again. With `queued`
        // false, flush passes over that leftover queue entry.
        b.rebuild = false;
        b.teleport = false;
        b.queued = false;
        Rigidbody& r = *b.body;
        const bool valid = validBody(r);
        // Acts on a change of validity, so the warning is not repeated at each rebuild. The
        // colliders are marked dirty because whether they belong in the world depends on this
        // flag.
        if (valid != b.valid) {
            if (!valid) log().warning(describe(r) + ": mass must be positive and finite and drags not negative; the body is left out");
            b.valid = valid;
            for (int c : b.colliders) {
                at(m.colliders, c).shapeDirty = true;
                queueCollider(c);
            }
        }
        if (!valid) return;

        const btTransform objPose = objectPose(r.transform());
        if (!finitePose(objPose)) {
            log().warning(describe(r) + ": its placement is not finite; the body is left out");
            return;
        }
        struct Child {
            int collider;
            btTransform local;
            float weight;
        };
        std::vector<Child> solids;
        btVector3 weighted(0, 0, 0);
        float total = 0;
        for (int c : b.colliders) {
            ColliderEntry& e = at(m.colliders, c);
            // A collider whose shape is still dirty is left out for now. When it is processed it
            // pulls the body again, and the next rebuild includes it.
            if (e.shapeDirty || !e.shapeValid || e.trigger) continue;
            const btTransform pose = shapePose(e);
            if (!finitePose(pose)) continue;
            // Remembered as the reference that processCollider compares with to notice a collider
            // moved relative to its body.
            e.localToBody = objPose.inverseTimes(pose);
            const float w = shapeVolume(e);
            solids.push_back({c, e.localToBody, w});
            weighted += e.localToBody.getOrigin() * w;
            total += w;
        }
        // The mean of the collider positions, weighted by volume: volumes 1 at x = 0 and 3 at x =
        // 4 give x = 3. Bullet takes a body's origin as its centre of mass, so the children are
        // shifted by -com, here to -3 and +1.
        const btVector3 com = total > 0 ? weighted / total : btVector3(0, 0, 0);
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
        b.children.clear();
        for (const Child& s : solids) {
            compound->addChildShape(btTransform(s.local.getBasis(), s.local.getOrigin() - com),
                                    at(m.colliders, s.collider).shape.get());
            // Kept in the same order as the compound's children, because contactCollider turns a
            // child index from a contact back into a collider through this list.
            b.children.push_back(s.collider);
        }
        if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(kPlaceholderRadius);
        // Bullet needs some shape on a rigid body, so one without solid colliders gets a tiny
        // sphere. Its mask is set to 0 further down, so the sphere meets nothing.
        btCollisionShape* shape = solids.empty() ? static_cast<btCollisionShape*>(b.placeholder.get()) : compound.get();

        const bool kinematic = r.isKinematic();
        const float mass = kinematic ? 0.0f : r.mass();
        btVector3 inertia(0, 0, 0);
        if (!kinematic) {
            // Bullet estimates a compound's inertia from its bounding box. A single unrotated
            // child sits exactly at the centre of mass, so its own, more accurate inertia can be
            // used instead.
            const bool single = solids.size() == 1 && samePose(btTransform(solids[0].local.getBasis()), btTransform::getIdentity());
            if (single) at(m.colliders, solids[0].collider).shape->calculateLocalInertia(mass, inertia);
            else shape->calculateLocalInertia(mass, inertia);
        }
        // The Bullet body is created once and reused by later rebuilds, so a moving body keeps its
        // velocity when, say, a collider changes.
        if (!b.rb) {
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
            b.rb = std::make_unique<btRigidBody>(info);
            b.rb->setUserIndex(kBodyObject);
            b.rb->setUserPointer(&b);
        } else {
            b.rb->setCollisionShape(shape);
            b.rb->setMassProps(mass, inertia);
        }
        // The new shape is already set on the body, so the old compound can be released by this
        // assignment.
        b.compound = std::move(compound);
        btRigidBody& rb = *b.rb;
        int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        rb.setCollisionFlags(flags);
        // The flag stops addRigidBody from giving the body the world's gravity. The body's own
        // gravity is set after it has been added.
        rb.setFlags((rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY) | (r.useGravity() ? 0 : BT_DISABLE_WORLD_GRAVITY));
        if (kinematic) {
            rb.forceActivationState(DISABLE_DEACTIVATION);
            rb.setLinearVelocity(btVector3(0, 0, 0));
            // A kinematic body starts from rest; Bullet derives its velocity from the distance it
            // is moved in a step.
            rb.setAngularVelocity(btVector3(0, 0, 0));
        } else if (rb.getActivationState() == DISABLE_DEACTIVATION) {
            // Reached when a formerly kinematic body turns dynamic: without this reset it could
            // not fall asleep.
            rb.forceActivationState(ACTIVE_TAG);
        }
        const btTransform comPose = objPose * btTransform(btQuaternion::getIdentity(), com);
        rb.setWorldTransform(comPose);
        // Both transforms are set alike, so that the new placement is not mistaken for movement.
        rb.setInterpolationWorldTransform(comPose);
        const float dt = world().time().fixedDeltaTime;
        rb.setDamping(dampingFor(r.drag(), dt), dampingFor(r.angularDrag(), dt));
        const RigidbodyConstraints c = r.constraints();
        using RC = RigidbodyConstraints;
        // A factor of 0 blocks changes of velocity along that world axis, and the angular factor
        // does the same for rotation about it.
        rb.setLinearFactor(btVector3(hasConstraint(c, RC::FreezePositionX) ? 0.0f : 1.0f,
                                     hasConstraint(c, RC::FreezePositionY) ? 0.0f : 1.0f,
                                     hasConstraint(c, RC::FreezePositionZ) ? 0.0f : 1.0f));
        rb.setAngularFactor(btVector3(hasConstraint(c, RC::FreezeRotationX) ? 0.0f : 1.0f,
                                      hasConstraint(c, RC::FreezeRotationY) ? 0.0f : 1.0f,
                                      hasConstraint(c, RC::FreezeRotationZ) ? 0.0f : 1.0f));
        // The world-space inertia depends on the body's orientation, so this has to follow
        // setWorldTransform.
        rb.updateInertiaTensor();
        b.centerOfMass = com;
        b.layer = cachedLayer(r.gameObject());
        rb.setUserIndex2(b.layer);
        b.group = kinematic ? kKinematicGroup : kBodyGroup;
        // A body without solid colliders meets nothing, a kinematic one meets dynamic bodies, and
        // a dynamic one meets dynamic, static and kinematic objects.
        b.mask = solids.empty() ? 0 : kinematic ? kBodyGroup : (kBodyGroup | kStaticGroup | kKinematicGroup);
        m.dynamics.addRigidBody(&rb, b.group, b.mask);
        rb.setGravity(r.useGravity() ? toBt(pw.gravity()) : btVector3(0, 0, 0));
        if (!kinematic) rb.activate(true);
        b.inWorld = true;
        // A joint may have been waiting for this body. Those still lacking a partner simply return
        // from processJoint without a constraint.
        for (std::size_t j = 0; j < m.joints.size(); ++j) {
            if (m.joints[j] && !m.joints[j]->constraint) queueJoint(static_cast<int>(j));
        }
    }

    // Moves the body to its object's new placement without a rebuild. Velocities are kept, and the
    // interpolation pose moves along so that the jump does not count as motion.
    void teleportBody(BodyEntry& b) {
        b.teleport = false;
        if (!b.inWorld) return;
        const btTransform objPose = objectPose(b.body->transform());
        if (!finitePose(objPose)) {
            log().warning(describe(*b.body) + ": its placement is not finite; the body is left out");
            b.rebuild = true;
            return;
        }
        const btTransform comPose = objPose * btTransform(btQuaternion::getIdentity(), b.centerOfMass);
        b.rb->setWorldTransform(comPose);
        b.rb->setInterpolationWorldTransform(comPose);
        b.rb->activate(true);
        m.dynamics.updateSingleAabb(b.rb.get());
    }

    void processBody(int index) {
        BodyEntry& b = at(m.bodies, index);
        b.queued = false;
        // A rebuild reads the placement afresh, so it also takes care of a pending teleport.
        if (b.rebuild || !b.inWorld) rebuildBody(index);
        else if (b.teleport) teleportBody(b);
    }

    // ---- joints ----

    void processJoint(int index) {
        JointEntry& j = at(m.joints, index);
        j.queued = false;
        // A constraint is built from scratch each time, so the old one goes first, even when one
        // of the returns below leaves the joint without any.
        removeJointConstraint(j);
        Joint& joint = *j.joint;
        auto own = m.watched.find(&joint.transform());
        // The joint needs a registered body on its own object; one on a parent does not count.
        if (own == m.watched.end() || own->second.body < 0) return;
        BodyEntry& a = at(m.bodies, own->second.body);
        if (!a.inWorld) return;
        BodyEntry* b = nullptr;
        if (Rigidbody* other = joint.connectedBody()) {
            if (!other->slot_.registered() || other->slot_.world != &pw) return;
            b = &at(m.bodies, other->slot_.index);
            // The early returns leave the joint unqueued. It gets another try when a body is
            // rebuilt, since rebuildBody queues the joints that have no constraint.
            if (!b->inWorld || b == &a) return;
        } else if (joint.connectedBody_.wasAssigned()) {
            return;  // its other body is gone: the joint holds nothing
        }
        const int bIndex = b ? joint.connectedBody()->slot_.index : -1;
        // With unchanged partners the stored frames are used again. A body rebuilt in mid-swing
        // therefore keeps its original rest pose rather than taking the bent one as new.
        if (j.bodyA != own->second.body || j.bodyB != bIndex) {
            // New partners: the joint's frames are where the bodies are now.
            const Transform& t = joint.transform();
            const btVector3 anchor = toBt(t.transformPoint(joint.anchor()));
            const Vector3 axis = t.transformDirection(joint.axis());
            btTransform frame;
            frame.setOrigin(anchor);
            if (auto* cj = dynamic_cast<CharacterJoint*>(&joint)) {
                // Bullet's cone twist constraint twists about the X column of its frame and its
                // hinge turns about the Z column, hence primary 0 here and 2 for the hinge.
                frame.setBasis(basisAlong(toBt(axis), toBt(t.transformDirection(cj->swingAxis())), 0));
            } else if (dynamic_cast<HingeJoint*>(&joint)) {
                frame.setBasis(basisAlong(toBt(axis), toBt(t.transformDirection(Vector3::up())), 2));
            } else {
                frame.setBasis(btMatrix3x3::getIdentity());
            }
            // Frames are stored relative to the objects and not to the centres of mass, which may
            // shift when colliders change. Without a second body the frame is kept in world space.
            j.frameA = objectPose(t).inverseTimes(frame);
            j.frameB = b ? objectPose(b->body->transform()).inverseTimes(frame) : frame;
            j.bodyA = own->second.body;
            j.bodyB = bIndex;
        }
        auto inComFrame = [](const BodyEntry& e, const btTransform& f) {
            // Moves a frame from object space to the centre of mass that Bullet works with: a
            // centre at (0, 1, 0) turns an anchor at (0, 3, 0) into (0, 2, 0).
            return btTransform(btQuaternion::getIdentity(), -e.centerOfMass) * f;
        };
        btRigidBody& ra = *a.rb;
        // A joint to the world uses Bullet's shared fixed body, which is why frameB stays in world
        // space in that case.
        btRigidBody& rb = b ? *b->rb : btTypedConstraint::getFixedBody();
        const btTransform fa = inComFrame(a, j.frameA);
        const btTransform fb = b ? inComFrame(*b, j.frameB) : j.frameB;
        if (auto* hinge = dynamic_cast<HingeJoint*>(&joint)) {
            auto c = std::make_unique<btHingeConstraint>(ra, rb, fa, fb);
            if (hinge->useLimits()) c->setLimit(hinge->minLimit() * mathf::Deg2Rad, hinge->maxLimit() * mathf::Deg2Rad);
            j.constraint = std::move(c);
        } else if (auto* cj = dynamic_cast<CharacterJoint*>(&joint)) {
            auto c = std::make_unique<btConeTwistConstraint>(ra, rb, fa, fb);
            constexpr float kMinSpan = 0.05f;
            // Bullet takes one twist span for both directions, so the larger limit is used: -20
            // and 70 degrees give 70 either way. Spans below 0.05 radians, about 2.9 degrees, are
            // raised to that value.
            const float twist = std::max(std::abs(cj->lowTwistLimit()), std::abs(cj->highTwistLimit())) * mathf::Deg2Rad;
            c->setLimit(std::max(cj->swing2Limit() * mathf::Deg2Rad, kMinSpan),
                        std::max(cj->swing1Limit() * mathf::Deg2Rad, kMinSpan), std::max(twist, kMinSpan));
            j.constraint = std::move(c);
        } else {
            j.constraint = std::make_unique<btFixedConstraint>(ra, rb, fa, fb);
        }
        // The second argument turns off collisions between the two linked bodies.
        m.dynamics.addConstraint(j.constraint.get(), true);
    }

    // ---- change tracking ----

    void transformChanged(Transform& t) {
        auto it = m.watched.find(&t);
        if (it == m.watched.end()) return;
        const TransformUsers& users = it->second;
        if (users.body >= 0) {
            BodyEntry& b = at(m.bodies, users.body);
            // Writing a simulated pose back also reports a changed transform. A pose that still
            // matches the last one written is recognised as the world's own, so the body is not
            // teleported to it and woken up.
            const bool ours = b.wrote && Vector3::distance(t.position(), b.writtenPosition) < 1e-4f &&
                              std::abs(Quaternion::dot(t.rotation(), b.writtenRotation)) > 1.0f - 1e-6f;
            if (!ours) {
                b.teleport = true;
                queueBody(users.body);
            }
        }
        for (int c : users.colliders) {
            ColliderEntry& e = at(m.colliders, c);
            if (e.builtScale != t.lossyScale()) e.shapeDirty = true;
            // A transform change may come from a new parent, so the nearest body is looked up
            // again.
            const int body = findBody(*e.collider);
            if (body != e.body) attach(c, body);
            queueCollider(c);
        }
    }

    void flush() {
        // Guards against a nested call while the queues are being worked through.
        if (m.flushing) return;
        // Every query flushes first: make the usual case, nothing changed, cost next to nothing.
        const bool queued = !m.queuedColliders.empty() || !m.queuedBodies.empty() || !m.queuedJoints.empty();
        if (!queued && !world().hasChangedTransforms(m.channel)) return;
        m.flushing = true;
        // Comes first because it fills the queues that the loop below empties.
        world().drainChangedTransforms(m.channel, [this](Transform& t) { transformChanged(t); });
        while (!m.queuedColliders.empty() || !m.queuedBodies.empty() || !m.queuedJoints.empty()) {
            std::vector<int> batch;
            // The queue is swapped out before the loop, since processing a collider or body can
            // queue further entries.
            batch.swap(m.queuedColliders);
            for (int c : batch) {
                // A queued collider may have been removed since, leaving an empty slot, or its
                // index may have been given to a new entry and queued a second time. The flag lets
                // the entry be processed once.
                if (m.colliders[static_cast<std::size_t>(c)] && at(m.colliders, c).queued) processCollider(c);
            }
            batch.clear();
            batch.swap(m.queuedBodies);
            for (int b : batch) {
                if (m.bodies[static_cast<std::size_t>(b)] && at(m.bodies, b).queued) processBody(b);
            }
            // Rebuilding a body can queue colliders again, and those can pull a body out. Joints
            // wait until that has settled, because they need their bodies in the world.
            if (!m.queuedColliders.empty()) continue;
            batch.clear();
            batch.swap(m.queuedJoints);
            for (int j : batch) {
                if (m.joints[static_cast<std::size_t>(j)] && at(m.joints, j).queued) processJoint(j);
            }
        }
        m.flushing = false;
    }

    // A layer change has no callback: look for them before each step and drop stale pairs.
    void refreshLayers() {
        auto refresh = [&](btCollisionObject& o, int layer) {
            if (o.getUserIndex2() == layer) return;
            o.setUserIndex2(layer);
            if (btBroadphaseProxy* p = o.getBroadphaseHandle()) {
                m.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(p, &m.dispatcher);
            }
        };
        for (auto& e : m.colliders) {
            if (e && e->inWorld) {
                e->layer = cachedLayer(e->collider->gameObject());
                refresh(e->object, e->layer);
            }
        }
        for (auto& b : m.bodies) {
            if (b && b->inWorld) {
                b->layer = cachedLayer(b->body->gameObject());
                refresh(*b->rb, b->layer);
            }
        }
    }

    void refreshAllPairs() {
        btCollisionObjectArray& objects = m.dynamics.getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            if (btBroadphaseProxy* p = objects[i]->getBroadphaseHandle()) {
                m.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(p, &m.dispatcher);
            }
        }
    }

    // ---- stepping ----

    void applyMoves(float dt) {
        for (auto& bp : m.bodies) {
            if (!bp || !bp->inWorld) continue;
            BodyEntry& b = *bp;
            btRigidBody& rb = *b.rb;
            if (b.movePosition || b.moveRotation) {
                const btTransform com(btQuaternion::getIdentity(), b.centerOfMass);
                // Bullet's pose sits at the centre of mass, while requested moves refer to the
                // object's origin, so the pose is converted first. The half that was not requested
                // keeps its present value.
                const btTransform current = rb.getWorldTransform() * com.inverse();
                const btVector3 p = b.movePosition ? toBt(*b.movePosition) : current.getOrigin();
                const btQuaternion q = b.moveRotation ? toBt(*b.moveRotation) : current.getRotation();
                // With the centre of mass at (0, 1, 0), a move to (2, 0, 0) without rotation
                // places the Bullet body at (2, 1, 0).
                const btTransform target = btTransform(q, p) * com;
                rb.setWorldTransform(target);
                // A kinematic body keeps its old interpolation pose: Bullet gets its velocity from
                // the difference to the new pose and so pushes what it runs into. For a dynamic
                // body the move is a plain jump.
                if (!b.body->isKinematic()) rb.setInterpolationWorldTransform(target);
                rb.activate(true);
                m.dynamics.updateSingleAabb(&rb);
                writeBack(b, btTransform(q, p));
                // A requested move is used up by one step.
                b.movePosition.reset();
                b.moveRotation.reset();
            }
            if (b.angularAcceleration != Vector3::zero()) {
                // An acceleration of 10 over a step of 0.02 adds 0.2 to the angular velocity. The
                // angular factor removes the part about frozen axes.
                rb.setAngularVelocity(rb.getAngularVelocity() + toBt(b.angularAcceleration * dt) * rb.getAngularFactor());
                rb.activate(true);
                b.angularAcceleration = Vector3::zero();
            }
        }
    }

    // Puts a simulated pose on the object's transform and records it, so that transformChanged can
    // tell this change from one made by other code.
    void writeBack(BodyEntry& b, const btTransform& objPose) {
        const Vector3 p = fromBt(objPose.getOrigin());
        const Quaternion q = fromBt(objPose.getRotation());
        b.body->transform().setPositionAndRotation(p, q);
        b.wrote = true;
        b.writtenPosition = p;
        b.writtenRotation = q;
    }

    // Parents first: writing a parent moves its children's transforms, which their own poses then override.
    void writeBackBodies() {
        std::vector<std::pair<int, BodyEntry*>>& order = m.writeOrder;
        order.clear();
        for (auto& bp : m.bodies) {
            // Kinematic bodies are driven by their transforms, and a sleeping body has not moved,
            // so neither needs writing.
            if (!bp || !bp->inWorld || bp->body->isKinematic() || !bp->rb->isActive()) continue;
            int depth = 0;
            for (const Transform* t = bp->body->transform().parent(); t; t = t->parent()) ++depth;
            order.emplace_back(depth, bp.get());
        }
        // The stable sort keeps table order among bodies of equal depth, which makes the order of
        // writes repeatable.
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [depth, b] : order) {
            const btTransform com(btQuaternion::getIdentity(), b->centerOfMass);
            writeBack(*b, b->rb->getWorldTransform() * com.inverse());
        }
    }

    // Runs after the regular write-back and corrects its result for joints that came apart. The
    // joint's own body is shifted by the whole error, without rotation or change of velocity: with
    // a limit of 0.1 and anchors 0.25 apart it moves 0.25, so that the anchors coincide again.
    void projectJoints() {
        for (auto& jp : m.joints) {
            if (!jp || !jp->constraint || jp->bodyB < 0) continue;
            auto* cj = dynamic_cast<CharacterJoint*>(jp->joint);
            if (!cj || !cj->enableProjection()) continue;
            BodyEntry& a = at(m.bodies, jp->bodyA);
            BodyEntry& b = at(m.bodies, jp->bodyB);
            const btTransform comA(btQuaternion::getIdentity(), a.centerOfMass);
            const btTransform comB(btQuaternion::getIdentity(), b.centerOfMass);
            const btVector3 anchorA = (a.rb->getWorldTransform() * comA.inverse() * jp->frameA).getOrigin();
            const btVector3 anchorB = (b.rb->getWorldTransform() * comB.inverse() * jp->frameB).getOrigin();
            const btVector3 error = anchorB - anchorA;
            if (error.length() <= cj->projectionDistance()) continue;
            btTransform moved = a.rb->getWorldTransform();
            moved.setOrigin(moved.getOrigin() + error);
            a.rb->setWorldTransform(moved);
            a.rb->setInterpolationWorldTransform(moved);
            writeBack(a, moved * comA.inverse());
        }
    }

    // ---- callbacks ----

    GameObject& receiverOf(const ColliderEntry& e) const {
        return e.body >= 0 ? at(m.bodies, e.body).body->gameObject() : e.collider->gameObject();
    }

    static bool alive(const Collider* c) { return c && !c->isDestroyed() && c->slot_.registered(); }

    template <class Call>
    void deliver(GameObject& target, Hook hook, const char* what, const Collider* argument, Call call) {
        if (target.isDestroyed() || !target.activeInHierarchy()) return;
        // The receivers are gathered before the first call, because a callback may add or remove
        // components on the object.
        std::vector<Component*> receivers;
        for (const auto& c : target.components()) {
            if (c->type().has(hook)) receivers.push_back(c.get());
        }
        for (Component* c : receivers) {
            // An earlier receiver may have destroyed a component or the object, or switched the
            // object off, so this is checked again before each call.
            if (c->isDestroyed() || target.isDestroyed() || !target.activeInHierarchy()) continue;
            // Ends the delivery altogether, since the remaining receivers would get the same
            // vanished collider.
            if (argument && !alive(argument)) return;
            world().guarded(*c, what, [&] { call(*c); });
        }
    }

    struct TriggerTest : btCollisionWorld::ContactResultCallback {
        const PhysicsOps* ops = nullptr;
        const ColliderEntry* trigger = nullptr;
        std::vector<TouchKey>* out = nullptr;

        bool needsCollision(btBroadphaseProxy* proxy) const override {
            // A rigid body's own Bullet object yields no collider entry and is skipped. Its
            // colliders are found one by one through their query objects.
            const ColliderEntry* other = colliderEntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            if (!other || other == trigger || other->trigger || !other->inWorld) return false;
            // At least one side has to be able to move, so a static trigger ignores static
            // geometry. Colliders of the same body do not trigger each other.
            const bool moving = trigger->body >= 0 || other->body >= 0 || other->controller;
            if (!moving || (trigger->body >= 0 && trigger->body == other->body)) return false;
            const int la = trigger->collider->gameObject().layer();
            const int lb = other->collider->gameObject().layer();
            if (((ops->pw.settings().collisionMask(la) >> lb) & 1u) == 0) return false;
            // Pairs with a short closed form are decided here: the general narrow phase would run a
            // penetration search for each body part deep inside a turret's range or a door's volume.
            switch (touchInClosedForm(*trigger, *other)) {
                case Touch::Yes: out->push_back({trigger->collider, other->collider}); return false;
                case Touch::No: return false;
                case Touch::Unknown: return true;
            }
            return true;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                 const btCollisionObjectWrapper* b, int, int) override {
            // Bullet also reports points that are still a small gap apart; a positive distance is
            // not a touch.
            if (cp.getDistance() > 0) return 0;
            const btCollisionObject* o = a->getCollisionObject() == &trigger->object ? b->getCollisionObject()
                                                                                      : a->getCollisionObject();
            const TouchKey key{trigger->collider, colliderEntryOf(o)->collider};
            // Points of one pair tend to arrive in a row, so comparing with the last key removes
            // most repeats cheaply. triggerEvents removes the others.
            if (out->empty() || !(out->back() == key)) out->push_back(key);
            return 0;
        }
    };

    void triggerEvents() {
        std::vector<TouchKey>& now = m.scratchPairs;
        now.clear();
        TriggerTest test;
        test.ops = this;
        test.out = &now;
        for (auto& e : m.colliders) {
            if (!e || !e->trigger || !e->inWorld) continue;
            test.trigger = e.get();
            m.dynamics.contactTest(&e->object, test);
        }
        // Sorting is needed both for removing duplicates and for the merge below, which walks two
        // lists in the same order.
        std::sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end()), now.end());

        enum class Kind { Enter, Stay, Exit };
        struct Event {
            Kind kind;
            Collider* trigger;
            Collider* other;
        };
        std::vector<Event> events;
        std::size_t i = 0, k = 0;
        const std::vector<TouchKey>& before = m.triggerPairs;
        // Merges the sorted lists of this step and the last. With before = {A, C} and now = {B,
        // C}, A gives an exit, B an enter and C a stay.
        while (i < now.size() || k < before.size()) {
            if (k == before.size() || (i < now.size() && now[i] < before[k])) {
                events.push_back({Kind::Enter, static_cast<Collider*>(now[i].a), static_cast<Collider*>(now[i].b)});
                ++i;
            } else if (i == now.size() || before[k] < now[i]) {
                events.push_back({Kind::Exit, static_cast<Collider*>(before[k].a), static_cast<Collider*>(before[k].b)});
                ++k;
            } else {
                events.push_back({Kind::Stay, static_cast<Collider*>(now[i].a), static_cast<Collider*>(now[i].b)});
                ++i;
                ++k;
            }
        }
        // Done before any callback runs, so that a collider removed by a callback is erased from
        // the new list. `before` refers to the swapped vector and must not be read after this.
        m.triggerPairs.swap(now);
        // Pairs are kept in address order; deliver in registration order so runs repeat exactly.
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return std::pair(a.trigger->slot_.index, a.other->slot_.index) <
                   std::pair(b.trigger->slot_.index, b.other->slot_.index);
        });

        for (const Event& ev : events) {
            // An earlier event may have removed either collider, and a removed one has no valid
            // index for the lookup below.
            if (!alive(ev.trigger) || !alive(ev.other)) continue;
            GameObject& other = receiverOf(at(m.colliders, ev.other->slot_.index));
            auto send = [&](GameObject& target, Collider& argument) {
                switch (ev.kind) {
                    case Kind::Enter:
                        deliver(target, HookTriggerEnter, "OnTriggerEnter", &argument,
                                [&](Component& c) { c.onTriggerEnter(argument); });
                        break;
                    case Kind::Stay:
                        deliver(target, HookTriggerStay, "OnTriggerStay", &argument,
                                [&](Component& c) { c.onTriggerStay(argument); });
                        break;
                    case Kind::Exit:
                        deliver(target, HookTriggerExit, "OnTriggerExit", &argument,
                                [&](Component& c) { c.onTriggerExit(argument); });
                        break;
                }
            };
            // The trigger's side is told first, on the object of the trigger itself even when it
            // belongs to a body. The other side goes through receiverOf and is told only if both
            // colliders survived the first call.
            send(ev.trigger->gameObject(), *ev.other);
            if (alive(ev.trigger) && alive(ev.other)) send(other, *ev.trigger);
        }
    }

    // The collider behind one side of a contact: a body's child by its compound index, else the collider.
    ColliderEntry* contactCollider(const btCollisionObject* o, int childIndex) const {
        if (ColliderEntry* e = colliderEntryOf(o)) return e;
        if (o->getUserIndex() != kBodyObject) return nullptr;
        const auto* b = static_cast<const BodyEntry*>(o->getUserPointer());
        // A contact may carry no usable child index, in which case the first child stands for the
        // body. A body without children has no collider to report.
        if (childIndex < 0 || static_cast<std::size_t>(childIndex) >= b->children.size()) {
            return b->children.empty() ? nullptr : m.colliders[static_cast<std::size_t>(b->children[0])].get();
        }
        return m.colliders[static_cast<std::size_t>(b->children[static_cast<std::size_t>(childIndex)])].get();
    }

    // Identifies a side by its body where there is one, so two bodies touching through several
    // colliders count as one pair.
    static Component* party(const btCollisionObject* o, ColliderEntry& e) {
        if (o->getUserIndex() == kBodyObject) return static_cast<const BodyEntry*>(o->getUserPointer())->body;
        return e.collider;
    }

    Collision collisionFor(const ColliderEntry& other, const ColliderEntry& self, const btPersistentManifold& mf,
                           bool selfIsBody0) const {
        Collision c;
        c.collider = other.collider;
        c.gameObject = &other.collider->gameObject();
        c.rigidbody = other.body >= 0 ? at(m.bodies, other.body).body : nullptr;
        c.transform = c.rigidbody ? &c.rigidbody->transform() : &other.collider->transform();
        constexpr float kContactOffset = 0.01f;
        for (int p = 0; p < mf.getNumContacts(); ++p) {
            const btManifoldPoint& pt = mf.getContactPoint(p);
            if (pt.getDistance() > kContactOffset) continue;
            ContactPoint cp;
            // Takes the point on the other collider's surface. Bullet's normal points from its
            // second body towards its first, so negating it for the second makes the normal point
            // towards `self` in both cases.
            cp.point = fromBt(selfIsBody0 ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
            cp.normal = fromBt(selfIsBody0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
            cp.separation = pt.getDistance();
            cp.thisCollider = self.collider;
            cp.otherCollider = other.collider;
            c.contacts.push_back(cp);
        }
        return c;
    }

    void collisionEvents() {
        constexpr float kContactOffset = 0.01f;
        struct Touch {
            TouchKey key;
            const btPersistentManifold* manifold;
            ColliderEntry* a;
            ColliderEntry* b;
        };
        std::vector<Touch> touches;
        const int count = m.dispatcher.getNumManifolds();
        for (int i = 0; i < count; ++i) {
            const btPersistentManifold* mf = m.dispatcher.getManifoldByIndexInternal(i);
            int deepest = -1;
            for (int p = 0; p < mf->getNumContacts(); ++p) {
                const btManifoldPoint& pt = mf->getContactPoint(p);
                // Bullet keeps points that are slightly apart, so up to 0.01 of separation counts
                // as touching. The deepest point decides which colliders are named in the event.
                if (pt.getDistance() <= kContactOffset &&
                    (deepest < 0 || pt.getDistance() < mf->getContactPoint(deepest).getDistance())) {
                    deepest = p;
                }
            }
            if (deepest < 0) continue;
            const btManifoldPoint& pt = mf->getContactPoint(deepest);
            ColliderEntry* a = contactCollider(mf->getBody0(), pt.m_index0);
            ColliderEntry* b = contactCollider(mf->getBody1(), pt.m_index1);
            if (!a || !b) continue;
            Component* pa = party(mf->getBody0(), *a);
            Component* pb = party(mf->getBody1(), *b);
            // Ordering the two sides gives the same key whichever body Bullet lists first.
            TouchKey key = std::less<Component*>()(pa, pb) ? TouchKey{pa, pb} : TouchKey{pb, pa};
            touches.push_back({key, mf, a, b});
        }
        std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
        std::vector<TouchKey> now;
        now.reserve(touches.size());
        struct Event {
            GameObject* target;
            Collision collision;
            Collider* self;
        };
        std::vector<Event> events;
        for (const Touch& t : touches) {
            // Several manifolds can belong to the same pair; after sorting they are neighbours,
            // and just the first is used.
            if (!now.empty() && now.back() == t.key) continue;
            now.push_back(t.key);
            // The pair was already touching at the last step, so no new enter event is made. The
            // search needs contactPairs sorted, which holds because it is filled in sorted order
            // and erasing keeps that order.
            if (std::binary_search(m.contactPairs.begin(), m.contactPairs.end(), t.key)) continue;
            // The contact data is copied now, before any callback can change the bodies and with
            // them Bullet's manifolds.
            events.push_back({&receiverOf(*t.a), collisionFor(*t.b, *t.a, *t.manifold, true), t.a->collider});
            events.push_back({&receiverOf(*t.b), collisionFor(*t.a, *t.b, *t.manifold, false), t.b->collider});
        }
        m.contactPairs.swap(now);
        std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return std::pair(a.self->slot_.index, a.collision.collider->slot_.index) <
                   std::pair(b.self->slot_.index, b.collision.collider->slot_.index);
        });
        for (const Event& ev : events) {
            if (!alive(ev.self) || !alive(ev.collision.collider)) continue;
            deliver(*ev.target, HookCollisionEnter, "OnCollisionEnter", ev.collision.collider,
                    [&](Component& c) { c.onCollisionEnter(ev.collision); });
        }
    }
};

PhysicsWorld::PhysicsWorld(World& world) : WorldService(world), impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.channel = world.addTransformChannel();
    m.filter.settings = &settings_;
    m.broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&m.filter);
    // Bullet then refreshes the bounds of active objects only, so code here that moves an object
    // itself calls updateSingleAabb.
    m.dynamics.setForceUpdateAllAabbs(false);
    m.dynamics.setGravity(toBt(settings_.gravity));
    m.probe.setCollisionShape(&m.probeSphere);
    followLayerCollisions();
}

// Constraints leave before the bodies they refer to, and everything is out of the dynamics world
// before the entries are destroyed. Clearing the slots keeps components that outlive this service
// from calling back into it.
PhysicsWorld::~PhysicsWorld() {
    Impl& m = *impl_;
    for (auto& j : m.joints) {
        if (j && j->constraint) m.dynamics.removeConstraint(j->constraint.get());
    }
    for (auto& b : m.bodies) {
        if (b && b->inWorld) m.dynamics.removeRigidBody(b->rb.get());
    }
    for (auto& e : m.colliders) {
        if (e && e->inWorld) m.dynamics.removeCollisionObject(&e->object);
    }
    for (auto& e : m.colliders) {
        if (e) e->collider->slot_.reset();
    }
    for (auto& b : m.bodies) {
        if (b) b->body->slot_.reset();
    }
    for (auto& j : m.joints) {
        if (j) j->joint->slot_.reset();
    }
}

void PhysicsWorld::setSettings(const PhysicsSettings& settings) {
    settings_ = settings;
    setGravity(settings.gravity);
    PhysicsOps{*this, *impl_}.refreshAllPairs();
}

void PhysicsWorld::setGravity(const Vector3& g) {
    if (!mathf::isFinite(g)) {
        world().log().warning("Physics: gravity must be finite; it is left unchanged");
        return;
    }
    settings_.gravity = g;
    impl_->dynamics.setGravity(toBt(g));
    // Each Bullet body keeps its own gravity, and Bullet's world setter passes over sleeping ones.
    // They are set here and woken, so that a resting body reacts to the change.
    for (auto& b : impl_->bodies) {
        if (b && b->inWorld && b->body->useGravity()) {
            b->rb->setGravity(toBt(g));
            b->rb->activate(true);
        }
    }
}

void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    settings_.ignoreLayerCollision(a, b, ignore);
    PhysicsOps{*this, *impl_}.refreshAllPairs();
}

void PhysicsWorld::syncTransforms() { PhysicsOps{*this, *impl_}.flush(); }

void PhysicsWorld::followLayerCollisions() {
    const World& w = world();
    // The version makes this cheap to call at each step. When it has changed, the world's layer
    // matrix replaces the pairs set earlier through ignoreLayerCollision.
    if (w.layerCollisionVersion() == layerCollisionVersion_) return;
    layerCollisionVersion_ = w.layerCollisionVersion();
    for (int a = 0; a < kLayerCount; ++a) {
        // Starting b at a covers the diagonal and one half of the matrix; ignoreLayerCollision
        // fills in the mirrored half.
        for (int b = a; b < kLayerCount; ++b) settings_.ignoreLayerCollision(a, b, !w.layersCollide(a, b));
    }
    PhysicsOps{*this, *impl_}.refreshAllPairs();
}

void PhysicsWorld::physicsStep(float dt) {
    followLayerCollisions();
    PhysicsOps ops{*this, *impl_};
    ops.flush();
    ops.refreshLayers();
    ops.applyMoves(dt);
    // With zero substeps allowed, Bullet advances by exactly one step of dt and does no splitting
    // or interpolation of its own.
    impl_->dynamics.stepSimulation(dt, 0, dt);
    ops.writeBackBodies();
    ops.projectJoints();
    // Trigger tests use the separate collider objects, not the bodies. This flush moves them to
    // the poses just written, so events match the state after the step.
    ops.flush();
    ops.triggerEvents();
    ops.collisionEvents();
}

// ---- registration --------------------------------------------------------------------------

void PhysicsWorld::addCollider(Collider& c) {
    if (c.slot_.registered()) return;
    PhysicsOps ops{*this, *impl_};
    Impl& m = *impl_;
    const int index = allocate(m.colliders, m.freeColliders);
    ColliderEntry& e = at(m.colliders, index);
    e.collider = &c;
    e.owner = &c.gameObject();
    e.controller = dynamic_cast<CharacterController*>(&c) != nullptr;
    c.slot_.world = this;
    c.slot_.index = index;
    // Must come before the line below, which would otherwise create the record itself and leave
    // the transform without a subscription.
    ops.watch(c.transform());
    m.watched[&c.transform()].colliders.push_back(index);
    ops.attach(index, ops.findBody(c));
    // attach returns early when the body stays the same, so a static collider is queued here.
    ops.queueCollider(index);
}

PhysicsWorld::Census PhysicsWorld::census() const {
    const Impl& m = *impl_;
    return {static_cast<int>(m.bodies.size() - m.freeBodies.size()),
            static_cast<int>(m.colliders.size() - m.freeColliders.size()), m.dynamics.getNumCollisionObjects()};
}

void PhysicsWorld::removeCollider(Collider& c) {
    if (!c.slot_.registered() || c.slot_.world != this) return;
    PhysicsOps ops{*this, *impl_};
    Impl& m = *impl_;
    const int index = c.slot_.index;
    // Leaving the body first takes it out of the simulation, so it does not go on using a shape
    // that is about to be destroyed.
    ops.attach(index, -1);
    ColliderEntry& e = at(m.colliders, index);
    ops.removeFromWorld(e);
    ops.erasePairsWith(&c);
    auto it = m.watched.find(&c.transform());
    if (it != m.watched.end()) std::erase(it->second.colliders, index);
    ops.unwatchIfUnused(c.transform());
    // The index may still be waiting in the collider queue; flush checks for an empty slot.
    m.colliders[static_cast<std::size_t>(index)].reset();
    m.freeColliders.push_back(index);
    c.slot_.reset();
}

void PhysicsWorld::colliderChanged(Collider& c) {
    if (!c.slot_.registered() || c.slot_.world != this) return;
    PhysicsOps ops{*this, *impl_};
    ColliderEntry& e = at(impl_->colliders, c.slot_.index);
    // The rebuild itself waits for the next flush, so setting several fields in a row costs one
    // rebuild.
    e.shapeDirty = true;
    if (e.body >= 0 && !PhysicsOps::staysTrigger(e)) ops.pullBody(e.body);
    ops.queueCollider(c.slot_.index);
}

void PhysicsWorld::addBody(Rigidbody& b) {
    if (b.slot_.registered()) return;
    PhysicsOps ops{*this, *impl_};
    Impl& m = *impl_;
    auto existing = m.watched.find(&b.transform());
    // One body per object: a second keeps an empty slot, so later change or removal calls for it
    // do nothing.
    if (existing != m.watched.end() && existing->second.body >= 0) {
        world().log().warning(describe(b) + ": its object already has a rigid body; this one is left out");
        return;
    }
    const int index = allocate(m.bodies, m.freeBodies);
    at(m.bodies, index).body = &b;
    b.slot_.world = this;
    b.slot_.index = index;
    ops.watch(b.transform());
    m.watched[&b.transform()].body = index;
    // Colliders below it that belonged to an outer body (or none) now belong to this one.
    for (Collider* c : b.gameObject().getComponentsInChildren<Collider>(true)) {
        // The search includes inactive objects. findBody picks the nearest body, so a collider
        // below an inner body stays with that one.
        if (c->slot_.registered() && c->slot_.world == this) ops.attach(c->slot_.index, ops.findBody(*c));
    }
    ops.queueBody(index);
}

void PhysicsWorld::removeBody(Rigidbody& b) {
    if (!b.slot_.registered() || b.slot_.world != this) return;
    PhysicsOps ops{*this, *impl_};
    Impl& m = *impl_;
    const int index = b.slot_.index;
    BodyEntry& e = at(m.bodies, index);
    ops.pullBody(index);
    for (auto& j : m.joints) {
        if (j && (j->bodyA == index || j->bodyB == index)) {
            ops.removeJointConstraint(*j);
            // The index will be reused. Without this, a joint could take a new body under the same
            // index for its old partner and keep frames that no longer fit.
            j->bodyA = j->bodyB = -1;
        }
    }
    auto it = m.watched.find(&b.transform());
    // Has to happen before the colliders are handed over, else findBody would return the body
    // being removed.
    if (it != m.watched.end() && it->second.body == index) it->second.body = -1;
    // A copy, because attach erases from the body's own list while the loop runs.
    const std::vector<int> orphans = e.colliders;
    for (int c : orphans) {
        ops.erasePairsWith(at(m.colliders, c).collider);
        ops.attach(c, ops.findBody(*at(m.colliders, c).collider));
    }
    ops.erasePairsWith(&b);
    ops.unwatchIfUnused(b.transform());
    m.bodies[static_cast<std::size_t>(index)].reset();
    m.freeBodies.push_back(index);
    // Handing over the colliders pulls the body and may have queued it again, so its index is
    // cleared from the queue at the end.
    std::erase(m.queuedBodies, index);
    b.slot_.reset();
}

void PhysicsWorld::bodyChanged(Rigidbody& b) {
    if (!b.slot_.registered() || b.slot_.world != this) return;
    PhysicsOps ops{*this, *impl_};
    BodyEntry& e = at(impl_->bodies, b.slot_.index);
    ops.pullBody(b.slot_.index);
    for (int c : e.colliders) {
        // Switching between kinematic and dynamic decides whether a concave mesh is built from
        // triangles or as a hull, so mesh shapes are rebuilt along with the body.
        if (at(impl_->colliders, c).geometry.kind == ColliderShape::Mesh) {
            at(impl_->colliders, c).shapeDirty = true;
            ops.queueCollider(c);
        }
    }
}

void PhysicsWorld::addJoint(Joint& j) {
    if (j.slot_.registered()) return;
    Impl& m = *impl_;
    const int index = allocate(m.joints, m.freeJoints);
    at(m.joints, index).joint = &j;
    j.slot_.world = this;
    j.slot_.index = index;
    PhysicsOps{*this, m}.queueJoint(index);
}

void PhysicsWorld::removeJoint(Joint& j) {
    if (!j.slot_.registered() || j.slot_.world != this) return;
    Impl& m = *impl_;
    const int index = j.slot_.index;
    PhysicsOps{*this, m}.removeJointConstraint(at(m.joints, index));
    m.joints[static_cast<std::size_t>(index)].reset();
    m.freeJoints.push_back(index);
    std::erase(m.queuedJoints, index);
    j.slot_.reset();
}

void PhysicsWorld::jointChanged(Joint& j) {
    if (!j.slot_.registered() || j.slot_.world != this) return;
    JointEntry& e = at(impl_->joints, j.slot_.index);
    // Forgetting the partners makes processJoint take new frames from the current placement, which
    // a changed anchor or axis requires.
    e.bodyA = e.bodyB = -1;
    PhysicsOps{*this, *impl_}.queueJoint(j.slot_.index);
}

}  // namespace engine
