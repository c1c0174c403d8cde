/*
 * Moves an upright capsule through the Bullet world by sweeping it up, across and down, then
 * writes the result to the collider entry and the transform. Contact tests first push the capsule
 * out of overlaps, and both kinds of query share one layer and trigger filter. The flags saved by
 * one move decide whether the next may step, so steps are climbed only after a move that met
 * walkable ground below.
 */
#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_world.h"

namespace engine {

namespace {

// Bounds the push-out, across and down loops alike; motion left after the last pass is dropped.
constexpr int kSlideIterations = 4;
constexpr float kSkin = 0.005f;  // how far a move stops short of what it touches

// A null `other` is an object that is not a collider, such as a body's own Bullet object, so
// bodies are met through their colliders. The shift picks the other layer's bit from this layer's
// mask: layer 3 reads bit 3.
bool collidesWith(const PhysicsSettings& settings, const ColliderEntry& self, const ColliderEntry* other) {
    if (!other || other == &self || other->trigger) return false;
    return ((settings.collisionMask(self.collider->gameObject().layer()) >> other->collider->gameObject().layer()) & 1u) != 0;
}

struct ControllerSweep : btCollisionWorld::ConvexResultCallback {
    const PhysicsSettings& settings;
    const ColliderEntry& self;
    btVector3 direction;
    btVector3 normal{0, 0, 0};
    bool hit = false;

    ControllerSweep(const PhysicsSettings& s, const ColliderEntry& e, const btVector3& d)
        : settings(s), self(e), direction(d) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return collidesWith(settings, self, colliderEntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.length2() < 1e-12f) return m_closestHitFraction;
        n.normalize();
        // Surfaces the move leaves or runs along do not stop it, so a touching start can slide away.
        if (n.dot(direction) > -1e-4f) return m_closestHitFraction;
        normal = n;
        hit = true;
        // This override has to keep the closest fraction itself; sweep() reads it afterwards, and
        // returning it clips later results.
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

struct ControllerContacts : btCollisionWorld::ContactResultCallback {
    const PhysicsSettings& settings;
    const ColliderEntry& self;
    float depth = 0;
    btVector3 push{0, 0, 0};

    ControllerContacts(const PhysicsSettings& s, const ColliderEntry& e) : settings(s), self(e) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return collidesWith(settings, self, colliderEntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Bullet reports overlap as a negative distance, so -0.02 becomes depth 0.02. Starting
        // from 0 leaves out contacts that do not overlap.
        if (-cp.getDistance() > depth) {
            depth = -cp.getDistance();
            // The normal points from B towards A, so it is flipped when the controller is B; the
            // push then leads out of the obstacle.
            push = a->getCollisionObject() == &self.object ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        }
        return 0;
    }
};

struct Mover {
    PhysicsWorld::Impl& m;
    const PhysicsSettings& settings;
    ColliderEntry& e;
    const btConvexShape& shape;

    struct Step {
        float safe = 1;  // fraction of the motion that may be taken
        btVector3 normal{0, 0, 0};
        bool hit = false;
    };

    Step sweep(const btVector3& from, const btVector3& motion) const {
        Step s;
        const float length = motion.length();
        // Too short to give a direction: the whole motion counts as free.
        if (length < 1e-6f) return s;
        ControllerSweep cb(settings, e, motion / length);
        m.dynamics.convexSweepTest(&shape, btTransform(btQuaternion::getIdentity(), from),
                                   btTransform(btQuaternion::getIdentity(), from + motion), cb, 0);
        if (!cb.hit) return s;
        s.hit = true;
        // Turns the skin into a fraction of this motion: a hit at 0.5 of a 0.1 m sweep gives 0.5 -
        // 0.005 / 0.1 = 0.45. The clamp keeps a hit nearer than the skin from moving the capsule
        // backwards.
        s.safe = std::max(0.0f, cb.m_closestHitFraction - kSkin / length);
        s.normal = cb.normal;
        return s;
    }

    // Pushes the capsule out of whatever it was placed inside, deepest contact first.
    void depenetrate(btVector3& pos) {
        for (int i = 0; i < kSlideIterations; ++i) {
            // The contact test reads the object's own transform, so each tried position is set
            // there first; e.pose waits until the end of move().
            e.object.setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
            ControllerContacts contacts(settings, e);
            m.dynamics.contactTest(&e.object, contacts);
            if (contacts.depth <= 1e-4f) break;
            pos += contacts.push * (contacts.depth + kSkin);
        }
    }
};

}  // namespace

int CharacterController::move(const Vector3& motion) {
    if (!mathf::isFinite(motion)) {
        log().warning("CharacterController on '" + gameObject().name() + "': a move ignored: the motion is not finite");
        // Keeps the last flags and velocity; a NaN let through would spread into the pose and
        // transform.
        return flags_;
    }
    if (!slot_.registered()) return CollidedNone;
    PhysicsWorld& physics = *slot_.world;
    physics.syncTransforms();
    if (!slot_.registered()) return CollidedNone;
    PhysicsWorld::Impl& m = *physics.impl_;
    ColliderEntry& e = *m.colliders[static_cast<std::size_t>(slot_.index)];
    if (!e.inWorld) return CollidedNone;
    Mover mover{m, physics.settings(), e, static_cast<const btConvexShape&>(*e.shape)};

    // Smallest normal y that counts as ground: 45 degrees gives about 0.7071 - 0.0001 = 0.7070,
    // the slack admitting a slope right at the limit.
    const float walkable = std::cos(mathf::clamp(slopeLimit_, 0.0f, 90.0f) * mathf::Deg2Rad) - 1e-4f;
    const btVector3 start = e.pose.getOrigin();
    btVector3 pos = start;
    mover.depenetrate(pos);
    int flags = CollidedNone;

    const btVector3 horizontal(motion.x, 0, motion.z);
    const float rise = std::max(motion.y, 0.0f);
    const float fall = std::max(-motion.y, 0.0f);
    // isGrounded() still answers for the previous move here, because flags_ is replaced only at
    // the end.
    const bool stepping = isGrounded() && stepOffset_ > 0 && horizontal.length2() > 1e-12f;

    // Up: the upward part of the motion, plus the step height when walking on the ground.
    float lift = 0;
    if (const float up = rise + (stepping ? stepOffset_ : 0); up > 0) {
        const Mover::Step s = mover.sweep(pos, btVector3(0, up, 0));
        const float moved = up * s.safe;
        pos.setY(pos.y() + moved);
        if (s.hit && rise > 0) flags |= CollidedAbove;
        // Only height gained beyond the requested rise is taken back later: with rise 0 and step
        // 0.3, a ceiling that stops the sweep after 0.2 leaves lift 0.2.
        lift = stepping ? std::max(0.0f, moved - rise) : 0;
    }

    // Across: slide along what is in the way; steep surfaces act as vertical walls.
    btVector3 remaining = horizontal;
    for (int i = 0; i < kSlideIterations && remaining.length2() > 1e-12f; ++i) {
        const Mover::Step s = mover.sweep(pos, remaining);
        pos += remaining * s.safe;
        if (!s.hit) break;
        btVector3 n = s.normal;
        if (n.y() < walkable) {
            flags |= CollidedSides;
            // Flattening the normal keeps the slide from climbing a steep surface; a nearly
            // vertical normal then has no direction left to slide by.
            n.setY(0);
            if (n.length2() < 1e-8f) break;
            n.normalize();
        }
        remaining *= 1.0f - s.safe;
        // Removes the part heading into the surface: (1, 0, 0) against normal (-0.6, 0, 0.8)
        // becomes (0.64, 0, 0.48). A walkable slope keeps its y, which turns the rest uphill.
        remaining -= n * remaining.dot(n);
    }

    // Down: the downward part of the motion plus the step height taken on the way up.
    if (const float down = fall + lift; down > 0) {
        // Without the lift in this drop, a step taken on flat ground would end in the air. With
        // neither fall nor lift the phase is skipped and CollidedBelow stays unset.
        btVector3 drop(0, -down, 0);
        for (int i = 0; i < kSlideIterations && drop.length2() > 1e-12f; ++i) {
            const Mover::Step s = mover.sweep(pos, drop);
            pos += drop * s.safe;
            if (!s.hit) break;
            if (s.normal.y() >= walkable) {
                flags |= CollidedBelow;
                break;
            }
            flags |= CollidedSides;  // too steep to stand on: slide down it
            drop *= 1.0f - s.safe;
            drop -= s.normal * drop.dot(s.normal);
        }
    }

    e.pose.setOrigin(pos);
    e.object.setWorldTransform(e.pose);
    // The broadphase box has to follow the object, or later queries would look for the capsule at
    // its old place.
    m.dynamics.updateSingleAabb(&e.object);
    // The pose's origin is that of the shape, not of the transform, so the difference is applied
    // instead of the position itself.
    const Vector3 delta = fromBt(pos - start);
    transform().setPosition(transform().position() + delta);
    const float dt = world().time().deltaTime;
    // The delta includes any push out of overlaps, so this can differ from motion / dt.
    velocity_ = dt > 0 ? delta / dt : Vector3::zero();
    flags_ = flags;
    return flags;
}

// Size and centre changes go through shapeChanged(); the slope limit and step offset need no such
// call, as move() reads them afresh.
void CharacterController::setCenter(const Vector3& c) {
    center_ = c;
    shapeChanged();
}

void CharacterController::setRadius(float r) {
    radius_ = r;
    shapeChanged();
}

void CharacterController::setHeight(float h) {
    height_ = h;
    shapeChanged();
}

void CharacterController::reflect(TypeBuilder<CharacterController>& t) {
    t.base<Collider>();
    t.field("center", &CharacterController::center_);
    t.field("radius", &CharacterController::radius_, {0});
    t.field("height", &CharacterController::height_, {0});
    // move() clamps this to 90, so values from 90 to 180 act alike.
    t.field("slopeLimit", &CharacterController::slopeLimit_, {0, 180});
    t.field("stepOffset", &CharacterController::stepOffset_, {0});
}

}  // namespace engine
