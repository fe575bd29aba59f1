#pragma once
// A ray of finite length: the two end points and the derived Delta = End - Start, unit Direction and
// Length, which whoever builds a segment keeps together. The point at fraction t is Start + t * Delta.

#include "engine/math/matrix3x4.h"
#include "engine/math/vector3.h"

struct LineSegmentClass {
  Vector3 Start;
  Vector3 End;
  Vector3 Delta;
  Vector3 Direction;
  float Length = 0.0f;

  constexpr LineSegmentClass() = default;
  LineSegmentClass(const Vector3& start, const Vector3& end) { Set(start, end); }

  // Both end points and the derived members. A segment of zero length gets a zero Direction.
  void Set(const Vector3& start, const Vector3& end);
  // That segment carried through m: end points as points, Direction rotated, Length copied.
  // that may be this segment.
  void Set(const LineSegmentClass& that, const Matrix3x4& m);

  // The point of the segment nearest p.
  Vector3 Find_Point_Closest_To(const Vector3& p) const;

  // Closest points of the two infinite lines: p1 on this line, p2 on the other, and their fractions
  // along each segment (either fraction may be null). False, writing nothing, for parallel lines.
  bool Find_Intersection(const LineSegmentClass& other, Vector3* p1, float* fraction1, Vector3* p2,
                         float* fraction2) const;
};
