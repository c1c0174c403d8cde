/*
 * Defines a two-component float vector with its arithmetic, comparisons and geometric helpers. The
 * simple component formulas are constexpr and inline, while those needing square roots or
 * trigonometry are only declared here. Methods such as normalized() return new values; normalize()
 * and the compound operators change the vector in place.
 */
#pragma once

namespace engine {

struct Vector3;

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
  static constexpr Vector2 one() { return {1.0f, 1.0f}; }
  static constexpr Vector2 up() { return {0.0f, 1.0f}; }
  static constexpr Vector2 down() { return {0.0f, -1.0f}; }
  static constexpr Vector2 left() { return {-1.0f, 0.0f}; }
  static constexpr Vector2 right() { return {1.0f, 0.0f}; }

  // Index 0 selects x and every other value selects y.
  constexpr float& operator[](int i) { return i == 0 ? x : y; }
  constexpr float operator[](int i) const { return i == 0 ? x : y; }

  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
  constexpr Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
  constexpr Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr Vector2& operator/=(float s) { x /= s; y /= s; return *this; }

  // Enough for comparing lengths, and cheaper than magnitude() because it takes no root.
  constexpr float sqrMagnitude() const { return x * x + y * y; }
  float magnitude() const;
  // Unit vector in the same direction, or zero when the magnitude is below 1e-5.
  Vector2 normalized() const;
  // A vector shorter than 1e-5 becomes zero, so the result is not always of unit length.
  void normalize() { *this = normalized(); }

  static constexpr float dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  static float distance(const Vector2& a, const Vector2& b);
  static Vector2 lerp(const Vector2& a, const Vector2& b, float t);
  // t outside [0, 1] extrapolates past the ends: from 0 to 10, t = 1.5 gives 15. lerp() clamps t
  // first.
  static constexpr Vector2 lerpUnclamped(const Vector2& a, const Vector2& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
  }
  // Steps by at most maxDistanceDelta and lands exactly on target once it is within reach. A
  // negative delta moves away from target.
  static Vector2 moveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta);
  // Unsigned angle in degrees, [0, 180]; 0 when either vector has zero length.
  static float angle(const Vector2& from, const Vector2& to);
  // Angle in degrees, positive when turning counter-clockwise (from +X towards +Y).
  static float signedAngle(const Vector2& from, const Vector2& to);
  // normal must have unit length, since its scale enters the result squared. Direction (1, -1) on
  // normal (0, 1) gives twoDot = -2 and returns (1, 1).
  static constexpr Vector2 reflect(const Vector2& direction, const Vector2& normal) {
    const float twoDot = 2.0f * dot(normal, direction);
    return {direction.x - twoDot * normal.x, direction.y - twoDot * normal.y};
  }
  static constexpr Vector2 scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
  // Works per component, so the result may equal neither input: (1, 5) and (3, 2) give (1, 2).
  static constexpr Vector2 min(const Vector2& a, const Vector2& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
  }
  static constexpr Vector2 max(const Vector2& a, const Vector2& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
  }
  // Shortens v to maxLength while keeping its direction; shorter vectors come back unchanged.
  static Vector2 clampMagnitude(const Vector2& v, float maxLength);
  // True when the two points are closer than 1e-5.
  static constexpr bool approximately(const Vector2& a, const Vector2& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    // The limit is 1e-5 squared, matching the squared distance on the left.
    return dx * dx + dy * dy < 1e-10f;
  }
};

constexpr Vector2 operator+(const Vector2& a, const Vector2& b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vector2 operator-(const Vector2& a, const Vector2& b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vector2 operator*(const Vector2& v, float s) { return {v.x * s, v.y * s}; }
constexpr Vector2 operator*(float s, const Vector2& v) { return {v.x * s, v.y * s}; }
constexpr Vector2 operator/(const Vector2& v, float s) { return {v.x / s, v.y / s}; }
// Exact comparison, so values that differ only by rounding are unequal; approximately() tolerates
// small differences.
constexpr bool operator==(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
constexpr bool operator!=(const Vector2& a, const Vector2& b) { return !(a == b); }

}  // namespace engine
