// The axis-aligned and plane-based intersection and overlap tests.

#include <cmath>

#include "engine/math/colltest.h"

// Classifies pairs of shapes by looking for a direction along which they lie apart; the first one
// found ends the test. Box tests compare centre distances with summed half sizes, so shapes that
// just touch are not apart. The frustum test combines the answers of the plane test.
bool CollisionTests::Intersection_Test(const AlignedBoxClass& a, const AlignedBoxClass& b) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(b.Center[i] - a.Center[i]) > a.Extent[i] + b.Extent[i]) return false;
  }
  return true;
}

int CollisionTests::Overlap_Test(const AlignedBoxClass& box, const SphereClass& sphere) {
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(sphere.Center[i] - box.Center[i]) > box.Extent[i] + sphere.Radius) return OUTSIDE;
  }
  return INSIDE;
}

int CollisionTests::Overlap_Test(const AlignedBoxClass& box, const LineSegmentClass& seg) {
  auto inside = [&](const Vector3& p) {
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(p[i] - box.Center[i]) > box.Extent[i]) return false;
    }
    return true;
  };
  const int ends_inside = (inside(seg.Start) ? 1 : 0) + (inside(seg.End) ? 1 : 0);
  // A box is convex, so two ends inside put the whole segment inside.
  if (ends_inside == 2) return INSIDE;
  if (ends_inside == 1) return OVERLAPPED;

  const Vector3 d = seg.Start - box.Center;
  for (int i = 0; i < 3; ++i) {
    if (d[i] <= 0.0f) {
      // The segment's furthest reach toward the box falls short of it: extent 1, d = -5 and Delta
      // 3 give 4 < 5, so OUTSIDE.
      if (std::fmax(seg.Delta[i], 0.0f) + box.Extent[i] < -d[i]) return OUTSIDE;
    } else {
      if (box.Extent[i] - std::fmin(seg.Delta[i], 0.0f) < d[i]) return OUTSIDE;
    }
  }
  static constexpr Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const Vector3& axis : axes) {
    const Vector3 l = Vector3::Cross_Product(axis, seg.Direction);
    const float radius =
        std::fabs(l.x) * box.Extent.x + std::fabs(l.y) * box.Extent.y + std::fabs(l.z) * box.Extent.z;
    // The axis is perpendicular to the segment, which projects to a single value, so only the box
    // contributes a radius.
    if (std::fabs(Vector3::Dot_Product(l, d)) > radius) return OUTSIDE;
  }
  return OVERLAPPED;
}

int CollisionTests::Overlap_Test(const PlaneClass& plane, const SphereClass& sphere) {
  const float a = Vector3::Dot_Product(plane.Normal, sphere.Center) - plane.Distance;
  if (a > sphere.Radius) return OUTSIDE;
  if (a >= -sphere.Radius) return OVERLAPPED;
  return INSIDE;
}

int CollisionTests::Overlap_Test(const FrustumClass& frustum, const SphereClass& sphere) {
  int codes = 0;
  for (const PlaneClass& plane : frustum.Planes) {
    const int code = Overlap_Test(plane, sphere);
    if (code == OUTSIDE) return OUTSIDE;
    // The final comparison needs OVERLAPPED to carry a bit that INSIDE lacks.
    codes |= code;
  }
  return codes == INSIDE ? INSIDE : OVERLAPPED;
}
