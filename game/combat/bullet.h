#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/render/not_copied.h"
#include "game/player/top_down_camera.h"

namespace engine {
struct Collision;
class PhysicsWorld;
struct RaycastHit;
}

namespace combat {
// A ray does not report the collider it starts in, so a shot fired from inside a target would
// pass through it: true when `muzzle` lies inside the collider of an opponent of `team`, with
// `hit` describing a hit on it at the muzzle, facing back against `direction`.
bool hitFromInside(engine::PhysicsWorld& physics, const engine::Vector3& muzzle, const engine::Vector3& direction,
                   int team, engine::RaycastHit& hit);
}  // namespace combat

// A projectile: a bullet, pellet or rocket fired by a weapon, or a thrown grenade. It flies, finds
// what it hits with a short ray ahead (or physics contacts), applies the damage message sequence
// to the target or to everything in its blast, shows its impact effects, and returns to its
// weapon's pool or is destroyed.
struct PrBullet : engine::Component {
    bool isGrenade = false;
    float explodeTimer = 5.0f;
    bool friendlyFire = true;
    bool UsePhysicsToTranslate = false;
    bool UsePhysicsCollisions = false;
    int team = 0;
    int Damage = 0;
    float HitForce = 100.0f;
    float BulletSpeed = 1.0f;  // metres per frame
    float BulletAccel = 0;     // change of BulletSpeed per second
    float temperatureMod = 0;
    engine::Vector3 fwd;
    bool RadialDamage = false;
    float DamageRadius = 3.0f;
    float RadialForce = 600.0f;
    float cameraShakeFactor = 3.0f;
    float cameraShakeDuration = 0.5f;
    bool generatesBloodDamage = true;
    engine::Ref<engine::GameObject> DefaultImpactFX;
    bool UseDefaultImpactFX = true;
    engine::Ref<engine::GameObject> DefaultImpactDecal;
    std::vector<engine::Ref<engine::GameObject>> DetachOnDie;
    bool usePooling = true;
    float timeToLive = 3.0f;
    std::vector<engine::Vector3> DetachablePositions;
    std::vector<engine::Quaternion> DetachableRotations;
    std::vector<engine::Vector3> DetachableScales;
    engine::Vector3 OriginalScale = engine::Vector3::one();
    bool alreadyDestroyed = false;
    engine::Ref<PrTopDownCamera> playerCamera;

    void start() override;
    void update() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void InitializePooling();
    void ResetPooling();
    void DestroyBullet(const engine::Vector3& HitNormal, const engine::Vector3& HitPos, engine::Transform* HitTransform,
                       engine::GameObject* Target, const std::string& HitTag);
    void DestroyGrenade(const engine::Vector3& HitNormal, const engine::Vector3& HitPos,
                        engine::Transform* HitTransform);

    static void reflect(engine::TypeBuilder<PrBullet>& t);

private:
    void directHit(const engine::Vector3& HitNormal, const engine::Vector3& HitPos, engine::GameObject* Target,
                   const std::string& HitTag);
    void radialHit(const engine::Vector3& HitNormal, const engine::Vector3& HitPos, engine::GameObject* Target);
    void end();
    // The world's physics, looked up once; a copy looks it up again in its own world.
    engine::NotCopied<engine::PhysicsWorld*> physics_;
    // The next frame is the first of a flight: its ray starts at the muzzle.
    bool fromMuzzle_ = true;
};
