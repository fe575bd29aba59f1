/*
 * Takes the rotation part out of a 3x4 transform, or multiplies it with a 3x3 matrix.
 */
#include "engine/math/matrix3.h"

#include "engine/math/matrix3x4.h"

Matrix3::Matrix3(const Matrix3x4& m) { Set(m); }

Matrix3& Matrix3::Set(const Matrix3x4& m) {
  for (int i = 0; i < 3; ++i) Row[i].Set(m.Row[i].x, m.Row[i].y, m.Row[i].z);
  return *this;
}

// Each row of out is written while later rows still need all of b, hence the ban on sharing.
void Matrix3::Multiply(const Matrix3x4& a, const Matrix3& b, Matrix3& out) {
  for (int i = 0; i < 3; ++i) {
    const Vector4& r = a.Row[i];
    out.Row[i].x = r.x * b.Row[0].x + r.y * b.Row[1].x + r.z * b.Row[2].x;
    out.Row[i].y = r.x * b.Row[0].y + r.y * b.Row[1].y + r.z * b.Row[2].y;
    out.Row[i].z = r.x * b.Row[0].z + r.y * b.Row[1].z + r.z * b.Row[2].z;
  }
}
