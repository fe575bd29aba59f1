/*
 * Builds, inverts, blends and applies rigid transforms. The look-at builders start from a fixed
 * orientation and turn it with the Rotate methods, which post-multiply, so the order of those
 * calls decides the result. Blending goes through quaternions and back by way of Set_Rotation. Box
 * and point-array routines apply a finished transform to data and leave the matrix unchanged.
 */
#include "engine/math/matrix3x4.h"

#include <cmath>
#include <cstdint>

void Matrix3x4::Set(const Matrix3& r, const Vector3& t) {
  Row[0].Set(r.Row[0].x, r.Row[0].y, r.Row[0].z, t.x);
  Row[1].Set(r.Row[1].x, r.Row[1].y, r.Row[1].z, t.y);
  Row[2].Set(r.Row[2].x, r.Row[2].y, r.Row[2].z, t.z);
}

void Matrix3x4::Set(const Quaternion& q, const Vector3& t) {
  Set_Rotation(q);
  Set_Translation(t);
}

// For a quarter turn about Z, z and w are both about 0.7071, so Row[0] becomes (0, -1, 0) and
// Row[1] becomes (1, 0, 0), matching Rot_Z_90. A quaternion that is not of unit length gives a
// matrix that is not a pure rotation.
void Matrix3x4::Set_Rotation(const Quaternion& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  Row[0].x = 1.0f - 2.0f * (y * y + z * z);
  Row[0].y = 2.0f * (x * y - w * z);
  Row[0].z = 2.0f * (x * z + w * y);
  Row[1].x = 2.0f * (x * y + w * z);
  Row[1].y = 1.0f - 2.0f * (z * z + x * x);
  Row[1].z = 2.0f * (y * z - w * x);
  Row[2].x = 2.0f * (x * z - w * y);
  Row[2].y = 2.0f * (y * z + w * x);
  Row[2].z = 1.0f - 2.0f * (x * x + y * y);
}

Matrix3x4 Build_Matrix3D_From_Quaternion(const Quaternion& q) {
  Matrix3x4 m;
  m.Set(q, Vector3(0.0f, 0.0f, 0.0f));
  return m;
}

// Each getter reads the sine and cosine that a turn about that single axis would leave in the
// matrix. For combined rotations the three angles are not a decomposition that can be multiplied
// back together.
float Matrix3x4::Get_X_Rotation() const { return std::atan2(Row[2].y, Row[1].y); }
float Matrix3x4::Get_Y_Rotation() const { return std::atan2(Row[0].z, Row[2].z); }
float Matrix3x4::Get_Z_Rotation() const { return std::atan2(Row[1].x, Row[0].x); }

void Matrix3x4::Rotate_X(float s, float c) {
  for (Vector4& r : Row) {
    // Both old values are saved because each new one needs both. Column w is untouched, so the
    // object turns in place.
    const float m1 = r.y, m2 = r.z;
    r.y = c * m1 + s * m2;
    r.z = c * m2 - s * m1;
  }
}

void Matrix3x4::Rotate_Y(float s, float c) {
  for (Vector4& r : Row) {
    const float m0 = r.x, m2 = r.z;
    // The signs are swapped relative to X and Z because a positive turn about Y carries Z towards
    // X, and X towards -Z.
    r.x = c * m0 - s * m2;
    r.z = c * m2 + s * m0;
  }
}

void Matrix3x4::Rotate_Z(float s, float c) {
  for (Vector4& r : Row) {
    const float m0 = r.x, m1 = r.y;
    r.x = c * m0 + s * m1;
    r.y = c * m1 - s * m0;
  }
}

void Matrix3x4::Rotate_X(float a) { Rotate_X(std::sin(a), std::cos(a)); }
void Matrix3x4::Rotate_Y(float a) { Rotate_Y(std::sin(a), std::cos(a)); }
void Matrix3x4::Rotate_Z(float a) { Rotate_Z(std::sin(a), std::cos(a)); }

void Matrix3x4::Get_Orthogonal_Inverse(Matrix3x4& out) const {
  // A copy, since out may be this matrix and its rows are overwritten as the transpose is built.
  const Matrix3x4 m = *this;
  for (int i = 0; i < 3; ++i) {
    out.Row[i].x = m.Row[0][i];
    out.Row[i].y = m.Row[1][i];
    out.Row[i].z = m.Row[2][i];
  }
  // With no rotation and a translation of (5, 0, 0) this yields (-5, 0, 0).
  const Vector3 t = m.Inverse_Rotate_Vector(m.Get_Translation());
  out.Set_Translation(-t);
}

void Matrix3x4::Camera_Look_At(const Vector3& eye, const Vector3& target, float roll) {
  const Vector3 d = target - eye;
  const float hh = d.x * d.x + d.y * d.y;
  float sy = 0.0f, cy = 1.0f;
  // Looking straight up or down leaves no heading, so yaw stays 0 instead of dividing by zero. The
  // sines and cosines come straight from the components, with no angles computed.
  if (hh != 0.0f) {
    const float h = std::sqrt(hh);
    sy = d.y / h;
    cy = d.x / h;
  }
  const float ll = d.z * d.z + hh;
  float sp = 0.0f, cp = 1.0f;
  if (ll != 0.0f) {
    const float r = Fast_Inv_Sqrt(ll);
    sp = d.z * r;
    cp = std::sqrt(hh) * r;
  }
  // A camera at eye looking along world +X with +Z up ...
  Row[0].Set(0.0f, 0.0f, -1.0f, eye.x);
  Row[1].Set(-1.0f, 0.0f, 0.0f, eye.y);
  Row[2].Set(0.0f, 1.0f, 0.0f, eye.z);
  // ... turned by yaw, pitch and roll about its own axes.
  Rotate_Y(sy, cy);
  // Pitch must follow yaw: yaw turns about local Y while that still is world up, and pitch then
  // tilts about the camera's own sideways axis.
  Rotate_X(sp, cp);
  // Local +Z points away from the target, so the negated angle makes a positive roll turn about
  // the viewing direction.
  Rotate_Z(-roll);
}

void Matrix3x4::Object_Look_At(const Vector3& pos, const Vector3& target, float roll) {
  const Vector3 d = target - pos;
  const float len = d.Length();
  const float h = std::sqrt(d.x * d.x + d.y * d.y);
  // When target equals pos both turns keep these defaults, leaving only the roll.
  float sp = 0.0f, cp = 1.0f;
  if (len != 0.0f) {
    sp = d.z / len;
    cp = h / len;
  }
  float sy = 0.0f, cy = 1.0f;
  if (h != 0.0f) {
    sy = d.y / h;
    cy = d.x / h;
  }
  Make_Identity();
  Set_Translation(pos);
  Rotate_Z(sy, cy);
  // A positive turn about Y would lower the X axis, hence the minus sign. For a target at (3, 0,
  // 4) from pos, sp is 0.8 and cp 0.6, and X ends as (0.6, 0, 0.8).
  Rotate_Y(-sp, cp);
  Rotate_X(roll);
}

void Matrix3x4::Transform_Min_Max_AABox(const Vector3& min, const Vector3& max, Vector3* out_min,
                                        Vector3* out_max) const {
  Vector3 lo, hi;
  for (int i = 0; i < 3; ++i) {
    // Each output axis starts at the translation and adds, per matrix element, the smaller product
    // to lo and the larger to hi, which avoids transforming eight corners. Under Rot_Z_90 a box
    // from (0, 0, 0) to (2, 1, 1) spans -1 to 0 on x.
    lo[i] = hi[i] = Row[i].w;
    for (int j = 0; j < 3; ++j) {
      const float a = Row[i][j] * min[j];
      const float b = Row[i][j] * max[j];
      if (a < b) {
        lo[i] += a;
        hi[i] += b;
      } else {
        lo[i] += b;
        hi[i] += a;
      }
    }
  }
  *out_min = lo;
  *out_max = hi;
}

void Matrix3x4::Transform_AABox(const Vector3& center, const Vector3& extent, Vector3* out_center,
                                Vector3* out_extent) const {
  const Vector3 c = *this * center;
  Vector3 e;
  for (int i = 0; i < 3; ++i) {
    // Absolute values add up the worst case over all corners: turned 45 degrees about Z, half
    // extents (1, 1, 0) grow to about 1.414 on x and y.
    e[i] = std::fabs(Row[i].x * extent.x) + std::fabs(Row[i].y * extent.y) + std::fabs(Row[i].z * extent.z);
  }
  *out_center = c;
  *out_extent = e;
}

bool Matrix3x4::Is_Orthonormal() const {
  const Vector3 r0 = Row[0].XYZ(), r1 = Row[1].XYZ(), r2 = Row[2].XYZ();
  constexpr float tol = 0.0001f;
  if (std::fabs(Vector3::Dot_Product(r0, r1)) > tol) return false;
  if (std::fabs(Vector3::Dot_Product(r0, r2)) > tol) return false;
  if (std::fabs(Vector3::Dot_Product(r1, r2)) > tol) return false;
  // The tolerance applies to the squared length, so the length itself may be off by only about
  // 0.00005.
  if (std::fabs(r0.Length2() - 1.0f) > tol) return false;
  if (std::fabs(r1.Length2() - 1.0f) > tol) return false;
  if (std::fabs(r2.Length2() - 1.0f) > tol) return false;
  return true;
}

void Matrix3x4::Re_Orthogonalize() {
  const Vector3 x = Row[0].XYZ();
  // Row 0 keeps its direction and row 1 is only straightened against it. The old row 2 is ignored,
  // so a mirrored matrix comes out right-handed.
  const Vector3 z = Vector3::Cross_Product(x, Row[1].XYZ());
  const Vector3 y = Vector3::Cross_Product(z, x);
  const float lx = x.Length(), ly = y.Length(), lz = z.Length();
  constexpr float tol = 0.0001f;
  // Rows 0 and 1 being parallel, or either near zero, ends here. Make_Identity replaces the whole
  // transform, so the translation is cleared too.
  if (lx < tol || ly < tol || lz < tol) {
    Make_Identity();
    return;
  }
  const Vector3 nx = x / lx, ny = y / ly, nz = z / lz;
  Row[0].Set(nx.x, nx.y, nx.z, Row[0].w);
  Row[1].Set(ny.x, ny.y, ny.z, Row[1].w);
  Row[2].Set(nz.x, nz.y, nz.z, Row[2].w);
}

void Matrix3x4::Interpolate(const Matrix3x4& a, const Matrix3x4& b, float t, Matrix3x4& out) {
  const Vector3 ta = a.Get_Translation();
  const Vector3 tb = b.Get_Translation();
  // Everything needed from a and b is read before out is written, so out may be either of them.
  const Quaternion q = Slerp(Build_Quaternion_From_Matrix3x4(a), Build_Quaternion_From_Matrix3x4(b), t);
  out.Set_Rotation(q);
  out.Set_Translation(ta + (tb - ta) * t);
}

namespace {

// M * p for each point, by columns: the same sums, term by term and in the same order, as M * p.
// The arrays must not overlap. GCC's cost model at -O2 leaves a loop whose count is known only at
// run time unvectorised; this one pays for its remainder many times over (several points at once).
static_assert(sizeof(Vector3) == 3 * sizeof(float), "points are three packed floats");
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("vect-cost-model=dynamic")))
#endif
void Transform_Apart(float* __restrict dst, const float* __restrict src, const Vector3& x, const Vector3& y,
                     const Vector3& z, const Vector3& t, int count) {
  for (int i = 0; i < count; ++i) {
    const float px = src[3 * i], py = src[3 * i + 1], pz = src[3 * i + 2];
    dst[3 * i] = x.x * px + y.x * py + z.x * pz + t.x;
    dst[3 * i + 1] = x.y * px + y.y * py + z.y * pz + t.y;
    dst[3 * i + 2] = x.z * px + y.z * py + z.z * pz + t.z;
  }
}

}  // namespace

void Matrix3x4::Transform_Vector_Array(Vector3* dst, const Vector3* src, const Matrix3x4& m, int count) {
  if (count <= 0) return;
  // The columns, copied first: writes to dst cannot change them.
  const Vector3 x = m.Get_X_Vector(), y = m.Get_Y_Vector(), z = m.Get_Z_Vector(), t = m.Get_Translation();
  const auto d = reinterpret_cast<uintptr_t>(dst), s = reinterpret_cast<uintptr_t>(src);
  const uintptr_t bytes = uintptr_t(count) * sizeof(Vector3);
  // Transform_Apart promises the compiler that its arrays do not overlap, so it may run only when
  // one range ends at or before the start of the other. The addresses are compared as integers
  // because ordering pointers into unrelated arrays is not defined by the language.
  if (d + bytes <= s || s + bytes <= d) {
    Transform_Apart(&dst[0].x, &src[0].x, x, y, z, t, count);
    return;
  }
  for (int i = 0; i < count; ++i) {  // in place (or overlapping): each point read before it is written
    const Vector3 p = src[i];
    dst[i] = x * p.x + y * p.y + z * p.z + t;
  }
}

// For dir (0.6, 0, 0.8) the columns are X = (0.6, 0, 0.8), Y = (0, 0.6, 0) and Z = (-0.48, 0,
// 0.36), the last two of length 0.6. For a vertical dir both Y and Z are zero.
Matrix3x4 Build_Matrix_From_Direction(const Vector3& dir, const Vector3& pos) {
  Vector3 d = dir;
  d.Normalize();
  const float x = d.x, y = d.y, z = d.z;
  // Columns: X = d, Y = (-y, x, 0), Z = X cross Y.
  return Matrix3x4(x, -y, -x * z, pos.x,  //
                   y, x, -y * z, pos.y,   //
                   z, 0.0f, x * x + y * y, pos.z);
}
