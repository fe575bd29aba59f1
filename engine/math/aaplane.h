#pragma once
// A plane perpendicular to one axis, as the box tree splits space: the points whose coordinate on Axis
// (0 x, 1 y, 2 z) equals Distance.

#include "engine/math/overlap.h"
#include "engine/math/vector3.h"

struct AAPlaneClass {
  int Axis = 0;
  float Distance = 0.0f;

  constexpr AAPlaneClass() = default;
  constexpr AAPlaneClass(int axis, float distance) : Axis(axis), Distance(distance) {}
};

// Distances within this of the plane count as on it.
constexpr float AAPLANE_TOLERANCE = 1.0e-6f;

// OUTSIDE (1) on the positive side, INSIDE (2) on the negative side, ON_PLANE (4) within the tolerance.
// A plane with an axis outside 0..2 (a damaged box-tree file) classifies every point as ON_PLANE.
inline int Classify_Point(const AAPlaneClass& plane, const Vector3& point) {
  if (plane.Axis < 0 || plane.Axis > 2) return ON_PLANE;
  const float d = point[plane.Axis] - plane.Distance;
  if (d > AAPLANE_TOLERANCE) return OUTSIDE;
  if (d < -AAPLANE_TOLERANCE) return INSIDE;
  return ON_PLANE;
}
