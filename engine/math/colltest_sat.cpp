// Separating-axis intersection tests: oriented box against oriented box, and against a triangle.

#include <cmath>

#include "engine/math/colltest.h"

namespace {

// Cross axes shorter than this (squared) belong to nearly parallel pairs and are skipped.
constexpr float PARALLEL_AXIS_LENGTH2 = 1.0e-8f;
// A triangle must sink deeper than this (world units) into a box to intersect it.
constexpr float TRIANGLE_CONTACT_TOLERANCE = 0.001f;

}  // namespace

bool CollisionTests::Intersection_Test(const OrientedBoxClass& a, const OrientedBoxClass& b) {
  const Vector3 d = b.Center - a.Center;
  const Vector3 A[3] = {a.Get_Axis(0), a.Get_Axis(1), a.Get_Axis(2)};
  const Vector3 B[3] = {b.Get_Axis(0), b.Get_Axis(1), b.Get_Axis(2)};
  float C[3][3];
  float absC[3][3];

  // Box A's axes; row i of the cosines is made just before axis i is tried.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      C[i][j] = Vector3::Dot_Product(A[i], B[j]);
      absC[i][j] = std::fabs(C[i][j]);
    }
    if (a.Extent[i] > 0.0f) {
      const float rb = b.Extent[0] * absC[i][0] + b.Extent[1] * absC[i][1] + b.Extent[2] * absC[i][2];
      if (std::fabs(Vector3::Dot_Product(A[i], d)) > a.Extent[i] + rb) return false;
    }
  }
  // Box B's axes.
  for (int j = 0; j < 3; ++j) {
    if (b.Extent[j] > 0.0f) {
      const float ra = a.Extent[0] * absC[0][j] + a.Extent[1] * absC[1][j] + a.Extent[2] * absC[2][j];
      if (std::fabs(Vector3::Dot_Product(B[j], d)) > ra + b.Extent[j]) return false;
    }
  }
  // The nine cross products, A's axis major. The radii scale with the unnormalised axis as L . D does.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const Vector3 l = Vector3::Cross_Product(A[i], B[j]);
      if (l.Length2() <= PARALLEL_AXIS_LENGTH2) continue;
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = a.Extent[i1] * absC[i2][j] + a.Extent[i2] * absC[i1][j];
      const float rb = b.Extent[j1] * absC[i][j2] + b.Extent[j2] * absC[i][j1];
      if (std::fabs(Vector3::Dot_Product(l, d)) > ra + rb) return false;
    }
  }
  return true;
}

bool CollisionTests::Intersection_Test(const OrientedBoxClass& a, const AlignedBoxClass& b) {
  return Intersection_Test(a, OrientedBoxClass(b));
}

bool CollisionTests::Intersection_Test(const AlignedBoxClass& a, const OrientedBoxClass& b) {
  return Intersection_Test(OrientedBoxClass(a), b);
}

bool CollisionTests::Intersection_Test(const OrientedBoxClass& box, const TriangleClass& tri) {
  const Vector3& v0 = *tri.Vertices[0];
  const Vector3 d = v0 - box.Center;
  const Vector3 e[3] = {*tri.Vertices[1] - v0, *tri.Vertices[2] - v0, *tri.Vertices[2] - *tri.Vertices[1]};
  const Vector3 n = Vector3::Cross_Product(e[0], e[1]);
  const Vector3 A[3] = {box.Get_Axis(0), box.Get_Axis(1), box.Get_Axis(2)};

  // True when the shapes are apart along l (touching or sinking in by less than the tolerance).
  auto separates = [&](Vector3 l) {
    float p = Vector3::Dot_Product(l, d);
    if (p < 0.0f) {
      l = -l;
      p = -p;
    }
    const float dist = p + std::fmin(0.0f, std::fmin(Vector3::Dot_Product(l, e[0]), Vector3::Dot_Product(l, e[1])));
    const float r = box.Extent[0] * std::fabs(Vector3::Dot_Product(l, A[0])) +
                    box.Extent[1] * std::fabs(Vector3::Dot_Product(l, A[1])) +
                    box.Extent[2] * std::fabs(Vector3::Dot_Product(l, A[2]));
    const float gap = dist - r;
    const float tolerance = gap > 0.0f ? 0.0f : TRIANGLE_CONTACT_TOLERANCE * l.Length();
    return gap > -tolerance;
  };

  if (separates(n)) return false;
  for (const Vector3& axis : A) {
    if (separates(axis)) return false;
  }
  for (const Vector3& axis : A) {
    for (const Vector3& edge : e) {
      const Vector3 l = Vector3::Cross_Product(axis, edge);
      if (l.Length2() <= PARALLEL_AXIS_LENGTH2) continue;
      if (separates(l)) return false;
    }
  }
  return true;
}
