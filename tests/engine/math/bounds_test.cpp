#include <cmath>

#include <gtest/gtest.h>

#include "engine/math/aabox.h"
#include "engine/math/aaplane.h"
#include "engine/math/frustum.h"
#include "engine/math/lineseg.h"
#include "engine/math/obbox.h"
#include "engine/math/plane.h"
#include "engine/math/tri.h"
#include "math_test_util.h"

namespace {

// ---- planes ----

TEST(Plane, ThroughThreePoints) {
  PlaneClass p({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
  EXPECT_TRUE(Near3(p.Normal, {0, 0, 1}, 1e-7f));
  EXPECT_FLOAT_EQ(p.Distance, 2.0f);
  p.Set({1, 0, 0}, {1, 3, 0}, {1, 0, 5});  // normal along (0,3,0) x (0,0,5) = +x
  EXPECT_TRUE(Near3(p.Normal, {1, 0, 0}, 1e-7f));
  EXPECT_FLOAT_EQ(p.Distance, 1.0f);
  // Collinear and coincident points give the plane z = 0.
  for (const PlaneClass& d : {PlaneClass({1, 1, 1}, {2, 2, 2}, {3, 3, 3}), PlaneClass({4, 5, 6}, {4, 5, 6}, {4, 5, 6})}) {
    EXPECT_EQ(d.Normal, Vector3(0, 0, 1));
    EXPECT_EQ(d.Distance, 0.0f);
  }
}

// ---- frustum ----

TEST(Frustum, IdentityCameraCornersPlanesAndBounds) {
  for (float sign : {-1.0f, 1.0f}) {  // negative depths as the camera gives them, or positive ones
    FrustumClass f;
    f.Init(Matrix3x4::Identity, {-1, -1}, {1, 1}, sign * 1.0f, sign * 10.0f);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(f.Corners[i].z, -1.0f);
      EXPECT_FLOAT_EQ(std::fabs(f.Corners[i].x), 1.0f);
      EXPECT_FLOAT_EQ(std::fabs(f.Corners[i].y), 1.0f);
      EXPECT_FLOAT_EQ(f.Corners[i + 4].z, -10.0f);
    }
    EXPECT_TRUE(Near3(f.Planes[0].Normal, {0, 0, 1}, 1e-6f));
    EXPECT_FLOAT_EQ(f.Planes[0].Distance, -1.0f);
    EXPECT_TRUE(Near3(f.Planes[5].Normal, {0, 0, -1}, 1e-6f));
    EXPECT_FLOAT_EQ(f.Planes[5].Distance, 10.0f);
    // Every normal faces out: a point inside is behind all six, points beyond each face in front.
    const Vector3 inside(0, 0, -5);
    for (const PlaneClass& p : f.Planes) EXPECT_LT(Vector3::Dot_Product(p.Normal, inside), p.Distance);
    const Vector3 beyond[6] = {{0, 0, 0}, {0, -6, -5}, {6, 0, -5}, {0, 6, -5}, {-6, 0, -5}, {0, 0, -11}};
    for (int i = 0; i < 6; ++i) {
      EXPECT_GT(Vector3::Dot_Product(f.Planes[i].Normal, beyond[i]), f.Planes[i].Distance) << "plane " << i;
    }
    EXPECT_TRUE(Near3(f.BoundMin, {-10, -10, -10}, 0.0f));
    EXPECT_TRUE(Near3(f.BoundMax, {10, 10, -1}, 0.0f));
  }
}

// A view plane off the centre (a view showing the left part of a wider one) bounds what it shows,
// not its mirror image.
TEST(Frustum, AnOffCentreViewPlaneBoundsItsOwnSide) {
  FrustumClass f;
  f.Init(Matrix3x4::Identity, {-0.4f, -0.3f}, {-0.1f, 0.3f}, -1.0f, -100.0f);
  const auto inside = [&](const Vector3& p) {
    for (const PlaneClass& plane : f.Planes)
      if (Vector3::Dot_Product(plane.Normal, p) >= plane.Distance) return false;
    return true;
  };
  EXPECT_TRUE(inside({-2.5f, 0.0f, -10.0f}));   // x / depth = -0.25: in the view
  EXPECT_FALSE(inside({2.5f, 0.0f, -10.0f}));   // its mirror image
  EXPECT_FALSE(inside({0.0f, 0.0f, -10.0f}));   // the axis lies outside an off-centre view
  EXPECT_TRUE(inside({-3.9f, 2.9f, -10.0f}));   // near the rectangle's upper left corner
  EXPECT_NEAR(f.BoundMin.x, -40.0f, 1e-4f);
  EXPECT_NEAR(f.BoundMax.x, -0.1f, 1e-4f);
}

TEST(Frustum, FollowsTheCameraTransform) {
  Matrix3x4 cam;
  cam.Camera_Look_At({5, 0, 0}, {5, 10, 0}, 0.0f);  // looking along world +Y
  FrustumClass f;
  f.Init(cam, {-0.5f, -0.5f}, {0.5f, 0.5f}, -2.0f, -20.0f);
  EXPECT_EQ(f.CameraTransform, cam);
  EXPECT_TRUE(Near3(f.Planes[0].Normal, {0, -1, 0}, 1e-6f));
  EXPECT_NEAR(f.Planes[0].Distance, -2.0f, 1e-5f);
  const Vector3 ahead(5, 10, 0);
  for (const PlaneClass& p : f.Planes) EXPECT_LT(Vector3::Dot_Product(p.Normal, ahead), p.Distance);
  EXPECT_NEAR(f.BoundMin.y, 2.0f, 1e-5f);
  EXPECT_NEAR(f.BoundMax.y, 20.0f, 1e-5f);
}

// ---- line segments ----

TEST(LineSegment, DerivedMembersAndTransform) {
  LineSegmentClass s({1, 1, 1}, {4, 5, 1});
  EXPECT_EQ(s.Delta, Vector3(3, 4, 0));
  EXPECT_FLOAT_EQ(s.Length, 5.0f);
  EXPECT_TRUE(Near3(s.Direction, {0.6f, 0.8f, 0}, 1e-7f));
  LineSegmentClass zero({2, 2, 2}, {2, 2, 2});
  EXPECT_EQ(zero.Length, 0.0f);
  EXPECT_EQ(zero.Direction, Vector3(0, 0, 0));

  Matrix3x4 m = Matrix3x4::Rot_Z_90;
  m.Set_Translation({10, 0, 0});
  LineSegmentClass t;
  t.Set(s, m);
  EXPECT_TRUE(Near3(t.Start, {9, 1, 1}, 0.0f));
  EXPECT_TRUE(Near3(t.End, {5, 4, 1}, 0.0f));
  EXPECT_TRUE(Near3(t.Delta, {-4, 3, 0}, 0.0f));
  EXPECT_TRUE(Near3(t.Direction, {-0.8f, 0.6f, 0}, 1e-7f));
  EXPECT_EQ(t.Length, 5.0f);
  s.Set(s, m);  // in place
  EXPECT_TRUE(Near3(s.Start, t.Start, 0.0f));
  EXPECT_TRUE(Near3(s.Delta, t.Delta, 0.0f));
}

TEST(LineSegment, ClosestPoint) {
  const LineSegmentClass s({0, 0, 0}, {10, 0, 0});
  EXPECT_EQ(s.Find_Point_Closest_To({-3, 4, 0}), s.Start);
  EXPECT_EQ(s.Find_Point_Closest_To({13, -1, 2}), s.End);
  EXPECT_EQ(s.Find_Point_Closest_To({4, 7, -7}), Vector3(4, 0, 0));
}

TEST(LineSegment, IntersectionOfLines) {
  const LineSegmentClass a({0, 0, 0}, {2, 0, 0});
  const LineSegmentClass b({1, -1, 1}, {1, 1, 1});
  Vector3 p1, p2;
  float f1 = -1.0f, f2 = -1.0f;
  ASSERT_TRUE(a.Find_Intersection(b, &p1, &f1, &p2, &f2));
  EXPECT_TRUE(Near3(p1, {1, 0, 0}, 1e-6f));
  EXPECT_TRUE(Near3(p2, {1, 0, 1}, 1e-6f));
  EXPECT_FLOAT_EQ(f1, 0.5f);
  EXPECT_FLOAT_EQ(f2, 0.5f);
  EXPECT_TRUE(a.Find_Intersection(b, &p1, nullptr, &p2, nullptr));

  // Parallel: false, outputs untouched.
  const LineSegmentClass c({0, 1, 0}, {5, 1, 0});
  Vector3 q1(7, 7, 7), q2(8, 8, 8);
  float g1 = 3.0f, g2 = 4.0f;
  EXPECT_FALSE(a.Find_Intersection(c, &q1, &g1, &q2, &g2));
  EXPECT_EQ(q1, Vector3(7, 7, 7));
  EXPECT_EQ(q2, Vector3(8, 8, 8));
  EXPECT_EQ(g1, 3.0f);
  EXPECT_EQ(g2, 4.0f);
  // Missing point outputs: refused.
  EXPECT_FALSE(a.Find_Intersection(b, nullptr, &f1, &p2, &f2));
}

// ---- triangles ----

struct TriFixture {
  Vector3 n, v0, v1, v2;
  TriangleClass tri() const { return TriangleClass(&n, &v0, &v1, &v2); }
  TriangleClass reversed() const { return TriangleClass(&n, &v0, &v2, &v1); }
};

TEST(Triangle, ContainsPointInEitherWinding) {
  const TriFixture t{{0, 0, 1}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  struct Case {
    Vector3 p;
    bool inside;
  } cases[] = {{{1, 1, 0}, true}, {{3.9f, 0.05f, 0}, true}, {{3, 3, 0}, false}, {{-0.1f, 1, 0}, false},
               {{1, -0.1f, 0}, false}, {{1, 1, 5}, true}};  // z is projected away
  for (const Case& c : cases) {
    EXPECT_EQ(t.tri().Contains_Point(c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_EQ(t.reversed().Contains_Point(c.p), c.inside) << c.p.x << "," << c.p.y;
  }
  // On an edge the answer depends on the winding: inside for one, outside for the other.
  const Vector3 on_edge(2, 0, 0);
  EXPECT_NE(t.tri().Contains_Point(on_edge), t.reversed().Contains_Point(on_edge));
}

TEST(Triangle, ProjectsAlongTheDominantNormalAxisWithTiesToX) {
  // A triangle in the plane x + y + z = 1 with |n.x| = |n.y| = |n.z| is projected onto (y, z).
  const float k = 0.57735026f;
  const TriFixture t{{k, k, k}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // (y, z) = (0.2, 0.2) lies inside the projected triangle (0,0), (1,0), (0,1); the x is ignored.
  EXPECT_TRUE(t.tri().Contains_Point({100, 0.2f, 0.2f}));
  EXPECT_FALSE(t.tri().Contains_Point({0.2f, 0.9f, 0.9f}));
  // A triangle in a vertical plane (normal along y) is projected onto (x, z).
  const TriFixture v{{0, -1, 0}, {0, 3, 0}, {2, 3, 0}, {0, 3, 2}};
  EXPECT_TRUE(v.tri().Contains_Point({0.5f, 3, 0.5f}));
  EXPECT_FALSE(v.tri().Contains_Point({1.5f, 3, 1.5f}));
}

// ---- oriented boxes ----

TEST(OrientedBox, FromAlignedBoxAndThroughATransform) {
  const OrientedBoxClass o(AlignedBoxClass({1, 2, 3}, {4, 5, 6}));
  EXPECT_EQ(o.Basis, Matrix3());
  EXPECT_EQ(o.Center, Vector3(1, 2, 3));
  EXPECT_EQ(o.Extent, Vector3(4, 5, 6));
  Matrix3x4 m = Matrix3x4::Rot_Z_90;
  m.Set_Translation({0, 0, 10});
  OrientedBoxClass t;
  OrientedBoxClass::Transform(m, o, t);
  EXPECT_TRUE(Near3(t.Center, {-2, 1, 13}, 0.0f));
  EXPECT_EQ(t.Extent, o.Extent);
  EXPECT_TRUE(Near3(t.Get_Axis(0), {0, 1, 0}, 0.0f));
  EXPECT_TRUE(Near3(t.Get_Axis(1), {-1, 0, 0}, 0.0f));
}

// ---- axis-aligned plane ----

TEST(AAPlane, ClassifiesWithTolerance) {
  const AAPlaneClass p(0, 2.0f);
  struct Case {
    float x;
    int code;
  } cases[] = {{2.0f, ON_PLANE}, {2.0f + 1e-7f, ON_PLANE}, {2.00001f, OUTSIDE}, {1.99999f, INSIDE}, {-5, INSIDE}};
  for (const Case& c : cases) EXPECT_EQ(Classify_Point(p, {c.x, 99, -99}), c.code) << c.x;
  const AAPlaneClass z(2, 3.0f);
  EXPECT_EQ(Classify_Point(z, {100, -100, 3.5f}), OUTSIDE);
  EXPECT_EQ(Classify_Point(AAPlaneClass(0, 0.0f), {1e-7f, 0, 0}), ON_PLANE);
  EXPECT_EQ(Classify_Point(AAPlaneClass(0, 0.0f), {-1e-5f, 0, 0}), INSIDE);
  EXPECT_EQ(Classify_Point(AAPlaneClass(7, 0.0f), {5, 5, 5}), ON_PLANE);  // damaged axis: no side
}

}  // namespace
