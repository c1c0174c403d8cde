/*
 * Answers containment, overlap, distance and ray queries on an axis-aligned box and grows it. The
 * box is stored as center and half-size, so the queries first derive its two corners, while
 * encapsulate merges corners and converts back through setMinMax.
 */
#include "engine/math/bounds.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool Bounds::contains(const Vector3& p) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

void Bounds::encapsulate(const Vector3& point) { setMinMax(Vector3::min(min(), point), Vector3::max(max(), point)); }

void Bounds::encapsulate(const Bounds& other) {
  setMinMax(Vector3::min(min(), other.min()), Vector3::max(max(), other.max()));
}

// Half the amount goes to each side: expand(2) takes a size of 4 to 6 by raising the extents from
// 2 to 3.
void Bounds::expand(float amount) { extents += Vector3::one() * (amount * 0.5f); }

void Bounds::expand(const Vector3& amount) { extents += amount * 0.5f; }

bool Bounds::intersects(const Bounds& other) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  const Vector3 otherLo = other.min();
  const Vector3 otherHi = other.max();
  return lo.x <= otherHi.x && hi.x >= otherLo.x && lo.y <= otherHi.y && hi.y >= otherLo.y && lo.z <= otherHi.z &&
         hi.z >= otherLo.z;
}

Vector3 Bounds::closestPoint(const Vector3& p) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
}

float Bounds::sqrDistance(const Vector3& p) const { return (closestPoint(p) - p).sqrMagnitude(); }

bool Bounds::intersectRay(const Ray& ray, float& dist) const {
  // Slab test: intersect the ray's parameter range with each pair of parallel faces.
  const Vector3 lo = min();
  const Vector3 hi = max();
  // Starts with the whole line; each axis can only narrow the range.
  float tEnter = -mathf::Infinity;
  float tExit = mathf::Infinity;
  for (int axis = 0; axis < 3; ++axis) {
    const float o = ray.origin[axis];
    const float d = ray.direction[axis];
    // A ray parallel to these faces never crosses them: it misses the box or this axis sets no
    // limit. Skipping also avoids dividing by zero.
    if (d == 0.0f) {
      if (o < lo[axis] || o > hi[axis]) return false;
      continue;
    }
    float t0 = (lo[axis] - o) / d;
    float t1 = (hi[axis] - o) / d;
    // A negative direction component meets the high face first.
    if (t0 > t1) std::swap(t0, t1);
    tEnter = std::max(tEnter, t0);
    tExit = std::min(tExit, t1);
    if (tEnter > tExit) return false;
  }
  if (tExit < 0.0f) return false;
  // A negative entry means the origin is inside. dist is written only on a hit.
  dist = std::max(tEnter, 0.0f);
  return true;
}

}  // namespace engine
