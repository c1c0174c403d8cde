#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/math/vector3.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// Every layer but 2 ("Ignore Raycast"): what queries test unless given a mask.
inline constexpr std::uint32_t kDefaultLayers = ~(1u << 2);
inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
inline constexpr int kLayerCount = 32;

// Whether a query reports trigger colliders.
enum class QueryTriggers { Collide, Ignore };

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;  // the collider's object
    Transform* transform = nullptr;    // the rigid body's object's transform if it has one, else the collider's
    Rigidbody* rigidbody = nullptr;
};

struct ContactPoint {
    Vector3 point;
    Vector3 normal;  // out of the other collider, towards the receiver
    float separation = 0;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What onCollisionEnter receives: the other side of the contact.
struct Collision {
    Collider* collider = nullptr;
    GameObject* gameObject = nullptr;  // the other collider's object
    Transform* transform = nullptr;    // the other rigid body's object's transform if it has one, else the collider's
    Rigidbody* rigidbody = nullptr;
    Vector3 relativeVelocity;
    std::vector<ContactPoint> contacts;
};

// Project-wide physics settings: gravity and which layer pairs never collide.
class PhysicsSettings {
public:
    Vector3 gravity{0.0f, -9.81f, 0.0f};

    void ignoreLayerCollision(int a, int b, bool ignore = true);
    bool getIgnoreLayerCollision(int a, int b) const;
    // The layers that layer `layer` collides with, as a mask.
    std::uint32_t collisionMask(int layer) const;

private:
    std::array<std::uint32_t, kLayerCount> masks_ = [] {
        std::array<std::uint32_t, kLayerCount> m{};
        m.fill(kAllLayers);
        return m;
    }();
};

// Settings with the given pairs of layer names made not to collide. Unknown names are logged and skipped.
PhysicsSettings physicsSettingsIgnoring(World& world, const std::vector<std::pair<std::string, std::string>>& pairs);

// The physics of one world: bodies, colliders, joints, queries and trigger and collision callbacks.
// Component changes and transform writes are seen by the very next query or step.
class PhysicsWorld : public WorldService {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    int order() const override { return 0; }
    void physicsStep(float dt) override;

    const PhysicsSettings& settings() const { return settings_; }
    void setSettings(const PhysicsSettings& settings);
    Vector3 gravity() const { return settings_.gravity; }
    void setGravity(const Vector3& g);
    void ignoreLayerCollision(int a, int b, bool ignore = true);

    // ---- queries: `direction` need not be unit length; distances are in metres ----
    bool raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance = mathf::Infinity,
                 std::uint32_t layerMask = kDefaultLayers, QueryTriggers triggers = QueryTriggers::Collide);
    bool raycast(const Vector3& origin, const Vector3& direction, float maxDistance = mathf::Infinity,
                 std::uint32_t layerMask = kDefaultLayers, QueryTriggers triggers = QueryTriggers::Collide);
    // Every hit along the ray, nearest first, one per collider.
    std::vector<RaycastHit> raycastAll(const Vector3& origin, const Vector3& direction,
                                       float maxDistance = mathf::Infinity, std::uint32_t layerMask = kDefaultLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
    bool linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, std::uint32_t layerMask = kDefaultLayers,
                  QueryTriggers triggers = QueryTriggers::Collide);
    // Sweeps a sphere; distance is how far the sphere travelled, point is where it touched.
    bool sphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                    float maxDistance = mathf::Infinity, std::uint32_t layerMask = kDefaultLayers,
                    QueryTriggers triggers = QueryTriggers::Collide);
    // Every collider touching or inside the sphere, each once.
    std::vector<Collider*> overlapSphere(const Vector3& center, float radius, std::uint32_t layerMask = kDefaultLayers,
                                         QueryTriggers triggers = QueryTriggers::Collide);
    // The same into a buffer the caller keeps (cleared first); returns the count.
    int overlapSphere(const Vector3& center, float radius, std::vector<Collider*>& results,
                      std::uint32_t layerMask = kDefaultLayers, QueryTriggers triggers = QueryTriggers::Collide);

    // Applies pending component and transform changes now (queries and steps do it themselves).
    void syncTransforms();

    // What the physics holds now: registered bodies and colliders, and the objects inside Bullet.
    struct Census {
        int bodies = 0;
        int colliders = 0;
        int bulletObjects = 0;
    };
    Census census() const;

    // The Bullet side, opaque outside engine/physics (its benchmarks compare against raw Bullet).
    struct Impl;
    Impl& internals() { return *impl_; }

private:
    friend class Collider;
    friend class Rigidbody;
    friend class CharacterController;
    friend class Joint;

    // Takes the world's layer collision matrix when it changed since last taken.
    void followLayerCollisions();
    int layerCollisionVersion_ = 0;

    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c);
    void addBody(Rigidbody& b);
    void removeBody(Rigidbody& b);
    void bodyChanged(Rigidbody& b);
    void addJoint(Joint& j);
    void removeJoint(Joint& j);
    void jointChanged(Joint& j);

    PhysicsSettings settings_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
