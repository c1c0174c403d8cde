#pragma once

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/math/vector3.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// Links the rigid body on this object to `connectedBody` (or to the world when empty). Anchor and
// axis are in this object's space; the bodies linked by a joint do not collide with each other.
class Joint : public Component {
public:
    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    void setConnectedBody(Rigidbody* body);
    const Vector3& anchor() const { return anchor_; }
    void setAnchor(const Vector3& a);
    const Vector3& axis() const { return axis_; }
    void setAxis(const Vector3& a);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    static void reflect(TypeBuilder<Joint>& t);

protected:
    void changed();

private:
    friend class PhysicsWorld;
    friend struct PhysicsOps;
    Ref<Rigidbody> connectedBody_;
    Vector3 anchor_;
    Vector3 axis_ = Vector3::right();
    PhysicsSlot slot_;
};

// Turns about `axis` only, optionally between two angles (degrees).
class HingeJoint : public Joint {
public:
    bool useLimits() const { return useLimits_; }
    float minLimit() const { return minLimit_; }
    float maxLimit() const { return maxLimit_; }
    void setLimits(bool use, float minDegrees, float maxDegrees);
    static void reflect(TypeBuilder<HingeJoint>& t);

private:
    bool useLimits_ = false;
    float minLimit_ = 0;
    float maxLimit_ = 0;
};

// A ball joint for limbs: twist about `axis` between the twist limits, swing about `swingAxis` and
// the third axis up to the swing limits (degrees). With projection on, a body that drifts more
// than `projectionDistance` from its anchor is put back.
class CharacterJoint : public Joint {
public:
    const Vector3& swingAxis() const { return swingAxis_; }
    void setSwingAxis(const Vector3& a);
    float lowTwistLimit() const { return lowTwistLimit_; }
    float highTwistLimit() const { return highTwistLimit_; }
    void setTwistLimits(float low, float high);
    float swing1Limit() const { return swing1Limit_; }
    float swing2Limit() const { return swing2Limit_; }
    void setSwingLimits(float swing1, float swing2);
    bool enableProjection() const { return enableProjection_; }
    void setEnableProjection(bool on) { enableProjection_ = on; }
    float projectionDistance() const { return projectionDistance_; }
    void setProjectionDistance(float d) { projectionDistance_ = d; }
    static void reflect(TypeBuilder<CharacterJoint>& t);

private:
    Vector3 swingAxis_ = Vector3::up();
    float lowTwistLimit_ = -20;
    float highTwistLimit_ = 70;
    float swing1Limit_ = 40;
    float swing2Limit_ = 40;
    bool enableProjection_ = false;
    float projectionDistance_ = 0.1f;
};

// Holds the two bodies in their current relative placement.
class FixedJoint : public Joint {
public:
    static void reflect(TypeBuilder<FixedJoint>& t);
};

}  // namespace engine
