#pragma once
// A triangle held by reference: pointers to its unit normal and its three vertices, which stay owned
// by the mesh that points it at one face after another. Edges run V0 -> V1 -> V2.

#include "engine/math/vector3.h"

struct TriangleClass {
  const Vector3* Normal = nullptr;
  const Vector3* Vertices[3] = {nullptr, nullptr, nullptr};

  constexpr TriangleClass() = default;
  constexpr TriangleClass(const Vector3* normal, const Vector3* v0, const Vector3* v1, const Vector3* v2)
      : Normal(normal), Vertices{v0, v1, v2} {}

  // True when p, taken to lie in the triangle's plane, is inside the triangle (either winding). A
  // point exactly on an edge counts as inside when the interior is on the edge's non-negative side.
  bool Contains_Point(const Vector3& p) const;
};
