#pragma once
// Bounding sphere: a centre and a radius.

#include "engine/math/vector3.h"

struct SphereClass {
  Vector3 Center;
  float Radius = 0.0f;

  constexpr SphereClass() = default;
  constexpr SphereClass(const Vector3& center, float radius) : Center(center), Radius(radius) {}
};
