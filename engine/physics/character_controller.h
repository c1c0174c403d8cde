#pragma once

#include "engine/physics/collider.h"

namespace engine {

// Which sides a move touched something on.
enum CollisionFlags : int { CollidedNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };

// An upright capsule moved only by move(): it slides along what it touches, climbs steps up to
// `stepOffset` and walks on slopes up to `slopeLimit` degrees. Others see it as a solid collider.
class CharacterController : public Collider {
public:
    // Moves by `motion` (world metres) and returns the CollisionFlags of the move.
    int move(const Vector3& motion);
    bool isGrounded() const { return (flags_ & CollidedBelow) != 0; }
    int collisionFlags() const { return flags_; }
    // What the last move achieved, per second of frame time.
    const Vector3& velocity() const { return velocity_; }

    const Vector3& center() const { return center_; }
    void setCenter(const Vector3& c);
    float radius() const { return radius_; }
    void setRadius(float r);
    float height() const { return height_; }
    void setHeight(float h);
    float slopeLimit() const { return slopeLimit_; }
    void setSlopeLimit(float degrees) { slopeLimit_ = degrees; }
    float stepOffset() const { return stepOffset_; }
    void setStepOffset(float metres) { stepOffset_ = metres; }

    ColliderShape shapeKind() const override { return ColliderShape::Capsule; }
    void appendTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;
    static void reflect(TypeBuilder<CharacterController>& t);

private:
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    float slopeLimit_ = 45.0f;
    float stepOffset_ = 0.3f;
    int flags_ = CollidedNone;
    Vector3 velocity_;
};

}  // namespace engine
