/*
 * Builds segments from end points or by carrying another through a transform, and answers
 * closest-point queries on them. The queries measure distance along the unit Direction, so they
 * rely on Set keeping Direction and Length in step.
 */
#include "engine/math/lineseg.h"

#include "base/report/debug_report.h"

void LineSegmentClass::Set(const Vector3& start, const Vector3& end) {
  Start = start;
  End = end;
  Delta = end - start;
  Length = Delta.Length();
  if (Length > 0.0f) {
    Direction = Delta / Length;
  } else {
    Direction.Set(0.0f, 0.0f, 0.0f);
  }
}

void LineSegmentClass::Set(const LineSegmentClass& that, const Matrix3x4& m) {
  // The copy is needed because that may be this segment, whose Start is overwritten next.
  const LineSegmentClass src = that;
  Start = m * src.Start;
  End = m * src.End;
  Delta = End - Start;
  Direction = m.Rotate_Vector(src.Direction);
  // Correct only while m preserves lengths; a scaling m would leave Length out of step with Delta.
  Length = src.Length;
}

Vector3 LineSegmentClass::Find_Point_Closest_To(const Vector3& p) const {
  // A zero-length segment has a zero Direction, so t is 0 and Start is returned.
  const float t = Vector3::Dot_Product(p - Start, Direction);
  if (t <= 0.0f) return Start;
  if (t >= Length) return End;
  return Start + Direction * t;
}

bool LineSegmentClass::Find_Intersection(const LineSegmentClass& other, Vector3* p1, float* fraction1, Vector3* p2,
                                         float* fraction2) const {
  FAIL_IF(p1 == nullptr || p2 == nullptr);
  if (p1 == nullptr || p2 == nullptr) return false;
  const Vector3& d1 = Direction;
  const Vector3& d2 = other.Direction;
  const Vector3 c = Vector3::Cross_Product(d1, d2);
  const float cc = Vector3::Dot_Product(c, c);
  // A zero-length segment on either side also ends here.
  if (cc == 0.0f) return false;
  const float s = Vector3::Dot_Product(Vector3::Cross_Product(other.Start - Start, d2), c) / cc;
  const float u =
      Vector3::Dot_Product(Vector3::Cross_Product(Start - other.Start, d1), Vector3::Cross_Product(d2, d1)) / cc;
  *p1 = Start + d1 * s;
  *p2 = other.Start + d2 * u;
  // s is a distance and is not clamped: s = 5 on a segment of length 10 gives 0.5, and a point
  // beyond End gives more than 1.
  if (fraction1 != nullptr) *fraction1 = Length > 0.0f ? s / Length : 0.0f;
  if (fraction2 != nullptr) *fraction2 = other.Length > 0.0f ? u / other.Length : 0.0f;
  return true;
}
