/*
 * Implements the scalar helpers for wrapping, angles, stepping, damping and rounding. repeat
 * underlies the periodic ones: pingPong and deltaAngle fold its result, and the angle forms of
 * moveTowards and smoothDamp use deltaAngle to pick the equivalent target nearest to current
 * before calling the plain forms.
 */
#include "engine/math/mathf.h"

#include <algorithm>

namespace engine::mathf {

bool approximately(float a, float b) {
  // The absolute floor takes over when both magnitudes are below about 0.95.
  const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8.0f * FLT_EPSILON);
  return std::fabs(b - a) < tolerance;
}

float repeat(float t, float length) {
  // The negated test also catches a NaN length.
  if (!(length > 0.0f)) return 0.0f;
  // floor makes negative input wrap upward: repeat(-1, 3) is -1 + 3 = 2. The clamp absorbs
  // rounding error at the ends.
  return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float pingPong(float t, float length) {
  const float wrapped = repeat(t, length * 2.0f);
  // pingPong(5, 3) wraps 5 into [0, 6], then gives 3 - |5 - 3| = 1.
  return length - std::fabs(wrapped - length);
}

float deltaAngle(float a, float b) {
  float delta = repeat(b - a, 360.0f);
  // From 10 to 350 the wrapped difference is 340, which becomes -20.
  if (delta > 180.0f) delta -= 360.0f;
  return delta;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + sign(target - current) * maxDelta;
}

float moveTowardsAngle(float current, float target, float maxDelta) {
  const float delta = deltaAngle(current, target);
  if (-maxDelta < delta && delta < maxDelta) return target;
  // The result is not wrapped: stepping from 350 towards 10 by 20 or more at a time aside, it can
  // leave [0, 360).
  return moveTowards(current, current + delta, maxDelta);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Cheap approximation of exp(-x), accurate enough for the spring.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  // Limiting the distance the spring sees limits its pull; with the default infinite maxSpeed this
  // changes nothing.
  const float change = clamp(current - target, -maxChange, maxChange);
  const float goal = target;
  const float limitedTarget = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float output = limitedTarget + (change + temp) * decay;
  // Both sides agree when the output has passed the target, so it snaps there and drops the
  // velocity that would carry it on.
  if ((goal - current > 0.0f) == (output > goal)) {
    output = goal;
    velocity = 0.0f;
  }
  return output;
}

float smoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
  return smoothDamp(current, current + deltaAngle(current, target), velocity, smoothTime, deltaTime, maxSpeed);
}

float round(float f) {
  const float lower = std::floor(f);
  const float fraction = f - lower;
  if (fraction < 0.5f) return lower;
  if (fraction > 0.5f) return lower + 1.0f;
  // An exact half picks the even neighbour: for -2.5, lower is -3, fmod gives -1, and the result
  // is -2.
  return std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
}

// In all three conversions the rounded value must fit in an int, since the cast is undefined
// otherwise.
int roundToInt(float f) { return static_cast<int>(round(f)); }
int floorToInt(float f) { return static_cast<int>(std::floor(f)); }
int ceilToInt(float f) { return static_cast<int>(std::ceil(f)); }

}  // namespace engine::mathf
