// Segment casts against triangles, spheres and boxes.

#include <cmath>

#include "engine/math/colltest.h"

namespace {

// Face normals of an axis-aligned box, entry 2 * axis + side (side 0 low, 1 high).
constexpr Vector3 BOX_FACE_NORMALS[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

struct SlabHit {
  bool start_inside = false;
  bool hit = false;
  float t = 0.0f;
  int axis = 0;
  int side = 0;  // 0 low face, 1 high face
};

// The slab method on the box [min, max] for a segment from start along delta.
SlabHit Slab_Cast(const Vector3& start, const Vector3& delta, const Vector3& min, const Vector3& max) {
  enum { MIDDLE = -1, LOW = 0, HIGH = 1 };
  int side[3];
  float candidate[3] = {0.0f, 0.0f, 0.0f};
  bool all_middle = true;
  for (int i = 0; i < 3; ++i) {
    if (start[i] < min[i]) {
      side[i] = LOW;
      candidate[i] = min[i];
      all_middle = false;
    } else if (start[i] > max[i]) {
      side[i] = HIGH;
      candidate[i] = max[i];
      all_middle = false;
    } else {
      side[i] = MIDDLE;  // a start exactly on a face counts as middle
    }
  }
  SlabHit out;
  if (all_middle) {
    out.start_inside = true;
    return out;
  }
  float t[3];
  for (int i = 0; i < 3; ++i) {
    t[i] = (side[i] != MIDDLE && delta[i] != 0.0f) ? (candidate[i] - start[i]) / delta[i] : -1.0f;
  }
  int axis = 0;
  if (t[1] > t[axis]) axis = 1;
  if (t[2] > t[axis]) axis = 2;
  if (t[axis] < 0.0f) return out;
  for (int i = 0; i < 3; ++i) {
    if (i == axis) continue;
    const float c = start[i] + delta[i] * t[axis];
    if (c < min[i] || c > max[i]) return out;
  }
  out.hit = true;
  out.t = t[axis];
  out.axis = axis;
  out.side = side[axis];
  return out;
}

void Set_Contact(const LineSegmentClass& ray, CastResult& result) {
  if (result.ComputeContactPoint) result.ContactPoint = ray.Start + ray.Delta * result.Fraction;
}

}  // namespace

bool CollisionTests::Collide(const LineSegmentClass& ray, const TriangleClass& tri, CastResult& result) {
  const Vector3& n = *tri.Normal;
  const float den = Vector3::Dot_Product(n, ray.Delta);
  if (den == 0.0f) return false;  // parallel to the plane (also every zero-length segment)
  const float t = -(Vector3::Dot_Product(n, ray.Start) - Vector3::Dot_Product(n, *tri.Vertices[0])) / den;
  if (!(t >= 0.0f && t <= 1.0f)) return false;
  if (!tri.Contains_Point(ray.Start + ray.Delta * t)) return false;
  if (!(t < result.Fraction)) return false;
  result.Fraction = t;
  result.Normal = n;
  Set_Contact(ray, result);
  return true;
}

bool CollisionTests::Collide(const LineSegmentClass& ray, const SphereClass& sphere, CastResult& result) {
  // The fraction divides by the length and the normal by the radius.
  if (!(ray.Length > 0.0f) || !(sphere.Radius >= 0.0f)) return false;
  const Vector3 d = sphere.Center - ray.Start;
  const float b = Vector3::Dot_Product(d, ray.Direction);
  const float disc = sphere.Radius * sphere.Radius - (Vector3::Dot_Product(d, d) - b * b);
  if (disc < 0.0f) return false;
  const float q = std::sqrt(disc);
  float t = (b - q) / ray.Length;
  if (t < 0.0f) {
    t = (b + q) / ray.Length;
    if (t < 0.0f) return false;
  }
  if (!(t < result.Fraction)) return false;
  result.Fraction = t;
  if (sphere.Radius > 0.0f) {
    // The outward normal where the line enters the sphere, also when the exit was taken.
    result.Normal = (ray.Start + ray.Direction * (b - q) - sphere.Center) / sphere.Radius;
  } else {
    result.Normal = -ray.Direction;  // a point: the normal faces back along the ray
  }
  Set_Contact(ray, result);
  return true;
}

bool CollisionTests::Collide(const LineSegmentClass& ray, const AlignedBoxClass& box, CastResult& result) {
  const SlabHit h = Slab_Cast(ray.Start, ray.Delta, box.Get_Min(), box.Get_Max());
  if (h.start_inside) {
    result.StartInside = true;
    return true;
  }
  if (!h.hit || !(h.t < result.Fraction)) return false;
  result.Fraction = h.t;
  result.Normal = BOX_FACE_NORMALS[2 * h.axis + h.side];
  Set_Contact(ray, result);
  return true;
}

bool CollisionTests::Collide(const LineSegmentClass& ray, const OrientedBoxClass& box, CastResult& result) {
  // Into the box's frame about its centre, where the box is axis-aligned.
  const Vector3 start = box.Basis.Transpose_Multiply(ray.Start - box.Center) + box.Center;
  const Vector3 delta = box.Basis.Transpose_Multiply(ray.Delta);
  const SlabHit h = Slab_Cast(start, delta, box.Center - box.Extent, box.Center + box.Extent);
  if (h.start_inside) {
    result.StartInside = true;
    return true;
  }
  if (!h.hit || !(h.t < result.Fraction)) return false;
  result.Fraction = h.t;
  const Vector3 axis = box.Get_Axis(h.axis);
  result.Normal = h.side == 0 ? -axis : axis;
  Set_Contact(ray, result);
  return true;
}
