#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/castresult.h"
#include "engine/math/colltest.h"
#include "engine/math/coltest.h"
#include "engine/math/frustum.h"
#include "math_test_util.h"

namespace {

// ---- records ----

TEST(CastResultRecord, ResetClearsEverythingButTheFraction) {
  CastResult r;
  r.StartInside = true;
  r.Fraction = 0.25f;
  r.Normal.Set(1, 2, 3);
  r.SurfaceType = 7;
  r.ComputeContactPoint = true;
  r.ContactPoint.Set(4, 5, 6);
  r.Reset();
  EXPECT_FALSE(r.StartInside);
  EXPECT_EQ(r.Fraction, 1.0f);
  EXPECT_EQ(r.Normal, Vector3(0, 0, 0));
  EXPECT_EQ(r.SurfaceType, 0u);
  EXPECT_FALSE(r.ComputeContactPoint);
  EXPECT_EQ(r.ContactPoint, Vector3(0, 0, 0));
}

TEST(SweepRequests, AlignedRotateAndTranslate) {
  CastResult result;
  AlignedBoxSweepTestClass req(AlignedBoxClass({1, 2, 3}, {1, 2, 3}), {1, 0, 0}, &result, 5);
  EXPECT_EQ(req.Result, &result);
  EXPECT_EQ(req.CollisionType, 5u);
  EXPECT_EQ(req.CollidedObject, nullptr);
  EXPECT_TRUE(Near3(req.SweepMin, {-0.01f, -0.01f, -0.01f}, 1e-6f));
  EXPECT_TRUE(Near3(req.SweepMax, {3.01f, 4.01f, 6.01f}, 1e-6f));

  AlignedBoxSweepTestClass r1 = req;
  r1.Rotate(1);
  EXPECT_EQ(r1.Box.Center, Vector3(-2, 1, 3));
  EXPECT_EQ(r1.Box.Extent, Vector3(2, 1, 3));
  EXPECT_EQ(r1.Move, Vector3(-0.0f, 1, 0));
  EXPECT_TRUE(Near3(r1.SweepMin, {-4.01f, -0.01f, -0.01f}, 1e-6f));
  EXPECT_TRUE(Near3(r1.SweepMax, {0.01f, 3.01f, 6.01f}, 1e-6f));

  AlignedBoxSweepTestClass r4 = req;
  r4.Rotate(4);
  EXPECT_EQ(r4.Box, req.Box);
  EXPECT_EQ(r4.Move, req.Move);
  EXPECT_EQ(r4.SweepMin, req.SweepMin);
  EXPECT_EQ(r4.SweepMax, req.SweepMax);

  // 1 then 3 and 2 then 2 come back to the start; the bounds always contain the box.
  for (int first : {1, 2, 3}) {
    AlignedBoxSweepTestClass r = req;
    r.Rotate(first);
    for (int k = 0; k < 3; ++k) {
      EXPECT_LE(r.SweepMin[k], r.Box.Center[k] - r.Box.Extent[k]);
      EXPECT_GE(r.SweepMax[k], r.Box.Center[k] + r.Box.Extent[k]);
    }
    r.Rotate(4 - first);
    EXPECT_TRUE(Near3(r.Box.Center, req.Box.Center, 0.0f));
    EXPECT_TRUE(Near3(r.SweepMin, req.SweepMin, 0.0f));
    EXPECT_TRUE(Near3(r.SweepMax, req.SweepMax, 0.0f));
  }

  r1.Translate({10, 20, 30});
  EXPECT_EQ(r1.Box.Center, Vector3(8, 21, 33));
  EXPECT_TRUE(Near3(r1.SweepMin, {5.99f, 19.99f, 29.99f}, 1e-5f));
  EXPECT_EQ(r1.Move, Vector3(-0.0f, 1, 0));
}

TEST(SweepRequests, OrientedBoundsAndTransformingCopies) {
  CastResult result;
  OrientedBoxSweepTestClass req(OrientedBoxClass({0, 0, 0}, {0.5f, 0.5f, 0.5f}, Matrix3()), {1, 0, 0}, &result, 3);
  EXPECT_TRUE(Near3(req.SweepMin, {-0.51f, -0.51f, -0.51f}, 1e-6f));
  EXPECT_TRUE(Near3(req.SweepMax, {1.51f, 0.51f, 0.51f}, 1e-6f));

  Matrix3x4 m = Matrix3x4::Rot_Z_90;
  m.Set_Translation({5, 0, 0});
  const OrientedBoxSweepTestClass moved(req, m);
  EXPECT_EQ(moved.Result, &result);
  EXPECT_EQ(moved.CollisionType, 3u);
  EXPECT_TRUE(Near3(moved.Box.Center, {5, 0, 0}, 0.0f));
  EXPECT_TRUE(Near3(moved.Move, {0, 1, 0}, 0.0f));
  EXPECT_TRUE(Near3(moved.Box.Get_Axis(0), {0, 1, 0}, 0.0f));
  EXPECT_TRUE(Near3(moved.SweepMin, {4.49f, -0.51f, -0.51f}, 1e-5f));
  EXPECT_TRUE(Near3(moved.SweepMax, {5.51f, 1.51f, 0.51f}, 1e-5f));

  const AlignedBoxSweepTestClass aligned(AlignedBoxClass({1, 0, 0}, {1, 2, 3}), {0, 0, 2}, &result, 9);
  const OrientedBoxSweepTestClass from_aligned(aligned, m);
  EXPECT_EQ(from_aligned.Box.Basis, Matrix3(m));
  EXPECT_TRUE(Near3(from_aligned.Box.Center, {5, 1, 0}, 0.0f));
  EXPECT_EQ(from_aligned.Box.Extent, Vector3(1, 2, 3));
  EXPECT_TRUE(Near3(from_aligned.Move, {0, 0, 2}, 0.0f));

  const RayCastTestClass ray(LineSegmentClass({0, 0, 0}, {1, 0, 0}), &result, 1);
  const RayCastTestClass ray_moved(ray, m);
  EXPECT_TRUE(Near3(ray_moved.Ray.End, {5, 1, 0}, 0.0f));
  EXPECT_EQ(ray_moved.Result, &result);
}

// ---- axis-aligned and plane tests ----

TEST(SimpleTests, AlignedBoxesIntersectWhenFacesTouch) {
  const AlignedBoxClass a({0, 0, 0}, {1, 1, 1});
  EXPECT_TRUE(CollisionTests::Intersection_Test(a, AlignedBoxClass({2, 0, 0}, {1, 1, 1})));
  EXPECT_FALSE(CollisionTests::Intersection_Test(a, AlignedBoxClass({2.01f, 0, 0}, {1, 1, 1})));
  EXPECT_FALSE(CollisionTests::Intersection_Test(a, AlignedBoxClass({0, 0, -2.5f}, {1, 1, 1})));
  EXPECT_TRUE(CollisionTests::Intersection_Test(a, AlignedBoxClass({1.5f, -1.5f, 1.5f}, {1, 1, 1})));
}

TEST(SimpleTests, BoxAgainstSphereUsesTheSurroundingCube) {
  const AlignedBoxClass box({0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(CollisionTests::Overlap_Test(box, SphereClass({1.9f, 1.9f, 1.9f}, 1.0f)), INSIDE);
  EXPECT_EQ(CollisionTests::Overlap_Test(box, SphereClass({0, 0, 0}, 0.1f)), INSIDE);
  EXPECT_EQ(CollisionTests::Overlap_Test(box, SphereClass({0, 2.1f, 0}, 1.0f)), OUTSIDE);
}

TEST(SimpleTests, BoxAgainstSegment) {
  const AlignedBoxClass box({0, 0, 0}, {1, 1, 1});
  struct Case {
    Vector3 a, b;
    int code;
  } cases[] = {
      {{-0.5f, 0, 0}, {0.5f, 0.5f, 0}, INSIDE},     // both ends inside
      {{1, 1, 1}, {-1, -1, -1}, INSIDE},            // ends on the corners count as inside
      {{0, 0, 0}, {5, 0, 0}, OVERLAPPED},           // one end inside
      {{-5, 0, 0}, {5, 0.5f, 0}, OVERLAPPED},       // through, both ends outside
      {{-5, 2, 0}, {5, 2, 0}, OUTSIDE},             // parallel to a face and outside it
      {{3, 0, 0}, {5, 0, 0}, OUTSIDE},              // beyond the box along its own line
      {{-3, 0, 0}, {-2, 0, 0}, OUTSIDE},
      {{1.5f, -3, 0}, {3.5f, -1, 0}, OUTSIDE},      // diagonal past a corner: only a cross axis shows it
      {{-1, -3, 0}, {3, 1, 0}, OVERLAPPED},         // diagonal across a corner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CollisionTests::Overlap_Test(box, LineSegmentClass(c.a, c.b)), c.code)
        << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
  }
}

TEST(SimpleTests, PlaneAgainstSphere) {
  const PlaneClass plane({0, 0, 1}, 2.0f);
  struct Case {
    float z, r;
    int code;
  } cases[] = {{4.0f, 2.0f, OVERLAPPED}, {4.01f, 2.0f, OUTSIDE}, {0.0f, 2.0f, OVERLAPPED},
               {-0.01f, 2.0f, INSIDE},   {2.0f, 0.0f, OVERLAPPED}};
  for (const Case& c : cases) EXPECT_EQ(CollisionTests::Overlap_Test(plane, SphereClass({7, -7, c.z}, c.r)), c.code);
}

FrustumClass Unit_Frustum() {
  FrustumClass f;
  f.Init(Matrix3x4::Identity, {-1, -1}, {1, 1}, -1.0f, -10.0f);
  return f;
}

TEST(SimpleTests, FrustumAgainstSphere) {
  const FrustumClass f = Unit_Frustum();
  EXPECT_EQ(CollisionTests::Overlap_Test(f, SphereClass({0, 0, -5}, 1.0f)), INSIDE);
  EXPECT_EQ(CollisionTests::Overlap_Test(f, SphereClass({0, 0, -1}, 0.5f)), OVERLAPPED);
  EXPECT_EQ(CollisionTests::Overlap_Test(f, SphereClass({0, 0, 5}, 1.0f)), OUTSIDE);
  EXPECT_EQ(CollisionTests::Overlap_Test(f, SphereClass({0, 0, -12}, 1.0f)), OUTSIDE);
  EXPECT_EQ(CollisionTests::Overlap_Test(f, SphereClass({0, 0, -5}, 100.0f)), OVERLAPPED);
}

TEST(SimpleTests, FrustumAgainstBoxWithTolerance) {
  const FrustumClass f = Unit_Frustum();
  EXPECT_EQ(CollisionTests::Overlap_Test(f, AlignedBoxClass({0, 0, -5}, {1, 1, 1})), INSIDE);
  EXPECT_EQ(CollisionTests::Overlap_Test(f, AlignedBoxClass({0, 0, -1}, {0.5f, 0.5f, 0.5f})), OVERLAPPED);
  EXPECT_EQ(CollisionTests::Overlap_Test(f, AlignedBoxClass({0, 0, 3}, {1, 1, 1})), OUTSIDE);
  EXPECT_EQ(CollisionTests::Overlap_Test(f, AlignedBoxClass({20, 0, -5}, {1, 1, 1})), OUTSIDE);
  // In front of the near plane (z = -1) by less than 1e-6: overlapping; by 1e-4: outside.
  EXPECT_EQ(CollisionTests::Overlap_Test(f, AlignedBoxClass({0, 0, -0.5f + 0.5e-6f}, {0.1f, 0.1f, 0.5f})),
            OVERLAPPED);
  EXPECT_EQ(CollisionTests::Overlap_Test(f, AlignedBoxClass({0, 0, -0.5f + 1e-4f}, {0.1f, 0.1f, 0.5f})), OUTSIDE);
  // A frustum plane whose normal has -0.0 components picks corners as for a negative normal.
  FrustumClass g = f;
  g.Planes[0].Normal = Vector3(-0.0f, -0.0f, 1.0f);
  EXPECT_EQ(CollisionTests::Overlap_Test(g, AlignedBoxClass({0, 0, -5}, {1, 1, 1})), INSIDE);
}

// The frustum takes its six planes at once: it must answer what the planes answer one by one, for
// boxes anywhere, boxes touching each plane within and beyond the tolerance, flat and point boxes,
// and boxes of values that are not numbers.
TEST(SimpleTests, FrustumAgainstBoxAgreesWithItsPlanes) {
  const auto one_by_one = [](const FrustumClass& f, const AlignedBoxClass& b) {
    bool crossed = false;
    for (const PlaneClass& p : f.Planes) {
      const int side = CollisionTests::Overlap_Test(p, b);
      if (side == OUTSIDE) return static_cast<int>(OUTSIDE);
      crossed |= side == OVERLAPPED;
    }
    return static_cast<int>(crossed ? OVERLAPPED : INSIDE);
  };
  FrustumClass f;
  Matrix3x4 camera;
  camera.Camera_Look_At({0, 0, 0}, {10, 3, 1}, 0.3f);
  f.Init(camera, {-0.8f, -0.6f}, {0.8f, 0.6f}, -1.0f, -100.0f);
  std::vector<AlignedBoxClass> boxes;
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 20000; ++i) {
    boxes.push_back(AlignedBoxClass({next() * 240 - 120, next() * 240 - 120, next() * 60 - 30},
                                    {next() * 5, next() * 5, i % 7 == 0 ? 0.0f : next() * 5}));
  }
  // Boxes whose nearest corner lies on a plane, or just off it by less and by more than 1e-6.
  for (const PlaneClass& p : f.Planes) {
    for (float off : {0.0f, 0.5e-6f, -0.5e-6f, 1e-4f, -1e-4f}) {
      const Vector3 e(0.5f, 0.25f, 1.0f);
      const float reach = std::fabs(p.Normal.x) * e.x + std::fabs(p.Normal.y) * e.y + std::fabs(p.Normal.z) * e.z;
      const Vector3 on = p.Normal * (p.Distance + reach + off);
      boxes.push_back(AlignedBoxClass(on, e));
      boxes.push_back(AlignedBoxClass(p.Normal * (p.Distance + off), Vector3(0, 0, 0)));
    }
  }
  const float nan = std::nanf("");
  boxes.push_back(AlignedBoxClass({nan, 0, -5}, {1, 1, 1}));
  boxes.push_back(AlignedBoxClass({0, 0, -5}, {nan, 1, 1}));
  int sides[9] = {};
  for (const AlignedBoxClass& b : boxes) {
    const int got = CollisionTests::Overlap_Test(f, b);
    ASSERT_EQ(got, one_by_one(f, b)) << b.Center.x << " " << b.Center.y << " " << b.Center.z;
    ++sides[got];
  }
  // The sample reaches every answer.
  EXPECT_GT(sides[INSIDE], 100);
  EXPECT_GT(sides[OVERLAPPED], 100);
  EXPECT_GT(sides[OUTSIDE], 100);
}

// Boxes against single planes: each side, straddling, touching a plane exactly from either side,
// within and beyond the tolerance, flat and point boxes, and tilted planes.
TEST(SimpleTests, PlaneAgainstBoxTable) {
  const float h = std::sqrt(0.5f);  // a 45-degree normal
  struct Case {
    const char* what;
    PlaneClass plane;
    AlignedBoxClass box;
    int code;
  };
  const Case cases[] = {
      {"wholly behind", {{1, 0, 0}, 5}, {{0, 0, 0}, {1, 1, 1}}, INSIDE},
      {"wholly beyond", {{1, 0, 0}, 5}, {{10, 0, 0}, {1, 1, 1}}, OUTSIDE},
      {"straddling", {{1, 0, 0}, 5}, {{5, 0, 0}, {1, 1, 1}}, OVERLAPPED},
      {"far face on the plane", {{1, 0, 0}, 5}, {{4, 0, 0}, {1, 1, 1}}, OVERLAPPED},
      {"near face on the plane", {{1, 0, 0}, 5}, {{6, 0, 0}, {1, 1, 1}}, OVERLAPPED},
      {"beyond by less than the tolerance", {{0, 0, 1}, 0}, {{0, 0, 1.0000005f}, {1, 1, 1}}, OVERLAPPED},
      {"beyond by more than the tolerance", {{0, 0, 1}, 0}, {{0, 0, 1.0001f}, {1, 1, 1}}, OUTSIDE},
      {"behind by less than the tolerance", {{0, 0, 1}, 0}, {{0, 0, -1.0000005f}, {1, 1, 1}}, OVERLAPPED},
      {"negative normal", {{-1, 0, 0}, 5}, {{-10, 0, 0}, {1, 1, 1}}, OUTSIDE},
      {"-0.0 components", {{-0.0f, -0.0f, 1}, 0}, {{3, -3, -5}, {1, 1, 1}}, INSIDE},
      {"point on the plane", {{0, 1, 0}, 2}, {{7, 2, 7}, {0, 0, 0}}, OVERLAPPED},
      {"point behind", {{0, 1, 0}, 2}, {{7, 1, 7}, {0, 0, 0}}, INSIDE},
      {"flat box across", {{0, 1, 0}, 2}, {{0, 2, 0}, {5, 0, 5}}, OVERLAPPED},
      {"tilted, corner touching", {{h, h, 0}, 0}, {{-1, -1, 0}, {1, 1, 1}}, OVERLAPPED},
      {"tilted, clear of it", {{h, h, 0}, 0}, {{-1.1f, -1.1f, 0}, {1, 1, 1}}, INSIDE},
      {"tilted, beyond", {{h, h, 0}, 0}, {{1.1f, 1.1f, 0}, {1, 1, 1}}, OUTSIDE},
  };
  for (const Case& c : cases) EXPECT_EQ(CollisionTests::Overlap_Test(c.plane, c.box), c.code) << c.what;
}

// Against the classification by the distances of the nearest and farthest corners: the same
// answer, except within rounding of a boundary; there a box is never culled that the corner form
// keeps. Half of the boxes are moved to touch the plane.
TEST(SimpleTests, PlaneAgainstBoxAgreesWithTheCornerForm) {
  auto corner_form = [](const PlaneClass& plane, const AlignedBoxClass& box, float* nearest_value,
                        float* farthest_value) {
    const Vector3& n = plane.Normal;
    const Vector3& c = box.Center;
    const Vector3& e = box.Extent;
    const Vector3 s(std::signbit(n.x) ? -1.0f : 1.0f, std::signbit(n.y) ? -1.0f : 1.0f, std::signbit(n.z) ? -1.0f : 1.0f);
    *nearest_value = Vector3::Dot_Product(n, Vector3(c.x - s.x * e.x, c.y - s.y * e.y, c.z - s.z * e.z)) - plane.Distance;
    *farthest_value = Vector3::Dot_Product(n, Vector3(c.x + s.x * e.x, c.y + s.y * e.y, c.z + s.z * e.z)) - plane.Distance;
    if (*nearest_value > 1e-6f) return int(OUTSIDE);
    return *farthest_value >= -1e-6f ? int(OVERLAPPED) : int(INSIDE);
  };
  uint32_t x = 12345u;
  auto next = [&x] {  // in [-1, 1)
    x = x * 1664525u + 1013904223u;
    return float(x >> 8) / 8388608.0f - 1.0f;
  };
  int differing_apart = 0, differing_touching = 0, touching = 0;
  for (int i = 0; i < 200000; ++i) {
    Vector3 n(next(), next(), next());
    if (n.Length() < 0.1f) continue;
    n.Normalize();
    const PlaneClass plane(n, next() * 50.0f);
    // Boxes of every size near the plane, a quarter of them flat on one axis.
    AlignedBoxClass box({next() * 60.0f, next() * 60.0f, next() * 60.0f},
                        {std::fabs(next()) * 20.0f, std::fabs(next()) * 20.0f, i % 4 == 0 ? 0.0f : std::fabs(next()) * 20.0f});
    const bool touch = i % 2 == 1;
    if (touch) {
      // Moved along the normal until a corner touches the plane (up to rounding): the boundary.
      const float r = std::fabs(n.x) * box.Extent.x + std::fabs(n.y) * box.Extent.y + std::fabs(n.z) * box.Extent.z;
      const float d = Vector3::Dot_Product(n, box.Center) - plane.Distance;
      box.Center = box.Center - n * ((i % 4 == 1) ? d - r : d + r);
      ++touching;
    }
    float nearest = 0, farthest = 0;
    const int expected = corner_form(plane, box, &nearest, &farthest);
    const int got = CollisionTests::Overlap_Test(plane, box);
    if (got == expected) continue;
    ++(touch ? differing_touching : differing_apart);
    EXPECT_NE(got, OUTSIDE) << i;
    const float scale = std::fabs(plane.Distance) + std::fabs(n.x) * (std::fabs(box.Center.x) + box.Extent.x) +
                        std::fabs(n.y) * (std::fabs(box.Center.y) + box.Extent.y) +
                        std::fabs(n.z) * (std::fabs(box.Center.z) + box.Extent.z);
    const float value = (expected == OUTSIDE || got == OUTSIDE) ? nearest - 1e-6f : farthest + 1e-6f;
    EXPECT_LE(std::fabs(value), scale * 2.0e-6f) << i;
  }
  EXPECT_EQ(differing_apart, 0);
  EXPECT_GT(touching, 90000);
  EXPECT_GT(differing_touching, 0);  // the boundaries were reached
  RecordProperty("differing_at_boundaries", differing_touching);
}

// ---- segment casts ----

struct Tri {
  Vector3 n, v0, v1, v2;
  TriangleClass get() const { return TriangleClass(&n, &v0, &v1, &v2); }
};

TEST(SegmentCasts, Triangle) {
  const Tri t{{0, 0, 1}, {-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
  CastResult r;
  r.ComputeContactPoint = true;
  ASSERT_TRUE(CollisionTests::Collide(LineSegmentClass({0, 0, 2}, {0, 0, -2}), t.get(), r));
  EXPECT_FLOAT_EQ(r.Fraction, 0.5f);
  EXPECT_EQ(r.Normal, Vector3(0, 0, 1));
  EXPECT_TRUE(Near3(r.ContactPoint, {0, 0, 0}, 1e-6f));
  EXPECT_FALSE(r.StartInside);

  // From behind: accepted, with the stored normal unchanged.
  r.Reset();
  ASSERT_TRUE(CollisionTests::Collide(LineSegmentClass({0, 0, -1}, {0, 0, 3}), t.get(), r));
  EXPECT_FLOAT_EQ(r.Fraction, 0.25f);
  EXPECT_EQ(r.Normal, Vector3(0, 0, 1));

  struct Miss {
    Vector3 a, b;
    float fraction;  // the result's fraction before the cast
  } misses[] = {
      {{0, 0, 1}, {0, 0, 0}, 1.0f},      // ends exactly on the face: t = 1 is not below 1
      {{-5, 0, 0}, {5, 0, 0}, 1.0f},     // in the plane
      {{3, 3, 1}, {3, 3, -1}, 1.0f},     // outside the triangle
      {{0, 0, 2}, {0, 0, 1}, 1.0f},      // stops short
      {{0, 0, 2}, {0, 0, -2}, 0.5f},     // not earlier than the current hit
      {{0, 0, 0.5f}, {0, 0, 0.5f}, 1.0f},  // zero length
  };
  for (const Miss& m : misses) {
    CastResult before;
    before.Fraction = m.fraction;
    CastResult after = before;
    EXPECT_FALSE(CollisionTests::Collide(LineSegmentClass(m.a, m.b), t.get(), after));
    EXPECT_EQ(after.Fraction, before.Fraction);
    EXPECT_EQ(after.Normal, before.Normal);
  }
}

TEST(SegmentCasts, SphereKeepsTheNearerHitInEitherOrder) {
  const LineSegmentClass ray({0, 0, 0}, {10, 0, 0});
  const SphereClass near({4, 0, 0}, 1.0f), far({8, 0, 0}, 1.0f);
  for (int order = 0; order < 2; ++order) {
    CastResult r;
    const SphereClass& first = order == 0 ? near : far;
    const SphereClass& second = order == 0 ? far : near;
    EXPECT_TRUE(CollisionTests::Collide(ray, first, r));
    EXPECT_EQ(CollisionTests::Collide(ray, second, r), order == 1);
    EXPECT_FLOAT_EQ(r.Fraction, 0.3f);
    EXPECT_TRUE(Near3(r.Normal, {-1, 0, 0}, 1e-6f));
  }
  // A hit at exactly the current fraction is refused.
  CastResult r;
  ASSERT_TRUE(CollisionTests::Collide(ray, near, r));
  EXPECT_FALSE(CollisionTests::Collide(ray, near, r));
}

TEST(SegmentCasts, SphereFromInsideAndDegenerateCases) {
  CastResult r;
  r.ComputeContactPoint = true;
  ASSERT_TRUE(CollisionTests::Collide(LineSegmentClass({0, 0, 0}, {0, 0, 4}), SphereClass({0, 0, 0}, 1.0f), r));
  EXPECT_FLOAT_EQ(r.Fraction, 0.25f);
  EXPECT_TRUE(Near3(r.Normal, {0, 0, -1}, 1e-6f));  // the entry point behind the start
  EXPECT_TRUE(Near3(r.ContactPoint, {0, 0, 1}, 1e-6f));
  EXPECT_FALSE(r.StartInside);

  // Passing beside, ending before, starting beyond.
  r.Reset();
  EXPECT_FALSE(CollisionTests::Collide(LineSegmentClass({0, 2, 0}, {10, 2, 0}), SphereClass({5, 0, 0}, 1.0f), r));
  EXPECT_FALSE(CollisionTests::Collide(LineSegmentClass({0, 0, 0}, {3, 0, 0}), SphereClass({5, 0, 0}, 1.0f), r));
  EXPECT_FALSE(CollisionTests::Collide(LineSegmentClass({7, 0, 0}, {9, 0, 0}), SphereClass({5, 0, 0}, 1.0f), r));
  // A zero-length segment, even inside the sphere, and a negative radius: no hit.
  EXPECT_FALSE(CollisionTests::Collide(LineSegmentClass({5, 0, 0}, {5, 0, 0}), SphereClass({5, 0, 0}, 1.0f), r));
  EXPECT_FALSE(CollisionTests::Collide(LineSegmentClass({0, 0, 0}, {10, 0, 0}), SphereClass({5, 0, 0}, -1.0f), r));
  EXPECT_EQ(r.Fraction, 1.0f);
  EXPECT_EQ(r.Normal, Vector3(0, 0, 0));
  // Zero radius: hit where the ray passes the centre, the normal facing back along the ray.
  ASSERT_TRUE(CollisionTests::Collide(LineSegmentClass({0, 0, 0}, {10, 0, 0}), SphereClass({5, 0, 0}, 0.0f), r));
  EXPECT_FLOAT_EQ(r.Fraction, 0.5f);
  EXPECT_EQ(r.Normal, Vector3(-1, -0.0f, -0.0f));
  EXPECT_TRUE(r.Normal.Is_Valid());
}

TEST(SegmentCasts, AlignedBox) {
  const AlignedBoxClass box({0, 0, 0}, {1, 1, 1});
  struct Case {
    Vector3 a, b;
    bool hit;
    float fraction;
    Vector3 normal;
  } cases[] = {
      {{-3, 0, 0}, {3, 0, 0}, true, 1.0f / 3.0f, {-1, 0, 0}},
      {{0, 5, 0}, {0, -5, 0}, true, 0.4f, {0, 1, 0}},
      {{0.5f, 0.5f, -2}, {0.5f, 0.5f, 2}, true, 0.25f, {0, 0, -1}},
      {{-2, -2, 0}, {2, 2, 0}, true, 0.25f, {-1, 0, 0}},  // through the edge: equal t on x and y, x wins
      {{-2, 1, 0}, {2, 1, 0}, true, 0.25f, {-1, 0, 0}},   // grazing a face's edge hits
      {{-3, 2, 0}, {3, 2, 0}, false, 1.0f, {0, 0, 0}},    // parallel to a face, outside its slab
      {{-3, 1.5f, 0}, {3, 0.5f, 0}, true, 0.5f, {0, 1, 0}},      // the latest slab entry is y's
      {{-3, 1.5f, 0}, {3, 1.2f, 0}, false, 1.0f, {0, 0, 0}},     // ... and there x is past the box
      {{3, 0, 0}, {5, 0, 0}, false, 1.0f, {0, 0, 0}},     // moving away
      {{-5, 0, 0}, {-2, 0, 0}, false, 1.0f, {0, 0, 0}},   // stops short: t beyond 1 is no hit
  };
  for (const Case& c : cases) {
    CastResult r;
    r.ComputeContactPoint = true;
    const LineSegmentClass ray(c.a, c.b);
    // A hit past the end of the segment is bounded only by the result's fraction.
    const bool hit = CollisionTests::Collide(ray, box, r) && r.Fraction < 1.0f;
    EXPECT_EQ(hit, c.hit) << c.a.x << "," << c.a.y << "," << c.a.z;
    if (!c.hit) continue;
    EXPECT_FLOAT_EQ(r.Fraction, c.fraction);
    EXPECT_EQ(r.Normal, c.normal);
    EXPECT_TRUE(Near3(r.ContactPoint, ray.Start + ray.Delta * r.Fraction, 1e-6f));
    EXPECT_FALSE(r.StartInside);
  }
  // Starting on a face (within the box on the other axes): start inside, fraction unchanged.
  CastResult r;
  r.Fraction = 0.7f;
  EXPECT_TRUE(CollisionTests::Collide(LineSegmentClass({1, 0.5f, 0}, {5, 0.5f, 0}), box, r));
  EXPECT_TRUE(r.StartInside);
  EXPECT_EQ(r.Fraction, 0.7f);
  // A zero-length segment outside the box misses; inside it starts inside.
  CastResult z;
  EXPECT_FALSE(CollisionTests::Collide(LineSegmentClass({3, 3, 3}, {3, 3, 3}), box, z));
  EXPECT_TRUE(CollisionTests::Collide(LineSegmentClass({0, 0, 0}, {0, 0, 0}), box, z));
  EXPECT_TRUE(z.StartInside);
}

TEST(SegmentCasts, OrientedBoxMatchesTheRotatedAlignedCast) {
  // A box turned a quarter about Z, its x extent 2 now along world y.
  const OrientedBoxClass box({10, 0, 0}, {2, 1, 1}, Matrix3(Matrix3x4::Rot_Z_90));
  CastResult r;
  r.ComputeContactPoint = true;
  ASSERT_TRUE(CollisionTests::Collide(LineSegmentClass({10, -6, 0}, {10, 6, 0}), box, r));
  EXPECT_NEAR(r.Fraction, 4.0f / 12.0f, 1e-6f);
  EXPECT_TRUE(Near3(r.Normal, {0, -1, 0}, 1e-6f));  // the box's -x axis
  EXPECT_TRUE(Near3(r.ContactPoint, {10, -2, 0}, 1e-5f));
  r.Reset();
  ASSERT_TRUE(CollisionTests::Collide(LineSegmentClass({4, 0.5f, 0}, {16, 0.5f, 0}), box, r));
  EXPECT_NEAR(r.Fraction, 5.0f / 12.0f, 1e-6f);
  EXPECT_TRUE(Near3(r.Normal, {-1, 0, 0}, 1e-6f));  // the box's +y axis is world -x
  r.Reset();
  EXPECT_FALSE(CollisionTests::Collide(LineSegmentClass({4, 2.5f, 0}, {16, 2.5f, 0}), box, r));
  EXPECT_TRUE(CollisionTests::Collide(LineSegmentClass({10, 1.9f, 0}, {16, 0, 0}), box, r));
  EXPECT_TRUE(r.StartInside);
}

// ---- separating-axis tests ----

OrientedBoxClass Box(const Vector3& c, const Vector3& e, float yaw = 0.0f, float pitch = 0.0f) {
  Matrix3x4 m;
  m.Rotate_Z(yaw);
  m.Rotate_Y(pitch);
  return OrientedBoxClass(c, e, Matrix3(m));
}

TEST(SeparatingAxis, BoxesTouchingAndApart) {
  const Vector3 half(0.5f, 0.5f, 0.5f);
  EXPECT_TRUE(CollisionTests::Intersection_Test(Box({0, 0, 0}, half), Box({1, 0, 0}, half)));
  EXPECT_FALSE(CollisionTests::Intersection_Test(Box({0, 0, 0}, half), Box({1.001f, 0, 0}, half)));
  EXPECT_TRUE(CollisionTests::Intersection_Test(AlignedBoxClass({0, 0, 0}, half), Box({1, 0, 0}, half)));
  EXPECT_FALSE(CollisionTests::Intersection_Test(Box({0, 0, 0}, half), AlignedBoxClass({0, 1.2f, 0}, half)));
  // A diamond (45 degrees) reaches 0.7071 along x.
  EXPECT_TRUE(CollisionTests::Intersection_Test(Box({0, 0, 0}, half), Box({1.2f, 0, 0}, half, 0.7853982f)));
  EXPECT_FALSE(CollisionTests::Intersection_Test(Box({0, 0, 0}, half), Box({1.25f, 0, 0}, half, 0.7853982f)));
  // Two boxes turned about different axes, apart only along an edge-edge cross product.
  const OrientedBoxClass a = Box({0, 0, 0}, {1, 1, 1}, 0.7853982f);
  const OrientedBoxClass b = Box({2.0f, 0, 2.0f}, {1, 1, 1}, 0.0f, 0.7853982f);
  EXPECT_FALSE(CollisionTests::Intersection_Test(a, b));
  EXPECT_TRUE(CollisionTests::Intersection_Test(a, Box({1.6f, 0, 1.6f}, {1, 1, 1}, 0.0f, 0.7853982f)));
}

TEST(SeparatingAxis, FlatBoxesAreSeparatedThroughACrossProduct) {
  const OrientedBoxClass a = Box({0, 0, 0}, {1, 1, 0});
  const OrientedBoxClass b = Box({0.5f, 0.5f, 1.0f}, {1, 1, 0});
  EXPECT_FALSE(CollisionTests::Intersection_Test(a, b));
  EXPECT_TRUE(CollisionTests::Intersection_Test(a, Box({0.5f, 0.5f, 0.0f}, {1, 1, 0})));
}

TEST(SeparatingAxis, BoxAgainstTriangle) {
  const OrientedBoxClass box = Box({0, 0, 0}, {1, 1, 1});
  const Vector3 n(0, 0, 1);
  auto tri_at = [&](float z, Vector3 (&v)[3]) {
    v[0].Set(-3, -3, z);
    v[1].Set(3, -3, z);
    v[2].Set(0, 3, z);
    return TriangleClass(&n, &v[0], &v[1], &v[2]);
  };
  Vector3 v[3];
  EXPECT_FALSE(CollisionTests::Intersection_Test(box, tri_at(1.0f, v)));      // resting on the top face
  EXPECT_FALSE(CollisionTests::Intersection_Test(box, tri_at(0.9995f, v)));   // 0.0005 in: still not
  EXPECT_TRUE(CollisionTests::Intersection_Test(box, tri_at(0.998f, v)));     // 0.002 in: intersecting
  EXPECT_TRUE(CollisionTests::Intersection_Test(box, tri_at(0.0f, v)));
  EXPECT_FALSE(CollisionTests::Intersection_Test(box, tri_at(-1.5f, v)));
  // A small triangle beside the box's edge, apart only through a cross axis.
  Vector3 w[3] = {{1.5f, 0.0f, 1.5f}, {0.0f, 1.5f, 1.5f}, {0.0f, 0.0f, 3.0f}};
  const TriangleClass corner(&n, &w[0], &w[1], &w[2]);
  EXPECT_FALSE(CollisionTests::Intersection_Test(box, corner));
  // A degenerate triangle (a point) is decided by the box axes.
  Vector3 p_in[3] = {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}};
  Vector3 p_out[3] = {{0.5f, 2.5f, 0.5f}, {0.5f, 2.5f, 0.5f}, {0.5f, 2.5f, 0.5f}};
  EXPECT_TRUE(CollisionTests::Intersection_Test(box, TriangleClass(&n, &p_in[0], &p_in[1], &p_in[2])));
  EXPECT_FALSE(CollisionTests::Intersection_Test(box, TriangleClass(&n, &p_out[0], &p_out[1], &p_out[2])));
}

}  // namespace
