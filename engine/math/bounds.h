#pragma once

#include "engine/math/ray.h"
#include "engine/math/vector3.h"

namespace engine {

// Axis-aligned box stored as its center and half-size.
struct Bounds {
  Vector3 center;
  Vector3 extents;

  Bounds() = default;
  // Note the second argument is the full size, not the extents.
  constexpr Bounds(const Vector3& boxCenter, const Vector3& size) : center(boxCenter), extents(size * 0.5f) {}
  static constexpr Bounds fromMinMax(const Vector3& min, const Vector3& max) { return {(min + max) * 0.5f, max - min}; }

  constexpr Vector3 size() const { return extents * 2.0f; }
  constexpr Vector3 min() const { return center - extents; }
  constexpr Vector3 max() const { return center + extents; }
  void setMinMax(const Vector3& min, const Vector3& max) { *this = fromMinMax(min, max); }

  // Points on the faces are inside.
  bool contains(const Vector3& p) const;
  void encapsulate(const Vector3& point);
  void encapsulate(const Bounds& other);
  // Grows the size (not the extents) by amount on every axis.
  void expand(float amount);
  void expand(const Vector3& amount);
  // Touching boxes intersect.
  bool intersects(const Bounds& other) const;
  // The point of the box nearest to p: p itself when inside.
  Vector3 closestPoint(const Vector3& p) const;
  // Squared distance from p to the box, 0 when inside.
  float sqrDistance(const Vector3& p) const;
  // Distance along the ray to where it enters the box; 0 when the origin is inside. The ray direction must be
  // unit length for dist to be in metres.
  bool intersectRay(const Ray& ray, float& dist) const;
};

constexpr bool operator==(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }
constexpr bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

}  // namespace engine
