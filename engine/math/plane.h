#pragma once
// Plane of unit normal and distance: p lies on it when Normal . p = Distance and on its positive
// (outer) side when Normal . p > Distance.

#include "engine/math/vector3.h"

struct PlaneClass {
  Vector3 Normal{0.0f, 0.0f, 1.0f};
  float Distance = 0.0f;

  constexpr PlaneClass() = default;
  constexpr PlaneClass(const Vector3& normal, float distance) : Normal(normal), Distance(distance) {}
  PlaneClass(const Vector3& p1, const Vector3& p2, const Vector3& p3) { Set(p1, p2, p3); }

  // The plane through three points, its normal along (p2 - p1) x (p3 - p1). Three points on one line
  // give the plane Normal (0, 0, 1), Distance 0.
  void Set(const Vector3& p1, const Vector3& p2, const Vector3& p3);

  // Normal . p - Distance: positive outside, negative inside.
  constexpr float Signed_Distance(const Vector3& p) const { return Vector3::Dot_Product(Normal, p) - Distance; }
};
