#pragma once
// Axis-aligned box: a centre and a half-size extent. The box covers Center - Extent to
// Center + Extent on each axis.

#include "engine/math/vector3.h"

struct AlignedBoxClass {
  Vector3 Center;
  Vector3 Extent;

  constexpr AlignedBoxClass() = default;
  constexpr AlignedBoxClass(const Vector3& center, const Vector3& extent) : Center(center), Extent(extent) {}

  constexpr Vector3 Get_Min() const { return Center - Extent; }
  constexpr Vector3 Get_Max() const { return Center + Extent; }
  constexpr bool operator==(const AlignedBoxClass& b) const { return Center == b.Center && Extent == b.Extent; }
};
