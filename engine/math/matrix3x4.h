#pragma once
// The transform of every object, bone and camera: three Vector4 rows, the rotation in columns 0..2 and
// the translation in column 3; the implied fourth row is (0, 0, 0, 1). Points are column vectors,
// p' = M * p, and A * B applies B first. "Post-multiplying" by a rotation (Rotate_X, Rotate_Y,
// Rotate_Z) turns the transform about its own local axis.

#include <cstring>

#include "engine/math/matrix3.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"

struct Matrix3x4 {
  Vector4 Row[3] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};

  // The identity.
  constexpr Matrix3x4() = default;
  constexpr Matrix3x4(const Vector4& r0, const Vector4& r1, const Vector4& r2) : Row{r0, r1, r2} {}
  constexpr Matrix3x4(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                      float m20, float m21, float m22, float m23)
      : Row{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}} {}
  Matrix3x4(const Matrix3& r, const Vector3& t) { Set(r, t); }
  Matrix3x4(const Quaternion& q, const Vector3& t) { Set(q, t); }

  static const Matrix3x4 Identity;
  static const Matrix3x4 Rot_X_90;
  static const Matrix3x4 Rot_X_180;
  static const Matrix3x4 Rot_X_270;
  static const Matrix3x4 Rot_Y_90;
  static const Matrix3x4 Rot_Y_180;
  static const Matrix3x4 Rot_Y_270;
  static const Matrix3x4 Rot_Z_90;
  static const Matrix3x4 Rot_Z_180;
  static const Matrix3x4 Rot_Z_270;

  Vector4& operator[](int i) { return Row[i]; }
  const Vector4& operator[](int i) const { return Row[i]; }

  void Set(const Matrix3& r, const Vector3& t);
  void Set(const Quaternion& q, const Vector3& t);
  // Replaces the rotation from a unit quaternion; the translation stays.
  void Set_Rotation(const Quaternion& q);
  constexpr void Make_Identity() { *this = Matrix3x4(); }

  constexpr Vector3 Get_Translation() const { return {Row[0].w, Row[1].w, Row[2].w}; }
  constexpr void Set_Translation(const Vector3& t) {
    Row[0].w = t.x;
    Row[1].w = t.y;
    Row[2].w = t.z;
  }
  // The local axes in world coordinates (the columns of the rotation).
  constexpr Vector3 Get_X_Vector() const { return {Row[0].x, Row[1].x, Row[2].x}; }
  constexpr Vector3 Get_Y_Vector() const { return {Row[0].y, Row[1].y, Row[2].y}; }
  constexpr Vector3 Get_Z_Vector() const { return {Row[0].z, Row[1].z, Row[2].z}; }

  float Get_X_Rotation() const;
  float Get_Y_Rotation() const;
  float Get_Z_Rotation() const;

  // M * p with the translation.
  constexpr Vector3 operator*(const Vector3& p) const {
    return {Row[0].x * p.x + Row[0].y * p.y + Row[0].z * p.z + Row[0].w,
            Row[1].x * p.x + Row[1].y * p.y + Row[1].z * p.z + Row[1].w,
            Row[2].x * p.x + Row[2].y * p.y + Row[2].z * p.z + Row[2].w};
  }
  // R * v, without the translation.
  constexpr Vector3 Rotate_Vector(const Vector3& v) const {
    return {Row[0].x * v.x + Row[0].y * v.y + Row[0].z * v.z, Row[1].x * v.x + Row[1].y * v.y + Row[1].z * v.z,
            Row[2].x * v.x + Row[2].y * v.y + Row[2].z * v.z};
  }
  // R^T * v: the inverse rotation of a rigid transform.
  constexpr Vector3 Inverse_Rotate_Vector(const Vector3& v) const {
    return {Row[0].x * v.x + Row[1].x * v.y + Row[2].x * v.z, Row[0].y * v.x + Row[1].y * v.y + Row[2].y * v.z,
            Row[0].z * v.x + Row[1].z * v.y + Row[2].z * v.z};
  }

  // Post-multiplication by a rotation about the local axis by angle a ...
  void Rotate_X(float a);
  void Rotate_Y(float a);
  void Rotate_Z(float a);
  // ... or by the rotation with the given sine and cosine.
  void Rotate_X(float s, float c);
  void Rotate_Y(float s, float c);
  void Rotate_Z(float s, float c);

  // out = a * b. out may be a or b: both are read whole before anything is written.
  static void Multiply(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out) {
    // Row i of the result is the rows of b weighted by row i of a, plus a's translation; four
    // lanes at a time, each lane summed in the same order as written out element by element.
    using Lanes = float __attribute__((vector_size(16)));
    Lanes b0, b1, b2, r[3];
    std::memcpy(&b0, static_cast<const void*>(&b.Row[0]), sizeof(Lanes));
    std::memcpy(&b1, static_cast<const void*>(&b.Row[1]), sizeof(Lanes));
    std::memcpy(&b2, static_cast<const void*>(&b.Row[2]), sizeof(Lanes));
    for (int i = 0; i < 3; ++i) {
      const Vector4& ar = a.Row[i];
      r[i] = b0 * ar.x + b1 * ar.y + b2 * ar.z;
      r[i][3] += ar.w;
    }
    for (int i = 0; i < 3; ++i) std::memcpy(static_cast<void*>(&out.Row[i]), &r[i], sizeof(Lanes));
  }
  Matrix3x4 operator*(const Matrix3x4& b) const {
    Matrix3x4 out;
    Multiply(*this, b, out);
    return out;
  }

  // Every transform is taken to be rigid: the same as Get_Orthogonal_Inverse. out may be this.
  void Get_Inverse(Matrix3x4& out) const { Get_Orthogonal_Inverse(out); }
  // Rotation transposed, translation -(R^T * t). out may be this.
  void Get_Orthogonal_Inverse(Matrix3x4& out) const;

  // A camera at eye whose -Z axis points at target, +Y as near world up as possible, turned by roll.
  void Camera_Look_At(const Vector3& eye, const Vector3& target, float roll);
  // An object at pos whose +X axis points at target, +Z as near world up as possible, turned by roll.
  void Object_Look_At(const Vector3& pos, const Vector3& target, float roll);

  // The axis-aligned bounds of the box (min, max) carried through this transform.
  void Transform_Min_Max_AABox(const Vector3& min, const Vector3& max, Vector3* out_min, Vector3* out_max) const;
  // The axis-aligned box (centre, half extent) carried through this transform.
  void Transform_AABox(const Vector3& center, const Vector3& extent, Vector3* out_center,
                       Vector3* out_extent) const;

  // Rotation rows pairwise perpendicular and of unit length, within 0.0001.
  bool Is_Orthonormal() const;
  bool Is_Orthogonal() const { return Is_Orthonormal(); }
  // Rebuilds perpendicular unit rows from row 0 and row 1; a degenerate rotation becomes the identity.
  void Re_Orthogonalize();

  bool Is_Valid() const { return Row[0].Is_Valid() && Row[1].Is_Valid() && Row[2].Is_Valid(); }
  constexpr bool operator==(const Matrix3x4& m) const {
    return Row[0] == m.Row[0] && Row[1] == m.Row[1] && Row[2] == m.Row[2];
  }
  constexpr bool operator!=(const Matrix3x4& m) const { return !(*this == m); }

  // Translation blended linearly, rotation by Slerp of the two transforms' quaternions.
  static void Interpolate(const Matrix3x4& a, const Matrix3x4& b, float t, Matrix3x4& out);

  // dst[i] = m * src[i]; dst may be src. Nothing happens for count < 1.
  static void Transform_Vector_Array(Vector3* dst, const Vector3* src, const Matrix3x4& m, int count);
};

inline constexpr Matrix3x4 Matrix3x4::Identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
inline constexpr Matrix3x4 Matrix3x4::Rot_X_90{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0};
inline constexpr Matrix3x4 Matrix3x4::Rot_X_180{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0};
inline constexpr Matrix3x4 Matrix3x4::Rot_X_270{1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0};
inline constexpr Matrix3x4 Matrix3x4::Rot_Y_90{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0};
inline constexpr Matrix3x4 Matrix3x4::Rot_Y_180{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0};
inline constexpr Matrix3x4 Matrix3x4::Rot_Y_270{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
inline constexpr Matrix3x4 Matrix3x4::Rot_Z_90{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
inline constexpr Matrix3x4 Matrix3x4::Rot_Z_180{-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0};
inline constexpr Matrix3x4 Matrix3x4::Rot_Z_270{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0};

// A transform with the rotation of q and zero translation.
Matrix3x4 Build_Matrix3D_From_Quaternion(const Quaternion& q);

// X axis along dir (normalised), Y = (-y, x, 0), Z = X cross Y, translation pos. Y and Z have the
// length of the direction's horizontal part: a pure rotation only for horizontal directions.
Matrix3x4 Build_Matrix_From_Direction(const Vector3& dir, const Vector3& pos);
