#pragma once

#include "engine/math/vector3.h"

namespace engine {

struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward();

  Ray() = default;
  // The direction is normalized (zero stays zero).
  Ray(const Vector3& rayOrigin, const Vector3& rayDirection)
      : origin(rayOrigin), direction(rayDirection.normalized()) {}

  constexpr Vector3 getPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
