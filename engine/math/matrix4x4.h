#pragma once

#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

namespace engine {

// Column-major 4x4 matrix acting on column vectors: m[col * 4 + row], as OpenGL expects.
// Default-constructed it is all zeros.
struct Matrix4x4 {
  float m[16] = {};

  static constexpr Matrix4x4 identity() {
    return {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
  }
  // Scales, then rotates, then translates.
  static Matrix4x4 trs(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
  static Matrix4x4 translate(const Vector3& offset);
  static Matrix4x4 rotate(const Quaternion& rotation);
  static Matrix4x4 scale(const Vector3& factors);
  // Projections for a view looking along +Z, to OpenGL clip space: x and y in [-1, 1] right and up, and depth
  // from -1 at near to 1 at far. fovDeg is the vertical field of view; aspect is width / height.
  static Matrix4x4 perspective(float fovDeg, float aspect, float near, float far);
  static Matrix4x4 ortho(float left, float right, float bottom, float top, float near, float far);
  // World-to-view matrix of a camera at eye looking at target, the inverse of the camera's own transform
  // trs(eye, Quaternion::lookRotation(target - eye, up), one).
  static Matrix4x4 lookAt(const Vector3& eye, const Vector3& target, const Vector3& up);

  constexpr float& operator()(int row, int col) { return m[col * 4 + row]; }
  constexpr float operator()(int row, int col) const { return m[col * 4 + row]; }
  constexpr Vector4 column(int i) const { return {m[i * 4], m[i * 4 + 1], m[i * 4 + 2], m[i * 4 + 3]}; }
  constexpr Vector3 getPosition() const { return {m[12], m[13], m[14]}; }

  float determinant() const;
  // All zeros when the matrix is singular.
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;

  // Full transform of a point including the perspective divide by w (skipped when w is 0).
  Vector3 multiplyPoint(const Vector3& p) const;
  // Transform of a point by an affine matrix: rotation, scale and translation, no divide.
  Vector3 multiplyPoint3x4(const Vector3& p) const;
  // Transform of a direction: rotation and scale only.
  Vector3 multiplyVector(const Vector3& v) const;
};

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
Vector4 operator*(const Matrix4x4& a, const Vector4& v);
bool operator==(const Matrix4x4& a, const Matrix4x4& b);
inline bool operator!=(const Matrix4x4& a, const Matrix4x4& b) { return !(a == b); }

}  // namespace engine
