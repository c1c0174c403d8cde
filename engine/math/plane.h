#pragma once

#include "engine/math/ray.h"
#include "engine/math/vector3.h"

namespace engine {

// The points p with dot(normal, p) + distance = 0; normal has unit length.
struct Plane {
  Vector3 normal = Vector3::up();
  float distance = 0.0f;

  Plane() = default;
  Plane(const Vector3& inNormal, float inDistance) : normal(inNormal.normalized()), distance(inDistance) {}
  // The plane through point with the given normal.
  Plane(const Vector3& inNormal, const Vector3& point)
      : normal(inNormal.normalized()), distance(-Vector3::dot(normal, point)) {}

  // Signed: positive on the side the normal points to.
  constexpr float getDistanceToPoint(const Vector3& p) const { return Vector3::dot(normal, p) + distance; }
  constexpr bool getSide(const Vector3& p) const { return getDistanceToPoint(p) > 0.0f; }
  constexpr Vector3 closestPointOnPlane(const Vector3& p) const { return p - normal * getDistanceToPoint(p); }

  // Distance along the ray to the plane. False when the ray is parallel (enter = 0) or the plane lies behind
  // the origin (enter negative).
  bool raycast(const Ray& ray, float& enter) const;
};

}  // namespace engine
