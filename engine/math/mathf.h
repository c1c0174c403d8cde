#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

// Scalar helpers shared by every module. Angles are in degrees; interpolation factors clamp to [0, 1]
// unless the name says Unclamped.
namespace engine::mathf {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest positive float. It is not a tolerance: compare with approximately() instead.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

constexpr float clamp(float value, float lo, float hi) { return value < lo ? lo : (value > hi ? hi : value); }
constexpr int clamp(int value, int lo, int hi) { return value < lo ? lo : (value > hi ? hi : value); }
constexpr float clamp01(float value) { return clamp(value, 0.0f, 1.0f); }

constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
constexpr float lerp(float a, float b, float t) { return lerpUnclamped(a, b, clamp01(t)); }
// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
constexpr float inverseLerp(float a, float b, float value) { return a == b ? 0.0f : clamp01((value - a) / (b - a)); }

// 1 for zero and positive values, -1 for negative ones.
constexpr float sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

// True when a and b differ by less than a relative tolerance of 1e-6, with a small absolute floor near zero.
bool approximately(float a, float b);

// Wraps t into [0, length]; 0 for a non-positive length.
float repeat(float t, float length);
// Bounces t back and forth between 0 and length.
float pingPong(float t, float length);
// Shortest signed difference from a to b, in (-180, 180].
float deltaAngle(float a, float b);
// Like lerp, but interpolates along the shortest way round the circle.
float lerpAngle(float a, float b, float t);

// Steps current towards target by at most maxDelta, never past it.
float moveTowards(float current, float target, float maxDelta);
float moveTowardsAngle(float current, float target, float maxDelta);

// Critically damped spring towards target that reaches it in roughly smoothTime seconds and never overshoots.
// velocity carries the spring state between calls. A non-positive deltaTime leaves everything unchanged.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = Infinity);
float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed = Infinity);

// Rounding of halves goes to the even neighbour (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).
float round(float f);
int roundToInt(float f);
int floorToInt(float f);
int ceilToInt(float f);

inline bool isFinite(float f) { return std::isfinite(f); }

}  // namespace engine::mathf
