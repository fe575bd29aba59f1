#pragma once
// The picking query handed to a render object's Intersect operations, and the record of its answer.

#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

class RenderObjClass;

// A ray from RayLocation along the unit RayDirection, up to MaxDistance. When IntersectionNormal is
// set, a hit also writes the surface normal there.
struct IntersectionQueryClass {
  const Vector3* RayLocation = nullptr;
  const Vector3* RayDirection = nullptr;
  Vector3* IntersectionNormal = nullptr;
  float MaxDistance = 1000.0f;
};

struct IntersectionResultClass {
  enum IntersectionType { NONE = 0, GENERIC = 1 };
  RenderObjClass* IntersectedRenderObject = nullptr;
  Matrix3x4 ModelMatrix;
  Vector3 Intersection;
  float Range = 0.0f;
  float Alpha = 0.0f;
  float Beta = 0.0f;
  bool Intersects = false;
  int IntersectionType = NONE;
};
