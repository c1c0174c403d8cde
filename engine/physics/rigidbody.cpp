/*
 * Connects Collider and Rigidbody components to their Bullet counterparts through slot_, which
 * holds a physics world and an index into its tables. Rigidbody's reads and motion commands go
 * through entry(), which first syncs transforms and yields null when the body is not simulated;
 * reads then answer zero, false or the object's transform, and commands do nothing. The settings
 * live in the component's own fields, and their setters report to the world through changed().
 * Enabling adds the body to the world; disabling or destroying removes it.
 */
#include "engine/physics/rigidbody.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_world.h"

namespace engine {

// ---- what colliders read from the simulation ----------------------------------------------

Bounds Collider::bounds() const {
    // The box is that of the shape in its simulated pose. The slot is tested again after the sync,
    // before its index is used, in case the sync ended the registration.
    if (slot_.registered()) {
        slot_.world->syncTransforms();
        if (slot_.registered()) {
            const ColliderEntry& e = *slot_.world->impl_->colliders[static_cast<std::size_t>(slot_.index)];
            if (e.inWorld) {
                btVector3 lo, hi;
                e.shape->getAabb(e.pose, lo, hi);
                return Bounds::fromMinMax(fromBt(lo), fromBt(hi));
            }
        }
    }
    // Outside the simulation the answer is a box of no size at the object's position.
    return Bounds(transform().position(), Vector3::zero());
}

// Goes from the collider's entry to the body's entry by index. A negative index means the collider
// belongs to no body, and the answer is null.
Rigidbody* Collider::attachedRigidbody() const {
    if (!slot_.registered()) return nullptr;
    slot_.world->syncTransforms();
    if (!slot_.registered()) return nullptr;
    const PhysicsWorld::Impl& m = *slot_.world->impl_;
    const int body = m.colliders[static_cast<std::size_t>(slot_.index)]->body;
    return body >= 0 ? m.bodies[static_cast<std::size_t>(body)]->body : nullptr;
}

// ---- Rigidbody ---------------------------------------------------------------------------

namespace {

// Guards the velocity, force and move methods: a NaN or infinity let into Bullet would spread
// through the velocities and poses computed from it. When this returns false, the warning has
// already been logged.
bool finite(const Vector3& v, const Component& c, const char* what) {
    if (mathf::isFinite(v)) return true;
    c.world().log().warning(c.type().name + " on '" + c.gameObject().name() + "': " + what +
                            " ignored: the value is not finite");
    return false;
}

btTransform comOffset(const BodyEntry& e) { return btTransform(btQuaternion::getIdentity(), e.centerOfMass); }

}  // namespace

// Callers fetch the entry afresh and do not store it, since a sync may change what the slot refers
// to.
BodyEntry* Rigidbody::entry() const {
    if (!slot_.registered()) return nullptr;
    slot_.world->syncTransforms();
    if (!slot_.registered()) return nullptr;
    BodyEntry* e = slot_.world->impl_->bodies[static_cast<std::size_t>(slot_.index)].get();
    return e && e->inWorld ? e : nullptr;
}

void Rigidbody::changed() {
    // With no world to tell, the new value just stays in the component's field.
    if (slot_.world) slot_.world->bodyChanged(*this);
}

void Rigidbody::setMass(float m) {
    mass_ = m;
    changed();
}

void Rigidbody::setDrag(float d) {
    drag_ = d;
    changed();
}

void Rigidbody::setAngularDrag(float d) {
    angularDrag_ = d;
    changed();
}

void Rigidbody::setUseGravity(bool g) {
    // An equal value returns early, so the world is not told of a change that did not happen.
    if (g == useGravity_) return;
    useGravity_ = g;
    changed();
}

void Rigidbody::setIsKinematic(bool k) {
    if (k == isKinematic_) return;
    isKinematic_ = k;
    changed();
}

void Rigidbody::setConstraints(RigidbodyConstraints c) {
    if (c == constraints_) return;
    constraints_ = c;
    changed();
}

// Sets or clears the three rotation bits together and keeps the position bits: 2 (FreezePositionX)
// becomes 2 | 112 = 114, and clearing gives 114 & ~112 = 2 again. A single rotation axis frozen
// earlier is cleared as well.
void Rigidbody::setFreezeRotation(bool freeze) {
    const int rotation = static_cast<int>(RigidbodyConstraints::FreezeRotation);
    const int bits = static_cast<int>(constraints_);
    setConstraints(static_cast<RigidbodyConstraints>(freeze ? bits | rotation : bits & ~rotation));
}

Vector3 Rigidbody::velocity() const {
    const BodyEntry* e = entry();
    return e ? fromBt(e->rb->getLinearVelocity()) : Vector3::zero();
}

void Rigidbody::setVelocity(const Vector3& v) {
    if (!finite(v, *this, "setting the velocity")) return;
    BodyEntry* e = entry();
    if (!e || isKinematic_) return;
    // Bullet stores a velocity as given, so the factor is applied here to keep locked axes still:
    // with a factor of (0, 1, 1), a velocity of (3, 2, 0) becomes (0, 2, 0).
    e->rb->setLinearVelocity(toBt(v) * e->rb->getLinearFactor());
    // Bullet does not move a sleeping body, so it is woken for the new velocity to take effect.
    e->rb->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    const BodyEntry* e = entry();
    return e ? fromBt(e->rb->getAngularVelocity()) : Vector3::zero();
}

void Rigidbody::setAngularVelocity(const Vector3& w) {
    if (!finite(w, *this, "setting the angular velocity")) return;
    BodyEntry* e = entry();
    if (!e || isKinematic_) return;
    e->rb->setAngularVelocity(toBt(w) * e->rb->getAngularFactor());
    e->rb->activate(true);
}

Vector3 Rigidbody::position() const {
    const BodyEntry* e = entry();
    if (!e) return transform().position();
    // Bullet's pose is centred on the centre of mass, so the offset is undone in the body's own
    // axes. With an offset of (0, 1, 0) and an unrotated body at (0, 5, 0), the object is at (0,
    // 4, 0).
    return fromBt((e->rb->getWorldTransform() * comOffset(*e).inverse()).getOrigin());
}

Quaternion Rigidbody::rotation() const {
    const BodyEntry* e = entry();
    return e ? fromBt(e->rb->getWorldTransform().getRotation()) : transform().rotation();
}

Vector3 Rigidbody::worldCenterOfMass() const {
    const BodyEntry* e = entry();
    return e ? fromBt(e->rb->getCenterOfMassPosition()) : transform().position();
}

void Rigidbody::addForce(const Vector3& force, ForceMode mode) {
    if (!finite(force, *this, "a force")) return;
    BodyEntry* e = entry();
    if (!e || isKinematic_) return;
    btRigidBody& rb = *e->rb;
    const btVector3 f = toBt(force);
    switch (mode) {
        case ForceMode::Force: rb.applyCentralForce(f); break;
        // Bullet divides by the mass, so multiplying by it first cancels out: at mass 2, an
        // acceleration of 3 becomes a force of 6, and 6 / 2 is 3 again.
        case ForceMode::Acceleration: rb.applyCentralForce(f * mass_); break;
        case ForceMode::Impulse: rb.applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: rb.applyCentralImpulse(f * mass_); break;
    }
    rb.activate(true);
}

// Turns the vector from the body's axes to world axes by the simulated rotation, then leaves the
// checks to addForce.
void Rigidbody::addRelativeForce(const Vector3& force, ForceMode mode) { addForce(rotation() * force, mode); }

void Rigidbody::addForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    if (!finite(force, *this, "a force") || !finite(position, *this, "a force position")) return;
    BodyEntry* e = entry();
    if (!e || isKinematic_) return;
    btRigidBody& rb = *e->rb;
    const btVector3 f = toBt(force);
    // Bullet wants the point relative to the centre of mass, in world axes. With the centre at (1,
    // 0, 0), a force of (0, 10, 0) at (3, 0, 0) has the arm (2, 0, 0) and so a torque of (0, 0,
    // 20).
    const btVector3 arm = toBt(position) - rb.getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: rb.applyForce(f, arm); break;
        case ForceMode::Acceleration: rb.applyForce(f * mass_, arm); break;
        case ForceMode::Impulse: rb.applyImpulse(f, arm); break;
        case ForceMode::VelocityChange: rb.applyImpulse(f * mass_, arm); break;
    }
    rb.activate(true);
}

void Rigidbody::addTorque(const Vector3& torque, ForceMode mode) {
    if (!finite(torque, *this, "a torque")) return;
    BodyEntry* e = entry();
    if (!e || isKinematic_) return;
    btRigidBody& rb = *e->rb;
    const btVector3 t = toBt(torque);
    switch (mode) {
        case ForceMode::Force: rb.applyTorque(t); break;
        case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
        // Added straight to the velocity so that inertia plays no part. The angular factor is
        // applied by hand because setAngularVelocity does not apply it.
        case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor()); break;
        // Bullet's applyTorque scales by the inverse inertia, which an acceleration must not be,
        // so the request is summed in the entry instead.
        case ForceMode::Acceleration: e->angularAcceleration += torque; break;
    }
    rb.activate(true);
}

void Rigidbody::addRelativeTorque(const Vector3& torque, ForceMode mode) { addTorque(rotation() * torque, mode); }

void Rigidbody::addExplosionForce(float force, const Vector3& center, float radius, float upwardsModifier,
                                  ForceMode mode) {
    if (!std::isfinite(force) || !std::isfinite(radius) || radius < 0 || !std::isfinite(upwardsModifier) ||
        !mathf::isFinite(center)) {
        world().log().warning(type().name + " on '" + gameObject().name() +
                              "': an explosion force ignored: force, centre, radius and upwards modifier must be "
                              "finite and the radius not negative");
        return;
    }
    if (!entry() || isKinematic_) return;
    const Vector3 com = worldCenterOfMass();
    const float distance = Vector3::distance(com, center);
    if (radius > 0 && distance >= radius) return;
    // A force of 100 with radius 5 at distance 2 gives 1 - 2 / 5 = 0.6, so a push of 60. Radius 0
    // must skip the division.
    const float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    // Only the direction uses the lowered centre; the distance is measured from the real one. With
    // the centre at the origin, a modifier of 1 and the body at (2, 0, 0), the push points along
    // (2, 1, 0).
    Vector3 direction = (com - (center - Vector3::up() * upwardsModifier)).normalized();
    // A body exactly on the lowered centre has no direction away from it, so it is pushed up.
    if (direction == Vector3::zero()) direction = Vector3::up();
    addForce(direction * (force * falloff), mode);
}

void Rigidbody::movePosition(const Vector3& position) {
    if (!finite(position, *this, "MovePosition")) return;
    // Only records the target; a second call before it is used replaces the first. Unlike the
    // force methods, this accepts kinematic bodies.
    if (BodyEntry* e = entry()) e->movePosition = position;
}

void Rigidbody::moveRotation(const Quaternion& rotation) {
    if (!finite(Vector3{rotation.x, rotation.y, rotation.z}, *this, "MoveRotation") || !std::isfinite(rotation.w)) return;
    // Brought to unit length, as a rotation quaternion must be, so that drift in the caller's
    // arithmetic does not distort the pose.
    if (BodyEntry* e = entry()) e->moveRotation = rotation.normalized();
}

bool Rigidbody::isSleeping() const {
    const BodyEntry* e = entry();
    return e && !isKinematic_ && e->rb->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::sleep() {
    BodyEntry* e = entry();
    if (!e || isKinematic_) return;
    // The velocities are cleared before the state changes, so a later wake-up does not resume the
    // old motion.
    e->rb->setLinearVelocity(btVector3(0, 0, 0));
    e->rb->setAngularVelocity(btVector3(0, 0, 0));
    e->rb->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
    if (BodyEntry* e = entry()) e->rb->activate(true);
}

void Rigidbody::onEnable() { world().service<PhysicsWorld>().addBody(*this); }

void Rigidbody::onDisable() {
    if (slot_.world) slot_.world->removeBody(*this);
}

void Rigidbody::onDestroy() {
    if (slot_.world) slot_.world->removeBody(*this);
}

// Lists the six settings. slot_ is left out because it refers to a place in a running world.
void Rigidbody::reflect(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass_, {1e-7, 1e9});
    t.field("drag", &Rigidbody::drag_, {0});
    t.field("angularDrag", &Rigidbody::angularDrag_, {0});
    t.field("useGravity", &Rigidbody::useGravity_);
    t.field("isKinematic", &Rigidbody::isKinematic_);
    t.field("constraints", &Rigidbody::constraints_);
}

}  // namespace engine
