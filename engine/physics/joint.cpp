/*
 * Stores joint settings and reports them to the physics world, which owns the actual constraint.
 * Registration works as for colliders: enabling adds the joint and fills slot_, and disabling or
 * destroying removes it. Setters here write their fields first and then call changed(), so the
 * world reads complete values when it rebuilds the constraint later.
 */
#include "engine/physics/joint.h"

#include "engine/core/world.h"
#include "engine/physics/physics_world.h"

namespace engine {

// Does nothing before registration. Afterwards the world also forgets the stored joint frames, so
// they are taken anew from where the bodies stand at the rebuild.
void Joint::changed() {
    if (slot_.world) slot_.world->jointChanged(*this);
}

void Joint::setConnectedBody(Rigidbody* body) {
    connectedBody_ = body;
    changed();
}

void Joint::setAnchor(const Vector3& a) {
    anchor_ = a;
    changed();
}

void Joint::setAxis(const Vector3& a) {
    axis_ = a;
    changed();
}

void Joint::onEnable() { world().service<PhysicsWorld>().addJoint(*this); }

void Joint::onDisable() {
    if (slot_.world) slot_.world->removeJoint(*this);
}

// After onDisable the slot is already empty, which makes this a no-op.
void Joint::onDestroy() {
    if (slot_.world) slot_.world->removeJoint(*this);
}

void Joint::reflect(TypeBuilder<Joint>& t) {
    t.field("connectedBody", &Joint::connectedBody_);
    t.field("anchor", &Joint::anchor_);
    t.field("axis", &Joint::axis_);
}

// Limits stay in degrees here and are converted when the constraint is built; with `use` false
// they are merely remembered.
void HingeJoint::setLimits(bool use, float minDegrees, float maxDegrees) {
    useLimits_ = use;
    minLimit_ = minDegrees;
    maxLimit_ = maxDegrees;
    changed();
}

void HingeJoint::reflect(TypeBuilder<HingeJoint>& t) {
    t.base<Joint>();
    t.field("useLimits", &HingeJoint::useLimits_);
    t.field("minLimit", &HingeJoint::minLimit_);
    t.field("maxLimit", &HingeJoint::maxLimit_);
}

void CharacterJoint::setSwingAxis(const Vector3& a) {
    swingAxis_ = a;
    changed();
}

void CharacterJoint::setTwistLimits(float low, float high) {
    lowTwistLimit_ = low;
    highTwistLimit_ = high;
    changed();
}

void CharacterJoint::setSwingLimits(float swing1, float swing2) {
    swing1Limit_ = swing1;
    swing2Limit_ = swing2;
    changed();
}

void CharacterJoint::reflect(TypeBuilder<CharacterJoint>& t) {
    t.base<Joint>();
    t.field("swingAxis", &CharacterJoint::swingAxis_);
    t.field("lowTwistLimit", &CharacterJoint::lowTwistLimit_);
    t.field("highTwistLimit", &CharacterJoint::highTwistLimit_);
    t.field("swing1Limit", &CharacterJoint::swing1Limit_, {0, 180});
    t.field("swing2Limit", &CharacterJoint::swing2Limit_, {0, 180});
    t.field("enableProjection", &CharacterJoint::enableProjection_);
    t.field("projectionDistance", &CharacterJoint::projectionDistance_, {0});
}

void FixedJoint::reflect(TypeBuilder<FixedJoint>& t) { t.base<Joint>(); }

}  // namespace engine
