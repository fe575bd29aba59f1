/*
 * A plain value type of four floats with component-wise arithmetic, which can be built from a
 * Vector3 and a fourth component and cut back to one.
 */
#pragma once
// Four-component float vector: matrix rows, homogeneous points, colours with alpha.

#include <cmath>
#include <type_traits>

#include "engine/math/qfmath.h"
#include "engine/math/vector3.h"

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  constexpr Vector4() = default;
  constexpr Vector4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
  // In homogeneous use, w = 1 makes v a point that translations move, and w = 0 a direction that
  // they leave alone.
  constexpr Vector4(const Vector3& v, float ww) : x(v.x), y(v.y), z(v.z), w(ww) {}

  constexpr void Set(float xx, float yy, float zz, float ww) {
    x = xx;
    y = yy;
    z = zz;
    w = ww;
  }
  // Component i (0 = x); the caller keeps i in range.
  float& operator[](int i) { return this->*Component[i]; }
  const float& operator[](int i) const { return this->*Component[i]; }
  // Member pointers in index order, so that loops such as the array clamp can address w as
  // component 3.
  static constexpr float Vector4::*Component[4] = {&Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w};

  constexpr Vector4 operator+(const Vector4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
  constexpr Vector4 operator-(const Vector4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
  constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Vector4 operator*(float k) const { return {x * k, y * k, z * k, w * k}; }
  constexpr bool operator==(const Vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  constexpr bool operator!=(const Vector4& v) const { return !(*this == v); }

  // Drops w without dividing by it: (2, 4, 6, 2) gives (2, 4, 6), not (1, 2, 3).
  constexpr Vector3 XYZ() const { return {x, y, z}; }
  // Includes w, so a homogeneous point with w = 1 is longer than its XYZ part.
  constexpr float Length2() const { return x * x + y * y + z * z + w * w; }
  float Length() const { return std::sqrt(Length2()); }
  bool Is_Valid() const {
    return QFMath::Is_Valid_Float(x) && QFMath::Is_Valid_Float(y) && QFMath::Is_Valid_Float(z) &&
           QFMath::Is_Valid_Float(w);
  }
  static constexpr float Dot_Product(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
};

constexpr Vector4 operator*(float k, const Vector4& v) { return v * k; }

// Four floats without padding, so an array of these is one unbroken run of floats.
static_assert(std::is_standard_layout_v<Vector4> && sizeof(Vector4) == 16);
