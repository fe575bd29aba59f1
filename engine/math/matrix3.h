#pragma once
// 3x3 matrix of three Vector3 rows: a rotation or linear map, e.g. an oriented box's basis whose
// columns are the box's axes in world coordinates.

#include "engine/math/vector3.h"

struct Matrix3x4;

struct Matrix3 {
  Vector3 Row[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

  constexpr Matrix3() = default;
  constexpr Matrix3(const Vector3& r0, const Vector3& r1, const Vector3& r2) : Row{r0, r1, r2} {}
  // The rotation part of m (its translation is dropped).
  explicit Matrix3(const Matrix3x4& m);

  Matrix3& Set(const Matrix3x4& m);
  constexpr void Make_Identity() { *this = Matrix3(); }

  Vector3& operator[](int i) { return Row[i]; }
  const Vector3& operator[](int i) const { return Row[i]; }

  constexpr Vector3 Get_Column(int j) const {
    return {j == 0 ? Row[0].x : (j == 1 ? Row[0].y : Row[0].z), j == 0 ? Row[1].x : (j == 1 ? Row[1].y : Row[1].z),
            j == 0 ? Row[2].x : (j == 1 ? Row[2].y : Row[2].z)};
  }

  // M * v.
  constexpr Vector3 operator*(const Vector3& v) const {
    return {Vector3::Dot_Product(Row[0], v), Vector3::Dot_Product(Row[1], v), Vector3::Dot_Product(Row[2], v)};
  }
  // M^T * v (for a rotation, the inverse rotation).
  constexpr Vector3 Transpose_Multiply(const Vector3& v) const {
    return Row[0] * v.x + Row[1] * v.y + Row[2] * v.z;
  }
  constexpr Matrix3 Transpose() const {
    return {{Row[0].x, Row[1].x, Row[2].x}, {Row[0].y, Row[1].y, Row[2].y}, {Row[0].z, Row[1].z, Row[2].z}};
  }
  constexpr bool operator==(const Matrix3& m) const {
    return Row[0] == m.Row[0] && Row[1] == m.Row[1] && Row[2] == m.Row[2];
  }

  // out = R(a) * b, R(a) being the rotation part of a. out must not be b.
  static void Multiply(const Matrix3x4& a, const Matrix3& b, Matrix3& out);
};
