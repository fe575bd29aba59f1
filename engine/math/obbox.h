#pragma once
// Oriented box: a basis whose columns are the box's own x, y and z axes in world coordinates (unit
// length, mutually perpendicular), a centre and a half-size extent along those axes. A point with box
// coordinates (a, b, c) lies at Center + Basis * (a, b, c).

#include "engine/math/aabox.h"
#include "engine/math/matrix3.h"
#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

struct OrientedBoxClass {
  Matrix3 Basis;
  Vector3 Center;
  Vector3 Extent;

  constexpr OrientedBoxClass() = default;
  constexpr OrientedBoxClass(const Vector3& center, const Vector3& extent, const Matrix3& basis)
      : Basis(basis), Center(center), Extent(extent) {}
  // An axis-aligned box as an oriented box: the identity basis, the same centre and extent.
  constexpr explicit OrientedBoxClass(const AlignedBoxClass& box) : Basis(), Center(box.Center), Extent(box.Extent) {}

  // Axis i of the box (column i of the basis).
  constexpr Vector3 Get_Axis(int i) const { return Basis.Get_Column(i); }

  // The box carried through m: Basis' = R(m) * Basis, Center' = m * Center, Extent unchanged.
  // out must not be in.
  static void Transform(const Matrix3x4& m, const OrientedBoxClass& in, OrientedBoxClass& out) {
    Matrix3::Multiply(m, in.Basis, out.Basis);
    out.Center = m * in.Center;
    out.Extent = in.Extent;
  }
};
