/*
 * Builds, combines, inverts and applies 4x4 transforms. Vectors are columns, so translation sits
 * in the last column and in a * b the right-hand matrix acts first. trs and lookAt build on
 * rotate, and determinant and inverse share one adjugate computation. Points go through
 * multiplyPoint, which divides by w, or the cheaper multiplyPoint3x4, which does not;
 * multiplyVector leaves translation out.
 */
#include "engine/math/matrix4x4.h"

#include <cmath>

namespace engine {

Matrix4x4 Matrix4x4::trs(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
  Matrix4x4 r = rotate(rotation);
  // Scaling the columns equals multiplying by a scale matrix on the right, so points are scaled
  // along their local axes before they are rotated.
  for (int row = 0; row < 3; ++row) {
    r(row, 0) *= scale.x;
    r(row, 1) *= scale.y;
    r(row, 2) *= scale.z;
  }
  // Written last and unscaled: a point p ends up at position + rotation * (scale * p).
  r(0, 3) = position.x;
  r(1, 3) = position.y;
  r(2, 3) = position.z;
  return r;
}

Matrix4x4 Matrix4x4::translate(const Vector3& offset) {
  Matrix4x4 r = identity();
  r(0, 3) = offset.x;
  r(1, 3) = offset.y;
  r(2, 3) = offset.z;
  return r;
}

Matrix4x4 Matrix4x4::rotate(const Quaternion& rotation) {
  // The formulas below give a pure rotation only for a unit quaternion; other lengths would
  // distort the result.
  const Quaternion q = rotation.normalized();
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Matrix4x4 r = identity();
  // For 90 degrees about z, zz and wz are both 0.5, so this entry is 0 and r(1, 0) is 1: the x
  // axis turns onto the y axis.
  r(0, 0) = 1.0f - 2.0f * (yy + zz);
  r(0, 1) = 2.0f * (xy - wz);
  r(0, 2) = 2.0f * (xz + wy);
  r(1, 0) = 2.0f * (xy + wz);
  r(1, 1) = 1.0f - 2.0f * (xx + zz);
  r(1, 2) = 2.0f * (yz - wx);
  r(2, 0) = 2.0f * (xz - wy);
  r(2, 1) = 2.0f * (yz + wx);
  r(2, 2) = 1.0f - 2.0f * (xx + yy);
  return r;
}

Matrix4x4 Matrix4x4::scale(const Vector3& factors) {
  Matrix4x4 r = identity();
  r(0, 0) = factors.x;
  r(1, 1) = factors.y;
  r(2, 2) = factors.z;
  return r;
}

Matrix4x4 Matrix4x4::perspective(float fovDeg, float aspect, float near, float far) {
  // fovDeg is the full vertical angle; 90 degrees gives a focal factor of 1, and narrower angles
  // give more magnification.
  const float focal = 1.0f / std::tan(fovDeg * mathf::Deg2Rad * 0.5f);
  Matrix4x4 r;
  r(0, 0) = focal / aspect;
  r(1, 1) = focal;
  // After the divide by w, depth runs from -1 at near to 1 at far. With near 1 and far 3 these
  // entries are 2 and -3, so z = 1 gives -1 and z = 3 gives 3 / 3 = 1. near and far must differ.
  r(2, 2) = (far + near) / (far - near);
  r(2, 3) = -2.0f * far * near / (far - near);
  // Copies view-space z into w, so the view looks along +z and x and y shrink with distance.
  r(3, 2) = 1.0f;
  return r;
}

Matrix4x4 Matrix4x4::ortho(float left, float right, float bottom, float top, float near, float far) {
  Matrix4x4 r = identity();
  // Each axis maps its range onto [-1, 1]: left 0 and right 10 give scale 0.2 and offset -1, so x
  // = 10 lands on 1. Opposite limits must differ, or these divisions are by zero.
  r(0, 0) = 2.0f / (right - left);
  r(1, 1) = 2.0f / (top - bottom);
  r(2, 2) = 2.0f / (far - near);
  r(0, 3) = -(right + left) / (right - left);
  r(1, 3) = -(top + bottom) / (top - bottom);
  r(2, 3) = -(far + near) / (far - near);
  return r;
}

Matrix4x4 Matrix4x4::lookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
  const Quaternion orientation = Quaternion::lookRotation(target - eye, up);
  // A view matrix undoes the camera's placement in reverse order: first it moves the eye to the
  // origin, then it turns the world by the inverse orientation.
  return rotate(Quaternion::inverse(orientation)) * translate(-eye);
}

namespace {

// Transposed cofactors of a; the layout does not matter because inverse and transpose commute.
void adjugate(const float* a, float* inv) {
  // Each entry is a signed 3x3 determinant written out as six products. inv must not overlap a,
  // because later entries still read elements of a after the first ones are stored.
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
}

float determinantFromAdjugate(const float* a, const float* inv) {
  // Expands along the first four stored elements. Their cofactors sit four apart in inv because
  // the adjugate is transposed.
  return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

}  // namespace

float Matrix4x4::determinant() const {
  float inv[16];
  adjugate(m, inv);
  return determinantFromAdjugate(m, inv);
}

Matrix4x4 Matrix4x4::inverse() const {
  float inv[16];
  adjugate(m, inv);
  const float det = determinantFromAdjugate(m, inv);
  Matrix4x4 r;
  // Only an exactly zero determinant is caught, and the caller gets a default-constructed matrix
  // with no other signal. A nearly singular matrix goes through and can produce very large
  // entries.
  if (det == 0.0f) return r;
  const float invDet = 1.0f / det;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * invDet;
  return r;
}

Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    // Writes to a separate matrix, so no element is overwritten before its mirror has been read.
    for (int col = 0; col < 4; ++col) r(row, col) = (*this)(col, row);
  }
  return r;
}

Vector3 Matrix4x4::multiplyPoint(const Vector3& p) const {
  // w = 1 makes the translation column count.
  const Vector4 h = *this * toVector4(p, 1.0f);
  // With w at 0 there is no finite point to divide down to, so the undivided coordinates are
  // returned.
  if (h.w == 0.0f) return h.xyz();
  return h.xyz() / h.w;
}

// Ignores the bottom row, so it agrees with multiplyPoint only when that row is 0, 0, 0, 1, as trs
// and ortho leave it but perspective does not.
Vector3 Matrix4x4::multiplyPoint3x4(const Vector3& p) const { return multiplyVector(p) + getPosition(); }

Vector3 Matrix4x4::multiplyVector(const Vector3& v) const {
  const Matrix4x4& a = *this;
  // Uses just the upper 3x3 part, which suits directions and offsets. Surface normals need the
  // inverse transpose instead when the scale is not uniform.
  return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z, a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z,
          a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z};
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  // Accumulates into a new matrix, so a and b may be the same object and the result may be
  // assigned back to either.
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a(row, k) * b(k, col);
      r(row, col) = sum;
    }
  }
  return r;
}

Vector4 operator*(const Matrix4x4& a, const Vector4& v) {
  Vector4 r;
  for (int row = 0; row < 4; ++row) {
    // Each component is the dot product of one row with v; w decides how much of the last column
    // is added, 1 for points and 0 for directions.
    r[row] = a(row, 0) * v.x + a(row, 1) * v.y + a(row, 2) * v.z + a(row, 3) * v.w;
  }
  return r;
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
  for (int i = 0; i < 16; ++i) {
    // Exact comparison: matrices that reach the same transform by different arithmetic can compare
    // unequal, and a NaN element makes a matrix unequal even to itself.
    if (a.m[i] != b.m[i]) return false;
  }
  return true;
}

}  // namespace engine
