#pragma once

#include <vector>

namespace engine {

// Tangents are slopes (value per second) on each side of the key.
struct Keyframe {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

// How a curve continues outside its first and last key. Once and ClampForever hold the end value like Clamp.
enum class WrapMode { Clamp, Once, Loop, PingPong, ClampForever };

// Cubic Hermite spline through keys sorted by time. An infinite tangent makes the segment a step that holds the
// earlier key's value.
struct AnimationCurve {
  std::vector<Keyframe> keys;
  WrapMode preWrapMode = WrapMode::Clamp;
  WrapMode postWrapMode = WrapMode::Clamp;

  AnimationCurve() = default;
  // Sorts the keys by time.
  explicit AnimationCurve(std::vector<Keyframe> keyframes);

  static AnimationCurve constant(float timeStart, float timeEnd, float value);
  // A straight line; a single key when the times are equal.
  static AnimationCurve linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  // Flat at both ends; a single key when the times are equal.
  static AnimationCurve easeInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

  // 0 for an empty curve, the key's value for a single key.
  float evaluate(float time) const;

  // Inserts the key in time order and returns its index, or -1 (and changes nothing) when a key already has
  // that time.
  int addKey(const Keyframe& key);
  int addKey(float time, float value);
  // The number of keys.
  int length() const { return static_cast<int>(keys.size()); }
};

}  // namespace engine
