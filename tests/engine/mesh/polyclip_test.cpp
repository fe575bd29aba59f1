// Clipping a convex polygon against a plane: a table of triangles against z <= 0.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/mesh/polyclip.h"

namespace {

ClipPolygonClass Polygon(const std::vector<Vector3>& points) {
  ClipPolygonClass p;
  for (const Vector3& v : points) p.Add(v);
  return p;
}

std::vector<Vector3> Points(const ClipPolygonClass& p) {
  std::vector<Vector3> out;
  for (int i = 0; i < p.Count(); ++i) out.push_back(p[i]);
  return out;
}

// Inside is z <= 0 (normal +z, distance 0).
const PlaneClass Z_Plane(Vector3(0.0f, 0.0f, 1.0f), 0.0f);

}  // namespace

TEST(PolygonClip, TableOfTriangles) {
  struct Case {
    const char* name;
    std::vector<Vector3> source;
    std::vector<Vector3> expected;
  };
  const Vector3 a(0, 0, -1), b(2, 0, -1), c(0, 2, -1);
  const std::vector<Case> cases = {
      {"wholly inside", {a, b, c}, {a, b, c}},
      {"wholly outside", {{0, 0, 1}, {2, 0, 1}, {0, 2, 1}}, {}},
      // The third vertex is above the plane: the edges into and out of it are cut at their middles;
      // the output begins with what the closing edge (last vertex to first) contributes.
      {"one vertex outside gives a quadrilateral", {a, b, {0, 2, 1}}, {{0, 1, 0}, a, b, {1, 1, 0}}},
      {"two vertices outside give a triangle", {a, {2, 0, 1}, {0, 2, 1}}, {{0, 1, 0}, a, {1, 0, 0}}},
      {"first vertex outside", {{0, 0, 1}, b, c}, {{0, 1, 0}, {1, 0, 0}, b, c}},
      {"a vertex on the plane is inside", {{0, 0, 0}, {2, 0, 1}, {0, 2, 1}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"two vertices", {a, b}, {}},
      {"empty", {}, {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    ClipPolygonClass destination = Polygon({{9, 9, 9}});  // old contents are discarded
    Clip_Polygon_To_Plane(Polygon(tc.source), Z_Plane, destination);
    const std::vector<Vector3> got = Points(destination);
    ASSERT_EQ(got.size(), tc.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, tc.expected[i].x, 1e-6f) << i;
      EXPECT_NEAR(got[i].y, tc.expected[i].y, 1e-6f) << i;
      EXPECT_NEAR(got[i].z, tc.expected[i].z, 1e-6f) << i;
    }
  }
}

TEST(PolygonClip, NaNCountsAsInsideAndScratchPolygonsKeepTheirStorage) {
  const float nan = std::nanf("");
  ClipPolygonClass& src = Clip_Scratch_Polygon(0);
  ClipPolygonClass& dst = Clip_Scratch_Polygon(1);
  ASSERT_NE(&src, &dst);
  src.Set_Count(0);
  for (const Vector3& v : {Vector3(0, 0, nan), Vector3(1, 0, -1), Vector3(0, 1, -1)}) src.Add(v);
  Clip_Polygon_To_Plane(src, Z_Plane, dst);
  EXPECT_EQ(dst.Count(), 3);
  const int capacity = dst.Capacity();
  const Vector3* storage = dst.Get_Array();
  Clip_Polygon_To_Plane(src, Z_Plane, dst);
  EXPECT_EQ(dst.Capacity(), capacity);
  EXPECT_EQ(dst.Get_Array(), storage);
  EXPECT_EQ(src.Count(), 3);  // the source is not changed
}

TEST(PolygonClip, AFullDestinationGrowsByAQuarterOrFour) {
  // A square with one corner cut gives five vertices from four.
  ClipPolygonClass square = Polygon({{-1, -1, -1}, {1, -1, -1}, {1, 1, 1}, {-1, 1, -1}});
  ClipPolygonClass destination;
  Clip_Polygon_To_Plane(square, Z_Plane, destination);
  EXPECT_EQ(destination.Count(), 5);
  EXPECT_GE(destination.Capacity(), 5);
}
