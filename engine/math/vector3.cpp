/*
 * Implements the Vector3 operations that need roots, trigonometry or several steps, from lengths
 * and angles to projection and damped motion. smoothDamp() keeps its state in the caller's
 * velocity, which must be passed back on each step.
 */
#include "engine/math/vector3.h"

#include <cmath>

namespace engine {

float Vector3::magnitude() const { return std::sqrt(sqrMagnitude()); }

Vector3 Vector3::normalized() const {
  const float length = magnitude();
  return length < 1e-5f ? zero() : *this / length;
}

float Vector3::distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }

Vector3 Vector3::lerp(const Vector3& a, const Vector3& b, float t) { return lerpUnclamped(a, b, mathf::clamp01(t)); }

Vector3 Vector3::moveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
  const Vector3 offset = target - current;
  const float length = offset.magnitude();
  // The zero test keeps a negative maxDistanceDelta from reaching a division by zero.
  if (length <= maxDistanceDelta || length == 0.0f) return target;
  return current + offset / length * maxDistanceDelta;
}

float Vector3::angle(const Vector3& from, const Vector3& to) {
  if (from.sqrMagnitude() == 0.0f || to.sqrMagnitude() == 0.0f) return 0.0f;
  // atan2 keeps precision for nearly parallel vectors, where acos of the dot product does not.
  return std::atan2(cross(from, to).magnitude(), dot(from, to)) * mathf::Rad2Deg;
}

float Vector3::signedAngle(const Vector3& from, const Vector3& to, const Vector3& axis) {
  const float unsignedAngle = angle(from, to);
  return dot(axis, cross(from, to)) < 0.0f ? -unsignedAngle : unsignedAngle;
}

Vector3 Vector3::project(const Vector3& v, const Vector3& onNormal) {
  const float lengthSquared = onNormal.sqrMagnitude();
  if (lengthSquared < 1e-15f) return zero();
  // Dividing by the squared length lets onNormal have any scale: (3, 4, 0) onto (0, 2, 0) gives
  // (0, 4, 0).
  return onNormal * (dot(v, onNormal) / lengthSquared);
}

// A zero normal projects to zero, so v is returned unchanged.
Vector3 Vector3::projectOnPlane(const Vector3& v, const Vector3& planeNormal) { return v - project(v, planeNormal); }

Vector3 Vector3::clampMagnitude(const Vector3& v, float maxLength) {
  if (v.sqrMagnitude() <= maxLength * maxLength) return v;
  return v.normalized() * maxLength;
}

Vector3 Vector3::smoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                            float deltaTime, float maxSpeed) {
  // Written as a negation so that a NaN step is rejected too; velocity stays untouched.
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::fmax(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Approximates exp(-x) without calling it: x = 1 gives 1 / 2.715 = 0.368. It stays between 0 and
  // 1 for large steps.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  // Limiting the remaining offset is what caps the speed; an infinite maxSpeed leaves it whole.
  const Vector3 change = clampMagnitude(current - target, maxSpeed * smoothTime);
  const Vector3 limitedTarget = current - change;
  const Vector3 temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  Vector3 output = limitedTarget + (change + temp) * decay;
  // A positive dot means output lies beyond target as seen from current, so it snaps there and
  // stops instead of oscillating.
  if (dot(target - current, output - target) > 0.0f) {
    output = target;
    velocity = zero();
  }
  return output;
}

}  // namespace engine
