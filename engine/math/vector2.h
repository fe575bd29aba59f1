/*
 * A plain value type whose operators work component by component and return new values, apart from
 * the compound assignments, which change the vector in place.
 */
#pragma once
// Two-component float vector (screen and view-plane coordinates).

#include <cmath>

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vector2() = default;
  constexpr Vector2(float xx, float yy) : x(xx), y(yy) {}

  constexpr void Set(float xx, float yy) {
    x = xx;
    y = yy;
  }
  // Component i (0 = x); the caller keeps i in range.
  float& operator[](int i) { return this->*Component[i]; }
  const float& operator[](int i) const { return this->*Component[i]; }
  // Indexing goes through member pointers, so v[1] names y itself and no pointer has to step from
  // one member into the next.
  static constexpr float Vector2::*Component[2] = {&Vector2::x, &Vector2::y};

  constexpr Vector2 operator+(const Vector2& v) const { return {x + v.x, y + v.y}; }
  constexpr Vector2 operator-(const Vector2& v) const { return {x - v.x, y - v.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float k) const { return {x * k, y * k}; }
  constexpr Vector2& operator+=(const Vector2& v) {
    x += v.x;
    y += v.y;
    return *this;
  }
  constexpr Vector2& operator-=(const Vector2& v) {
    x -= v.x;
    y -= v.y;
    return *this;
  }
  constexpr Vector2& operator*=(float k) {
    x *= k;
    y *= k;
    return *this;
  }
  // Exact comparison without tolerance: results that differ by rounding are unequal, and a NaN
  // component makes a vector unequal even to itself.
  constexpr bool operator==(const Vector2& v) const { return x == v.x && y == v.y; }
  constexpr bool operator!=(const Vector2& v) const { return !(*this == v); }

  // Enough for comparing lengths, and saves the square root.
  constexpr float Length2() const { return x * x + y * y; }
  float Length() const { return std::sqrt(Length2()); }
  static constexpr float Dot_Product(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
};

constexpr Vector2 operator*(float k, const Vector2& v) { return v * k; }
