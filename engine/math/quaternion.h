#pragma once

#include "engine/math/vector3.h"

namespace engine {

// A rotation as a unit quaternion. Euler angles are degrees applied Z first, then X, then Y
// (euler(x, y, z) = Y(y) * X(x) * Z(z)): positive yaw turns +Z towards +X, positive pitch turns +Z down.
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  static constexpr Quaternion identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

  static Quaternion euler(const Vector3& degrees);
  static Quaternion euler(float xDeg, float yDeg, float zDeg);
  // Rotation by deg about axis (any length); identity for a zero axis.
  static Quaternion angleAxis(float deg, const Vector3& axis);
  // The rotation whose +Z points along forward and whose +Y is as close to up as possible. When forward is
  // parallel to up (or up is zero) it is the shortest turn from +Z to forward, so a rotation looking straight
  // down has its +Y along world +Z. Identity for a zero forward.
  static Quaternion lookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
  // The shortest rotation taking direction from onto direction to; for opposite directions a half turn about
  // an axis perpendicular to from (about up when from is horizontal).
  static Quaternion fromToRotation(const Vector3& from, const Vector3& to);
  static Quaternion inverse(const Quaternion& q);
  static constexpr float dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees of the rotation that takes a to b, [0, 180].
  static float angle(const Quaternion& a, const Quaternion& b);
  static Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion slerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Normalized linear blend along the shorter arc, t clamped to [0, 1].
  static Quaternion lerp(const Quaternion& a, const Quaternion& b, float t);
  // Turns from towards to by at most maxDegrees, never past to.
  static Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);

  // Euler angles in degrees, each in [0, 360). At pitch +-90 the roll reads back as 0.
  Vector3 eulerAngles() const;
  // Unit length, or identity for a zero quaternion.
  Quaternion normalized() const;
  // deg in [0, 360]; the axis is +X for the identity.
  void toAngleAxis(float& deg, Vector3& axis) const;
};

// a * b rotates by b first, then by a.
constexpr Quaternion operator*(const Quaternion& a, const Quaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

constexpr Vector3 operator*(const Quaternion& q, const Vector3& v) {
  const Vector3 axis{q.x, q.y, q.z};
  const Vector3 t = 2.0f * Vector3::cross(axis, v);
  return v + q.w * t + Vector3::cross(axis, t);
}

// Exact component comparison; q and -q are the same rotation but compare unequal (use angle() for that).
constexpr bool operator==(const Quaternion& a, const Quaternion& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(const Quaternion& a, const Quaternion& b) { return !(a == b); }

}  // namespace engine
