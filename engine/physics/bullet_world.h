#pragma once

// Bullet-side state of a PhysicsWorld. Private to engine/physics: no public header includes it.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics_world.h"

namespace engine {

inline btVector3 toBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBt(const Vector3& p, const Quaternion& q) { return btTransform(toBt(q), toBt(p)); }

// What a btCollisionObject's user index says it is.
enum BulletObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

// Broadphase groups: static geometry (character controllers among it) and bodies meet for the
// simulation; the per-collider objects of bodies and every trigger exist for queries only and meet
// nothing. Kinematic bodies meet only the dynamic ones: neither a kinematic nor a static side moves, so
// such a pair has no contact to solve (and a kinematic ragdoll's bones, which all touch, would fill the
// narrow phase with them).
constexpr int kStaticGroup = 1;
constexpr int kBodyGroup = 2;
constexpr int kQueryGroup = 4;
constexpr int kKinematicGroup = 8;

// The collider's shape at world scale, for the "does the query start inside it" tests.
struct ShapeGeometry {
    ColliderShape kind = ColliderShape::Box;
    btVector3 halfExtents{0, 0, 0};  // box
    float radius = 0;                // sphere, capsule
    float halfSegment = 0;           // capsule: half the distance between the cap centres
    int axis = 1;                    // capsule
};

struct ColliderEntry {
    Collider* collider = nullptr;
    const GameObject* owner = nullptr;  // the collider's object, one hop nearer for the per-query layer test
    bool controller = false;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> triangles;
    btCollisionObject object;
    ShapeGeometry geometry;
    Vector3 builtScale{1, 1, 1};
    btTransform pose = btTransform::getIdentity();  // world placement of the shape
    btTransform localToBody = btTransform::getIdentity();
    int body = -1;  // slot of the body it belongs to
    int bodyChild = -1;  // index in that body's compound
    bool trigger = false;
    bool shapeValid = false;
    bool shapeDirty = true;
    bool queued = false;
    bool inWorld = false;
    bool poseValid = true;
    int layer = 0;
};

struct BodyEntry {
    Rigidbody* body = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // a body without solid colliders still moves
    std::unique_ptr<btRigidBody> rb;
    std::vector<int> colliders;
    std::vector<int> children;  // collider slot of each compound child
    btVector3 centerOfMass{0, 0, 0};  // in the body object's space
    bool valid = true;
    bool inWorld = false;
    bool queued = false;
    bool rebuild = true;
    bool teleport = false;
    bool wrote = false;
    Vector3 writtenPosition;
    Quaternion writtenRotation;
    std::optional<Vector3> movePosition;
    std::optional<Quaternion> moveRotation;
    Vector3 angularAcceleration;
    int layer = 0;
    int group = kBodyGroup;
    int mask = kBodyGroup | kStaticGroup;
};

struct JointEntry {
    Joint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    int bodyA = -1;
    int bodyB = -1;
    btTransform frameA = btTransform::getIdentity();
    btTransform frameB = btTransform::getIdentity();
    bool queued = false;
};

// Which physics components sit on a watched transform.
struct TransformUsers {
    std::vector<int> colliders;
    int body = -1;
};

// Drops dynamics pairs between layers the settings keep apart.
struct LayerFilter : btOverlapFilterCallback {
    const PhysicsSettings* settings = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

// Looks for a moved proxy's new pairs only where it can find one: a proxy that pairs with nothing (a
// body's per-collider query object, a trigger) never looks, and one that pairs with dynamic bodies only
// (a kinematic body) looks when one of them is near. Every pair such a search would have turned down
// is left unfound; crowds of kinematic ragdoll bones move thousands of these a frame.
struct QueryAwareBroadphase : btDbvtBroadphase {
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int group, int mask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;

private:
    bool mayPair(const btBroadphaseProxy& proxy, const btVector3& aabbMin, const btVector3& aabbMax) const;
    std::vector<const btDbvtProxy*> dynamicBodies_;
};

// A pair of touching parties: colliders, or a body standing for all of its colliders.
struct TouchKey {
    Component* a;
    Component* b;
    friend bool operator<(const TouchKey& x, const TouchKey& y) {
        return x.a != y.a ? std::less<Component*>()(x.a, y.a) : std::less<Component*>()(x.b, y.b);
    }
    friend bool operator==(const TouchKey& x, const TouchKey& y) { return x.a == y.a && x.b == y.b; }
};

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    QueryAwareBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    LayerFilter filter;
    int channel = -1;

    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::vector<int> freeColliders;
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<int> freeBodies;
    std::vector<std::unique_ptr<JointEntry>> joints;
    std::vector<int> freeJoints;
    std::unordered_map<const Transform*, TransformUsers> watched;
    std::vector<int> queuedColliders;
    std::vector<int> queuedBodies;
    std::vector<int> queuedJoints;
    bool flushing = false;

    std::vector<TouchKey> triggerPairs;  // (trigger, other), sorted
    std::vector<TouchKey> contactPairs;  // (smaller, larger), sorted
    std::vector<TouchKey> scratchPairs;
    std::vector<std::pair<int, BodyEntry*>> writeOrder;

    // Reused by overlap tests so a query allocates nothing.
    btSphereShape probeSphere{1.0f};
    btCollisionObject probe;
};

// The entry behind a query hit, or null for body objects.
inline ColliderEntry* colliderEntryOf(const btCollisionObject* o) {
    return o->getUserIndex() == kColliderObject ? static_cast<ColliderEntry*>(o->getUserPointer()) : nullptr;
}

// Whether a query with this mask and trigger choice considers the collider.
// Layers have no change callback, so the object's layer is read afresh; a mask of every layer
// spares that read (it is a cache miss per candidate in big worlds).
inline bool queryAccepts(const ColliderEntry& e, std::uint32_t mask, QueryTriggers triggers) {
    if (triggers == QueryTriggers::Ignore && e.trigger) return false;
    if (mask == kAllLayers) return true;
    const int layer = e.owner->layer();
    return layer >= 0 && layer < kLayerCount && ((mask >> layer) & 1u) != 0;
}

// Whether a sphere (radius 0: a point) at world `p` lies inside the shape by more than a hair.
bool startsInside(const ColliderEntry& e, const btVector3& p, float radius);

// Whether two colliders in the world touch, as the narrow phase would find (their cores, rounded by their
// margins, meet), worked out in closed form where that is short: a sphere or capsule against a box, and a
// sphere against a sphere or capsule. Unknown for the other pairs.
enum class Touch { Yes, No, Unknown };
Touch touchInClosedForm(const ColliderEntry& first, const ColliderEntry& second);

}  // namespace engine
