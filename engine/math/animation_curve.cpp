/*
 * Builds keyframe curves and samples them as cubic Hermite splines. evaluate first maps a time
 * outside the keys back into their range with that side's wrap mode, then finds the surrounding
 * pair by binary search and blends their values and tangents. The search and addKey both depend on
 * keys being sorted by time: the constructor sorts, but keys is public, so code that edits it
 * directly must keep the order.
 */
#include "engine/math/animation_curve.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"

namespace engine {
namespace {

bool earlier(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// With keys from 1 to 3, time 3.5 becomes 1.5 under Loop and 2.5 under PingPong.
float wrapTime(float time, float start, float end, WrapMode mode) {
  const float span = end - start;
  switch (mode) {
    case WrapMode::Loop:
      return start + mathf::repeat(time - start, span);
    case WrapMode::PingPong:
      return start + mathf::pingPong(time - start, span);
    case WrapMode::Clamp:
    case WrapMode::Once:
    case WrapMode::ClampForever:
      break;
  }
  return mathf::clamp(time, start, end);
}

float hermite(const Keyframe& k0, const Keyframe& k1, float time) {
  const float interval = k1.time - k0.time;
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent) || interval <= 0.0f) return k0.value;
  const float s = (time - k0.time) / interval;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
  const float h10 = s3 - 2.0f * s2 + s;
  const float h01 = -2.0f * s3 + 3.0f * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time while s runs from 0 to 1, so each is scaled by the
  // interval.
  return h00 * k0.value + h10 * interval * k0.outTangent + h01 * k1.value + h11 * interval * k1.inTangent;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keyframes) : keys(std::move(keyframes)) {
  std::stable_sort(keys.begin(), keys.end(), earlier);
}

AnimationCurve AnimationCurve::constant(float timeStart, float timeEnd, float value) {
  return linear(timeStart, value, timeEnd, value);
}

AnimationCurve AnimationCurve::linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  if (timeStart == timeEnd) return AnimationCurve({Keyframe{timeStart, valueStart}});
  const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
  return AnimationCurve({{timeStart, valueStart, 0.0f, slope}, {timeEnd, valueEnd, slope, 0.0f}});
}

AnimationCurve AnimationCurve::easeInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  if (timeStart == timeEnd) return AnimationCurve({Keyframe{timeStart, valueStart}});
  // Zero tangents reduce the spline to 3s^2 - 2s^3: from 0 to 10, a quarter of the way gives
  // 1.5625 and halfway gives 5.
  return AnimationCurve({{timeStart, valueStart}, {timeEnd, valueEnd}});
}

float AnimationCurve::evaluate(float time) const {
  if (keys.empty()) return 0.0f;
  if (keys.size() == 1) return keys.front().value;
  const float start = keys.front().time;
  const float end = keys.back().time;
  if (time < start) time = wrapTime(time, start, end, preWrapMode);
  if (time > end) time = wrapTime(time, start, end, postWrapMode);
  if (time <= start) return keys.front().value;
  if (time >= end) return keys.back().value;
  // For a time strictly between the end keys, the first later key exists and has a predecessor, so
  // next - 1 is valid.
  const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const Keyframe& key) { return t < key.time; });
  return hermite(*(next - 1), *next, time);
}

int AnimationCurve::addKey(const Keyframe& key) {
  const auto at = std::lower_bound(keys.begin(), keys.end(), key, earlier);
  // lower_bound stops at the first key that is not earlier, so a key with the same time can only
  // be here.
  if (at != keys.end() && at->time == key.time) return -1;
  const auto inserted = keys.insert(at, key);
  return static_cast<int>(inserted - keys.begin());
}

int AnimationCurve::addKey(float time, float value) { return addKey(Keyframe{time, value}); }

}  // namespace engine
