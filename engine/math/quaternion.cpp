/*
 * Builds, combines and reads back rotations stored as quaternions. The builders work from
 * half-angle sines and cosines or from an orthonormal basis, and those given directions return the
 * identity when the axis, forward, from or to vector is too short to normalize. normalized()
 * underlies the rest: the blends pass their weighted sums through it, and the conversions to
 * angles call it first, so they accept input of other lengths. rotateTowards() measures the gap
 * with angle() and covers a fraction of it with slerpUnclamped().
 */
#include "engine/math/quaternion.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float wrapDegrees(float deg) {
  // fmod keeps the sign of its input, so -450 becomes -90 here and 270 after the next line.
  float wrapped = std::fmod(deg, 360.0f);
  if (wrapped < 0.0f) wrapped += 360.0f;
  // Adding 360 to a tiny negative value rounds to 360 itself.
  return wrapped >= 360.0f ? 0.0f : wrapped;
}

// Rotation whose columns are the given orthonormal right, up and forward axes.
Quaternion fromBasis(const Vector3& right, const Vector3& up, const Vector3& forward) {
  const float m00 = right.x, m01 = up.x, m02 = forward.x;
  const float m10 = right.y, m11 = up.y, m12 = forward.y;
  const float m20 = right.z, m21 = up.z, m22 = forward.z;
  const float trace = m00 + m11 + m22;
  Quaternion q;
  // In each branch s is four times the component recovered from the diagonal. The tests pick one
  // of at least 0.5 in size, so the divisions stay accurate. A half turn about Y has diagonal (-1,
  // 1, -1) and trace -1: the third branch gets s = 4 and y = 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

}  // namespace

Quaternion Quaternion::euler(const Vector3& degrees) { return euler(degrees.x, degrees.y, degrees.z); }

Quaternion Quaternion::euler(float xDeg, float yDeg, float zDeg) {
  const float hx = xDeg * mathf::Deg2Rad * 0.5f;
  const float hy = yDeg * mathf::Deg2Rad * 0.5f;
  const float hz = zDeg * mathf::Deg2Rad * 0.5f;
  const Quaternion qx{std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
  const Quaternion qy{0.0f, std::sin(hy), 0.0f, std::cos(hy)};
  const Quaternion qz{0.0f, 0.0f, std::sin(hz), std::cos(hz)};
  // The rightmost factor acts first; eulerAngles() relies on this exact order.
  return qy * qx * qz;
}

Quaternion Quaternion::angleAxis(float deg, const Vector3& axis) {
  const Vector3 unit = axis.normalized();
  // normalized() returns exact zero for an axis shorter than 1e-5, so an equality test is enough.
  if (unit == Vector3::zero()) return identity();
  const float half = deg * mathf::Deg2Rad * 0.5f;
  const float s = std::sin(half);
  return {unit.x * s, unit.y * s, unit.z * s, std::cos(half)};
}

Quaternion Quaternion::lookRotation(const Vector3& forward, const Vector3& up) {
  const Vector3 f = forward.normalized();
  if (f == Vector3::zero()) return identity();
  const Vector3 side = Vector3::cross(up.normalized(), f);
  // With both inputs at unit length, side's length is the sine of the angle between them, so this
  // catches angles within about 0.006 degrees of parallel, where right would be mostly rounding
  // noise.
  if (side.sqrMagnitude() < 1e-8f) return fromToRotation(Vector3::forward(), f);
  const Vector3 right = side.normalized();
  return fromBasis(right, Vector3::cross(f, right), f);
}

Quaternion Quaternion::fromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 a = from.normalized();
  const Vector3 b = to.normalized();
  if (a == Vector3::zero() || b == Vector3::zero()) return identity();
  const float d = Vector3::dot(a, b);
  if (d > 1.0f - 1e-7f) return identity();
  // For nearly opposite directions both a x b and 1 + d approach zero, so the half-way formula
  // below has no usable axis.
  if (d < -1.0f + 1e-6f) {
    Vector3 axis = Vector3::cross(a, Vector3::right());
    // The cross product with +X vanishes when a itself lies along X, so +Y takes over.
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::cross(a, Vector3::up());
    return angleAxis(180.0f, axis);
  }
  // Half-way quaternion: (a x b, 1 + a.b) normalized has half the angle between a and b.
  const Vector3 c = Vector3::cross(a, b);
  // For perpendicular directions d = 0 and c has length 1, so w becomes 0.707 = cos(45), half of
  // 90 degrees.
  return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::inverse(const Quaternion& q) {
  const float n = dot(q, q);
  if (n == 0.0f) return identity();
  // The conjugate over the squared length, so it also undoes the scale of a non-unit q.
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Quaternion::angle(const Quaternion& a, const Quaternion& b) {
  const Quaternion r = inverse(a.normalized()) * b.normalized();
  // Dropping the sign of w below treats r and -r alike and caps the result at 180: a 270 degree
  // turn has w = -0.707 and reads as 90.
  const float vectorLength = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  // atan2 stays precise for tiny angles, where acos of the dot product does not.
  return 2.0f * std::atan2(vectorLength, std::fabs(r.w)) * mathf::Rad2Deg;
}

Quaternion Quaternion::slerp(const Quaternion& a, const Quaternion& b, float t) {
  return slerpUnclamped(a, b, mathf::clamp01(t));
}

Quaternion Quaternion::slerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  Quaternion end = b;
  float cosTheta = dot(a, b);
  // b and -b are the same rotation; negating b when the dot is negative makes the blend take the
  // shorter arc.
  if (cosTheta < 0.0f) {
    end = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  float wa = 1.0f - t;
  float wb = t;
  // Close to parallel, sinTheta nears zero and the division loses precision, so the linear weights
  // set above are kept.
  if (cosTheta < 0.9995f) {
    const float theta = std::acos(std::min(cosTheta, 1.0f));
    const float sinTheta = std::sin(theta);
    wa = std::sin((1.0f - t) * theta) / sinTheta;
    wb = std::sin(t * theta) / sinTheta;
  }
  return Quaternion{wa * a.x + wb * end.x, wa * a.y + wb * end.y, wa * a.z + wb * end.z, wa * a.w + wb * end.w}
      .normalized();
}

Quaternion Quaternion::lerp(const Quaternion& a, const Quaternion& b, float t) {
  t = mathf::clamp01(t);
  const float side = dot(a, b) < 0.0f ? -1.0f : 1.0f;
  const float wa = 1.0f - t;
  const float wb = t * side;
  return Quaternion{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w}.normalized();
}

Quaternion Quaternion::rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  const float total = angle(from, to);
  // Returning here also avoids dividing by a zero total when maxDegrees is zero or more.
  if (total <= maxDegrees) return to;
  return slerpUnclamped(from, to, maxDegrees / total);
}

Vector3 Quaternion::eulerAngles() const {
  const Quaternion q = normalized();
  // Entries of the rotation matrix Y(y) * X(x) * Z(z): m12 = -sin(x), m02 = sin(y)cos(x), m22 = cos(y)cos(x),
  // m10 = cos(x)sin(z), m11 = cos(x)cos(z).
  const float m12 = 2.0f * (q.y * q.z - q.w * q.x);
  const float m10 = 2.0f * (q.x * q.y + q.w * q.z);
  const float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  // Never negative, so pitch lies in [-90, 90] before wrapping; -30 is returned as 330.
  const float cosPitch = std::sqrt(m10 * m10 + m11 * m11);
  const float pitch = std::atan2(-m12, cosPitch);
  float yaw = 0.0f;
  float roll = 0.0f;
  if (cosPitch > 1e-4f) {
    yaw = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    roll = std::atan2(m10, m11);
  } else {
    // Gimbal lock: yaw and roll turn about the same axis, so all of it goes to yaw.
    const float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    const float m01 = 2.0f * (q.x * q.y - q.w * q.z);
    // Looking straight down yields yaw minus roll, straight up their sum: euler(90, 50, 20) reads
    // back as (90, 30, 0).
    yaw = std::atan2(m12 < 0.0f ? m01 : -m01, m00);
  }
  return {wrapDegrees(pitch * mathf::Rad2Deg), wrapDegrees(yaw * mathf::Rad2Deg), wrapDegrees(roll * mathf::Rad2Deg)};
}

Quaternion Quaternion::normalized() const {
  const float length = std::sqrt(dot(*this, *this));
  if (length < 1e-12f) return identity();
  return {x / length, y / length, z / length, w / length};
}

void Quaternion::toAngleAxis(float& deg, Vector3& axis) const {
  const Quaternion q = normalized();
  // Rounding can push w just past 1, where acos gives NaN. A negative w gives an angle above 180.
  deg = 2.0f * std::acos(mathf::clamp(q.w, -1.0f, 1.0f)) * mathf::Rad2Deg;
  const float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
  axis = s < 1e-6f ? Vector3::right() : Vector3{q.x / s, q.y / s, q.z / s};
}

}  // namespace engine
