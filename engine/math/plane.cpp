/*
 * Finds where a ray meets a plane by dividing the origin's negated signed distance by the
 * direction's normal component.
 */
#include "engine/math/plane.h"

#include <cmath>

namespace engine {

bool Plane::raycast(const Ray& ray, float& enter) const {
  const float along = Vector3::dot(ray.direction, normal);
  const float toPlane = -getDistanceToPoint(ray.origin);
  if (std::fabs(along) < 1e-6f) {
    enter = 0.0f;
    return false;
  }
  enter = toPlane / along;
  return enter > 0.0f;
}

}  // namespace engine
