#pragma once
// 4x4 matrix of four Vector4 rows: projection and device transforms. Same conventions as Matrix3x4.

#include <cstring>

#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

struct Matrix4 {
  Vector4 Row[4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                    {0.0f, 0.0f, 0.0f, 1.0f}};

  // The identity.
  constexpr Matrix4() = default;
  constexpr Matrix4(const Vector4& r0, const Vector4& r1, const Vector4& r2, const Vector4& r3)
      : Row{r0, r1, r2, r3} {}
  // m extended by the row (0, 0, 0, 1).
  constexpr explicit Matrix4(const Matrix3x4& m) : Row{m.Row[0], m.Row[1], m.Row[2], {0.0f, 0.0f, 0.0f, 1.0f}} {}

  Vector4& operator[](int i) { return Row[i]; }
  const Vector4& operator[](int i) const { return Row[i]; }
  constexpr void Make_Identity() { *this = Matrix4(); }

  constexpr Vector4 operator*(const Vector4& v) const {
    return {Vector4::Dot_Product(Row[0], v), Vector4::Dot_Product(Row[1], v), Vector4::Dot_Product(Row[2], v),
            Vector4::Dot_Product(Row[3], v)};
  }
  constexpr Matrix4 Transpose() const {
    return {{Row[0].x, Row[1].x, Row[2].x, Row[3].x},
            {Row[0].y, Row[1].y, Row[2].y, Row[3].y},
            {Row[0].z, Row[1].z, Row[2].z, Row[3].z},
            {Row[0].w, Row[1].w, Row[2].w, Row[3].w}};
  }

  // out = a * b; out may be a or b (everything is read before out is written).
  static void Multiply(const Matrix4& a, const Matrix4& b, Matrix4& out) {
    // Row i of the result is the rows of b weighted by row i of a, four lanes at a time, each lane
    // summed in the same order as written out element by element.
    using Lanes = float __attribute__((vector_size(16)));
    Lanes br[4], r[4];
    for (int k = 0; k < 4; ++k) std::memcpy(&br[k], static_cast<const void*>(&b.Row[k]), sizeof(Lanes));
    for (int i = 0; i < 4; ++i) {
      const Vector4& ar = a.Row[i];
      r[i] = br[0] * ar.x + br[1] * ar.y + br[2] * ar.z + br[3] * ar.w;
    }
    for (int i = 0; i < 4; ++i) std::memcpy(static_cast<void*>(&out.Row[i]), &r[i], sizeof(Lanes));
  }
  // out = a * b with b extended by the row (0, 0, 0, 1); out may be a.
  static void Multiply(const Matrix4& a, const Matrix3x4& b, Matrix4& out);
  Matrix4 operator*(const Matrix4& b) const {
    Matrix4 out;
    Multiply(*this, b, out);
    return out;
  }

  // True when any of the 16 floats differs bit for bit.
  bool operator!=(const Matrix4& m) const;
  bool operator==(const Matrix4& m) const { return !(*this != m); }

  // dst[i] = m * (src[i], 1), all four rows. Nothing happens for count < 1.
  static void Transform_Vector_Array(Vector4* dst, const Vector3* src, const Matrix4& m, int count);
};
