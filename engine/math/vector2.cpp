/*
 * Implements the Vector2 operations that need a square root, an arc tangent or the mathf helpers.
 * Lengths go through magnitude(), and signedAngle() only adds a sign to angle().
 */
#include "engine/math/vector2.h"

#include <cmath>

#include "engine/math/mathf.h"

namespace engine {

float Vector2::magnitude() const { return std::sqrt(sqrMagnitude()); }

Vector2 Vector2::normalized() const {
  const float length = magnitude();
  return length < 1e-5f ? zero() : *this / length;
}

float Vector2::distance(const Vector2& a, const Vector2& b) { return (a - b).magnitude(); }

Vector2 Vector2::lerp(const Vector2& a, const Vector2& b, float t) { return lerpUnclamped(a, b, mathf::clamp01(t)); }

Vector2 Vector2::moveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
  const Vector2 offset = target - current;
  const float length = offset.magnitude();
  // The zero test matters for a negative maxDistanceDelta, which would otherwise reach the
  // division by length.
  if (length <= maxDistanceDelta || length == 0.0f) return target;
  return current + offset / length * maxDistanceDelta;
}

float Vector2::angle(const Vector2& from, const Vector2& to) {
  if (from.sqrMagnitude() == 0.0f || to.sqrMagnitude() == 0.0f) return 0.0f;
  const float crossZ = from.x * to.y - from.y * to.x;
  // Both arguments carry the same factor, the product of the two lengths, so neither vector needs
  // normalizing.
  return std::atan2(std::fabs(crossZ), dot(from, to)) * mathf::Rad2Deg;
}

float Vector2::signedAngle(const Vector2& from, const Vector2& to) {
  const float crossZ = from.x * to.y - from.y * to.x;
  return crossZ < 0.0f ? -angle(from, to) : angle(from, to);
}

Vector2 Vector2::clampMagnitude(const Vector2& v, float maxLength) {
  // Comparing squares avoids a square root for vectors already short enough.
  if (v.sqrMagnitude() <= maxLength * maxLength) return v;
  return v.normalized() * maxLength;
}

}  // namespace engine
