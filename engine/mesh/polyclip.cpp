#include "engine/mesh/polyclip.h"

namespace {

// Inside unless strictly outside, so that a point on the plane (or a NaN) counts as inside.
bool Is_Inside(const PlaneClass& plane, const Vector3& p) { return !(Vector3::Dot_Product(plane.Normal, p) > plane.Distance); }

// Where the edge prev -> cur meets the plane. An edge whose ends were classified on different sides
// while parallel to the plane (possible only through rounding) gives its first end.
Vector3 Intersection(const PlaneClass& plane, const Vector3& prev, const Vector3& cur) {
  const Vector3 delta = cur - prev;
  const float den = Vector3::Dot_Product(plane.Normal, delta);
  if (den == 0.0f) return prev;
  const float t = -(Vector3::Dot_Product(plane.Normal, prev) - plane.Distance) / den;
  return Vector3(prev.x + delta.x * t, prev.y + delta.y * t, prev.z + delta.z * t);
}

ClipPolygonClass ScratchPolygons[2];

}  // namespace

void Clip_Polygon_To_Plane(const ClipPolygonClass& source, const PlaneClass& plane, ClipPolygonClass& destination) {
  destination.Set_Count(0);
  const int n = source.Count();
  if (n < 3 || &source == &destination) return;
  Vector3 prev = source[n - 1];
  bool prev_inside = Is_Inside(plane, prev);
  for (int i = 0; i < n; ++i) {
    const Vector3& cur = source[i];
    const bool cur_inside = Is_Inside(plane, cur);
    if (prev_inside != cur_inside) destination.Add(Intersection(plane, prev, cur));
    if (cur_inside) destination.Add(cur);
    prev = cur;
    prev_inside = cur_inside;
  }
}

ClipPolygonClass& Clip_Scratch_Polygon(int index) { return ScratchPolygons[index & 1]; }
