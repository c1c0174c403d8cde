/*
 * Four-float value type with componentwise arithmetic, dot product, length and interpolation. Its
 * operations share no state, and all are constexpr except the length-based ones, which go through
 * std::sqrt. toVector4 and xyz convert from and to Vector3.
 */
#pragma once

#include "engine/math/vector3.h"

namespace engine {

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  static constexpr Vector4 zero() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Vector4 one() { return {1.0f, 1.0f, 1.0f, 1.0f}; }

  // There is no range check: an index other than 0, 1 or 2 selects w, so both 3 and 7 reach w.
  constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

  constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Vector4& operator+=(const Vector4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
  constexpr Vector4& operator-=(const Vector4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
  constexpr Vector4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
  constexpr Vector4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }

  constexpr Vector3 xyz() const { return {x, y, z}; }

  constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // Unit vector in the same direction, or zero when the magnitude is below 1e-5.
  Vector4 normalized() const {
    const float length = magnitude();
    return length < 1e-5f ? zero() : Vector4{x / length, y / length, z / length, w / length};
  }
  // (3, 0, 0, 4) has length 5 and becomes (0.6, 0, 0, 0.8); a vector too short to have a usable
  // direction becomes exactly zero.
  void normalize() { *this = normalized(); }

  static constexpr float dot(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // t outside [0, 1] extrapolates: from 2 to 6 with t = 1.5 gives 8, where lerp clamps t to 1 and
  // gives 6.
  static constexpr Vector4 lerpUnclamped(const Vector4& a, const Vector4& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  }
  static constexpr Vector4 lerp(const Vector4& a, const Vector4& b, float t) {
    return lerpUnclamped(a, b, mathf::clamp01(t));
  }
  static constexpr Vector4 scale(const Vector4& a, const Vector4& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
  }
};

constexpr Vector4 operator+(const Vector4& a, const Vector4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr Vector4 operator-(const Vector4& a, const Vector4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr Vector4 operator*(const Vector4& v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
constexpr Vector4 operator*(float s, const Vector4& v) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
constexpr Vector4 operator/(const Vector4& v, float s) { return {v.x / s, v.y / s, v.z / s, v.w / s}; }
// Exact comparison without a tolerance, so results that differ by rounding are unequal, and a
// vector holding NaN is unequal even to itself.
constexpr bool operator==(const Vector4& a, const Vector4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
constexpr bool operator!=(const Vector4& a, const Vector4& b) { return !(a == b); }

// w is taken as given; xyz() is the reverse and drops it.
constexpr Vector4 toVector4(const Vector3& v, float w) { return {v.x, v.y, v.z, w}; }

}  // namespace engine
