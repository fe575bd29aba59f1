#pragma once
// Rotation quaternion (x, y, z, w), w the scalar part; the identity is (0, 0, 0, 1).
//
//   Slerp              exact spherical blend; nearly equal pairs (1 - |dot| < 1e-8) blend linearly.
//   Fast_Slerp         the same through the arc-cosine and sine tables (needs QFMath::Init).
//   Prepare_Slerp      the angle of one pair computed once (linear below 1 - |dot| = 0.001) ...
//   Slerp_Prepared     ... and the blend of that pair at any t.
// None of the blends renormalises; p and -q give exactly the same result as p and q.

#include <type_traits>

#include "engine/math/qfmath.h"

struct Matrix3x4;

struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  constexpr Quaternion() = default;
  constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

  constexpr void Set(float xx, float yy, float zz, float ww) {
    x = xx;
    y = yy;
    z = zz;
    w = ww;
  }
  constexpr void Make_Identity() { Set(0.0f, 0.0f, 0.0f, 1.0f); }
  // Component i (0 = x); the caller keeps i in range.
  float& operator[](int i) { return this->*Component[i]; }
  const float& operator[](int i) const { return this->*Component[i]; }
  static constexpr float Quaternion::*Component[4] = {&Quaternion::x, &Quaternion::y, &Quaternion::z, &Quaternion::w};

  constexpr Quaternion operator+(const Quaternion& q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
  constexpr Quaternion operator-(const Quaternion& q) const { return {x - q.x, y - q.y, z - q.z, w - q.w}; }
  constexpr Quaternion operator-() const { return {-x, -y, -z, -w}; }
  constexpr Quaternion operator*(float k) const { return {x * k, y * k, z * k, w * k}; }
  constexpr bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
  constexpr bool operator!=(const Quaternion& q) const { return !(*this == q); }

  constexpr float Length2() const { return x * x + y * y + z * z + w * w; }

  // Scales to unit length; a zero quaternion stays as it is.
  void Normalize() {
    const float len2 = Length2();
    if (len2 != 0.0f) {
      const float k = Fast_Inv_Sqrt(len2);
      x *= k;
      y *= k;
      z *= k;
      w *= k;
    }
  }
  // Negates this quaternion when it lies in the other hemisphere from q, so a blend takes the short arc.
  Quaternion& Match_Hemisphere(const Quaternion& q) {
    if (Dot_Product(*this, q) < 0.0f) *this = -*this;
    return *this;
  }
  bool Is_Valid() const {
    return QFMath::Is_Valid_Float(x) && QFMath::Is_Valid_Float(y) && QFMath::Is_Valid_Float(z) &&
           QFMath::Is_Valid_Float(w);
  }

  static constexpr float Dot_Product(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
};

constexpr Quaternion operator*(float k, const Quaternion& q) { return q * k; }

// What Prepare_Slerp keeps for one pair.
struct SlerpPrepStruct {
  float sin_theta = 0.0f;
  float theta = 0.0f;
  bool flip = false;    // the dot product was negative
  bool linear = false;  // the two are nearly equal
};

// Below this, 1 - |dot| counts as equal for Slerp and Fast_Slerp.
constexpr float SLERP_EPSILON = 1.0e-8f;
// Below this, 1 - |dot| counts as equal for Prepare_Slerp.
constexpr float SLERP_PREPARED_EPSILON = 0.001f;
// Above this |dot|, Fast_Slerp takes the exact arc cosine instead of the table.
constexpr float FAST_SLERP_EXACT_ACOS = 0.975f;

Quaternion Slerp(const Quaternion& p, const Quaternion& q, float t);
Quaternion Fast_Slerp(const Quaternion& p, const Quaternion& q, float t);
void Prepare_Slerp(const Quaternion& p, const Quaternion& q, SlerpPrepStruct& info);
Quaternion Slerp_Prepared(const Quaternion& p, const Quaternion& q, float t, const SlerpPrepStruct& info);

// The rotation that drags screen point (x0, y0) onto (x1, y1) over a virtual ball of the radius.
Quaternion Build_Trackball_Quaternion(float x0, float y0, float x1, float y1, float radius);

// The rotation part of m as a unit quaternion.
Quaternion Build_Quaternion_From_Matrix3x4(const Matrix3x4& m);
