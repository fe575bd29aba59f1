/*
 * A plain value type with component-wise arithmetic, dot and cross products and normalising.
 * Normalize builds on Length2 and Fast_Inv_Sqrt, so its precision is that of the latter.
 */
#pragma once
// Three-component float vector: points, directions, colours. A plain value of three words.

#include <cmath>
#include <type_traits>

#include "engine/math/qfmath.h"

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Vector3() = default;
  constexpr Vector3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

  constexpr void Set(float xx, float yy, float zz) {
    x = xx;
    y = yy;
    z = zz;
  }
  // Component i (0 = x); the caller keeps i in range.
  float& operator[](int i) { return this->*Component[i]; }
  const float& operator[](int i) const { return this->*Component[i]; }
  // Member pointers let loops run over the axes by number, without treating three separate members
  // as an array.
  static constexpr float Vector3::*Component[3] = {&Vector3::x, &Vector3::y, &Vector3::z};

  constexpr Vector3 operator+(const Vector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  constexpr Vector3 operator-(const Vector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float k) const { return {x * k, y * k, z * k}; }
  // The divisor is not checked; the caller keeps k away from zero.
  constexpr Vector3 operator/(float k) const { return {x / k, y / k, z / k}; }
  constexpr Vector3& operator+=(const Vector3& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
  }
  constexpr Vector3& operator-=(const Vector3& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
  }
  constexpr Vector3& operator*=(float k) {
    x *= k;
    y *= k;
    z *= k;
    return *this;
  }
  constexpr Vector3& operator/=(float k) {
    x /= k;
    y /= k;
    z /= k;
    return *this;
  }
  constexpr bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
  constexpr bool operator!=(const Vector3& v) const { return !(*this == v); }

  constexpr float Length2() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(Length2()); }

  // Scales to unit length; a zero vector stays as it is.
  void Normalize() {
    const float len2 = Length2();
    // Tests the squared length, so components of about 1e-23, whose squares underflow to zero,
    // also leave the vector unscaled.
    if (len2 != 0.0f) {
      const float k = Fast_Inv_Sqrt(len2);
      x *= k;
      y *= k;
      z *= k;
    }
  }

  // One component that fails the check is enough to make the whole vector invalid.
  bool Is_Valid() const {
    return QFMath::Is_Valid_Float(x) && QFMath::Is_Valid_Float(y) && QFMath::Is_Valid_Float(z);
  }

  static constexpr float Dot_Product(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
  }
  // The order of the operands sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), and swapping them
  // gives (0,0,-1).
  static constexpr Vector3 Cross_Product(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
};

constexpr Vector3 operator*(float k, const Vector3& v) { return v * k; }

// Fails the build if a member, a virtual method or padding changes the layout of three packed
// floats.
static_assert(std::is_standard_layout_v<Vector3> && sizeof(Vector3) == 12);
