#pragma once
// The static collision tests between the bounding primitives:
//   Intersection_Test  do the two shapes share a point?
//   Overlap_Test       is the second shape OUTSIDE, INSIDE or OVERLAPPED with the first (culling)?
//   Collide            where along a ray or a move does the moving (first) shape first touch the
//                      other? Only a hit strictly earlier than result.Fraction is accepted, so a
//                      series of casts leaves the earliest hit in the result; normals face back
//                      toward the ray's start or the moving shape. True when a hit was accepted or
//                      a start inside was found; on false the result is untouched.
// An axis-aligned box given where an oriented box is expected takes the identity basis.

#include <cmath>
#include <cstring>

#include "engine/math/aabox.h"
#include "engine/math/castresult.h"
#include "engine/math/frustum.h"
#include "engine/math/lineseg.h"
#include "engine/math/obbox.h"
#include "engine/math/overlap.h"
#include "engine/math/plane.h"
#include "engine/math/sphere.h"
#include "engine/math/tri.h"
#include "engine/math/vector3.h"

// Four planes against an axis-aligned box, one plane a lane, for the frustum test below.
namespace colltest_lanes {

using Lanes = float __attribute__((vector_size(16)));
using Mask = int __attribute__((vector_size(16)));

inline Lanes Abs(Lanes v) {
  Mask bits;
  std::memcpy(&bits, &v, sizeof bits);
  bits &= 0x7FFFFFFF;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// What CollisionTests::Overlap_Test(plane, box) computes, in each lane: outside and crossed hold -1
// in the lanes whose plane gives OUTSIDE or OVERLAPPED.
inline void Box_Against_Planes(const PlaneClass& a, const PlaneClass& b, const PlaneClass& c, const PlaneClass& d,
                               const AlignedBoxClass& box, Mask& outside, Mask& crossed) {
  constexpr float tolerance = 1.0e-6f;
  const Lanes nx = {a.Normal.x, b.Normal.x, c.Normal.x, d.Normal.x};
  const Lanes ny = {a.Normal.y, b.Normal.y, c.Normal.y, d.Normal.y};
  const Lanes nz = {a.Normal.z, b.Normal.z, c.Normal.z, d.Normal.z};
  const Lanes distance = {a.Distance, b.Distance, c.Distance, d.Distance};
  const Vector3& center = box.Center;
  const Vector3& e = box.Extent;
  const Lanes dist = nx * center.x + ny * center.y + nz * center.z - distance;
  const Lanes reach = Abs(nx) * e.x + Abs(ny) * e.y + Abs(nz) * e.z;
  const Lanes nearest = dist - reach;
  const Lanes rounding = (Abs(distance) + Abs(dist) + Abs(reach)) * 1.0e-6f;
  const Mask beyond = nearest > tolerance;
  outside = nearest > tolerance + rounding;
  crossed = (beyond & ~outside) | (~beyond & (dist + reach >= -tolerance));
}

}  // namespace colltest_lanes

class CollisionTests {
 public:
  // Boxes whose faces touch intersect.
  static bool Intersection_Test(const AlignedBoxClass& a, const AlignedBoxClass& b);
  static bool Intersection_Test(const OrientedBoxClass& a, const OrientedBoxClass& b);
  static bool Intersection_Test(const OrientedBoxClass& a, const AlignedBoxClass& b);
  static bool Intersection_Test(const AlignedBoxClass& a, const OrientedBoxClass& b);
  // True when the triangle sinks into the box by more than 0.001 world units.
  static bool Intersection_Test(const OrientedBoxClass& box, const TriangleClass& tri);

  // The sphere is taken as the cube around it: OUTSIDE or INSIDE, never OVERLAPPED.
  static int Overlap_Test(const AlignedBoxClass& box, const SphereClass& sphere);
  static int Overlap_Test(const AlignedBoxClass& box, const LineSegmentClass& seg);
  static int Overlap_Test(const FrustumClass& frustum, const SphereClass& sphere);
  // A box outside a plane by no more than 1e-6 counts as overlapping it. (Inline: the culling loop.)
  //
  // The planes are taken four at a time (the near plane and the four sides, then the far plane; the
  // second step holds planes 4 and 5 twice); each lane computes what Overlap_Test(plane, box) below
  // computes, operation for operation, so the answer is the one the planes give one by one: OUTSIDE
  // when any plane has the box outside, else OVERLAPPED when any plane passes through it, else
  // INSIDE. Four planes without a branch cost less than leaving early plane by plane on boxes whose
  // side no branch predictor can guess.
  static int Overlap_Test(const FrustumClass& frustum, const AlignedBoxClass& box) {
    using namespace colltest_lanes;
    const PlaneClass* p = frustum.Planes;
    Mask outside, crossed, outside2, crossed2;
    Box_Against_Planes(p[0], p[1], p[2], p[3], box, outside, crossed);
    if ((outside[0] | outside[1] | outside[2] | outside[3]) != 0) return OUTSIDE;
    Box_Against_Planes(p[4], p[5], p[4], p[5], box, outside2, crossed2);
    if ((outside2[0] | outside2[1]) != 0) return OUTSIDE;
    crossed |= crossed2;
    return (crossed[0] | crossed[1] | crossed[2] | crossed[3]) != 0 ? OVERLAPPED : INSIDE;
  }
  // OUTSIDE when the box lies beyond the plane by more than 1e-6, INSIDE when it lies wholly behind
  // it by at least 1e-6, else OVERLAPPED.
  //
  // The centre's distance d from the plane and the box's reach r along the normal: the corner
  // nearest the outside lies at d - r, the farthest at d + r, the corners that Normal . p picks.
  // The two sums round differently from Normal . corner, by a few units in the last place of their
  // terms; a box is culled only when it lies outside by that much more (one in a million of the
  // sizes involved), so that a box touching a plane is kept either way.
  static int Overlap_Test(const PlaneClass& plane, const AlignedBoxClass& box) {
    constexpr float tolerance = 1.0e-6f;
    const Vector3& n = plane.Normal;
    const Vector3& e = box.Extent;
    const float d = Vector3::Dot_Product(n, box.Center) - plane.Distance;
    const float r = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    if (d - r > tolerance) {
      const float rounding = (std::fabs(plane.Distance) + std::fabs(d) + std::fabs(r)) * 1.0e-6f;
      return d - r > tolerance + rounding ? OUTSIDE : OVERLAPPED;
    }
    return (d + r >= -tolerance) ? OVERLAPPED : INSIDE;
  }
  // OUTSIDE on the positive side, INSIDE on the negative side.
  static int Overlap_Test(const PlaneClass& plane, const SphereClass& sphere);

  // Segment casts. The triangle is hit from either side and reports its stored normal; a ray that
  // starts inside a sphere hits where it leaves; a ray that starts inside (or on) a box sets
  // StartInside and leaves Fraction alone. A segment of zero length hits no triangle and no sphere
  // (against a box it can only start inside); a sphere of negative radius is never hit, one of zero
  // radius is hit only by a ray through its centre, with the normal facing back along the ray.
  static bool Collide(const LineSegmentClass& ray, const TriangleClass& tri, CastResult& result);
  static bool Collide(const LineSegmentClass& ray, const SphereClass& sphere, CastResult& result);
  static bool Collide(const LineSegmentClass& ray, const AlignedBoxClass& box, CastResult& result);
  static bool Collide(const LineSegmentClass& ray, const OrientedBoxClass& box, CastResult& result);

  // Box sweeps against boxes: box a moves by move (or move_a); b stands still (or moves by move_b).
  // The normal faces from b toward a. Only the oriented forms compute a contact point.
  static bool Collide(const AlignedBoxClass& a, const Vector3& move, const AlignedBoxClass& b, CastResult& result);
  static bool Collide(const OrientedBoxClass& a, const Vector3& move_a, const OrientedBoxClass& b,
                      const Vector3& move_b, CastResult& result);
  static bool Collide(const OrientedBoxClass& a, const Vector3& move_a, const AlignedBoxClass& b,
                      const Vector3& move_b, CastResult& result);
  static bool Collide(const AlignedBoxClass& a, const Vector3& move_a, const OrientedBoxClass& b,
                      const Vector3& move_b, CastResult& result);

  // Box sweeps against one triangle; the normal faces from the triangle toward the box. Of two hits
  // at the same fraction (within 0.0001) the one whose normal opposes the move more is kept.
  static bool Collide(const AlignedBoxClass& box, const Vector3& move, const TriangleClass& tri, CastResult& result);
  static bool Collide(const OrientedBoxClass& box, const Vector3& move, const TriangleClass& tri,
                      const Vector3& tri_move, CastResult& result);
};
