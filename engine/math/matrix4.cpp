/*
 * Row-by-row products of a full 4x4 matrix with an affine one or an array of points, plus a
 * bitwise comparison.
 */
#include "engine/math/matrix4.h"

#include <bit>
#include <cstdint>

void Matrix4::Multiply(const Matrix4& a_in, const Matrix3x4& b, Matrix4& out) {
  // The copy lets out be a: o.x is stored while r.x is still needed for o.y.
  const Matrix4 a = a_in;
  for (int i = 0; i < 4; ++i) {
    const Vector4& r = a.Row[i];
    Vector4& o = out.Row[i];
    o.x = r.x * b.Row[0].x + r.y * b.Row[1].x + r.z * b.Row[2].x;
    o.y = r.x * b.Row[0].y + r.y * b.Row[1].y + r.z * b.Row[2].y;
    o.z = r.x * b.Row[0].z + r.y * b.Row[1].z + r.z * b.Row[2].z;
    // b's implied fourth row (0, 0, 0, 1) adds r.w here alone.
    o.w = r.x * b.Row[0].w + r.y * b.Row[1].w + r.z * b.Row[2].w + r.w;
  }
}

bool Matrix4::operator!=(const Matrix4& m) const {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Bitwise, so 0.0f and -0.0f differ while identical NaNs match.
      if (std::bit_cast<uint32_t>(Row[i][j]) != std::bit_cast<uint32_t>(m.Row[i][j])) return true;
    }
  }
  return false;
}

void Matrix4::Transform_Vector_Array(Vector4* dst, const Vector3* src, const Matrix4& m, int count) {
  const Matrix4 mm = m;
  for (int i = 0; i < count; ++i) {
    const Vector4 p(src[i], 1.0f);
    dst[i] = mm * p;
  }
}
