// Ribbon corners along a polyline in camera space: straight runs, a mitred right angle, lines that
// fold back in the view, and the merging of corners at a narrow bend. Expected rays come from the
// plain geometry of each case (the edge lines of a run at one depth, their crossings), in doubles.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/models/particles/segline_joints.h"

using SegLineJoints::BOTTOM;
using SegLineJoints::JointInput;
using SegLineJoints::JointsClass;
using SegLineJoints::TOP;

namespace {

struct D3 {
  double x, y, z;
};

D3 Unit(D3 v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

// A run along x at depth 10 has its edges on the lines y = +-h of that depth; the corner ray of a
// point x is its projection onto the plane through the camera and such a line:
// normalise(x (1 + h^2 / 100), +-h, -10).
D3 Run_Corner(double x, double h, double side) { return Unit({x * (1.0 + h * h / 100.0), side * h, -10.0}); }

void Expect_Ray(const Vector3& got, D3 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 2e-5) << what;
  EXPECT_NEAR(got.y, want.y, 2e-5) << what;
  EXPECT_NEAR(got.z, want.z, 2e-5) << what;
}

struct Line {
  std::vector<Vector3> Points;
  std::vector<float> V;
  std::vector<Vector4> Colors;
};

Line Make_Line(std::vector<Vector3> points) {
  Line l;
  l.Points = std::move(points);
  for (size_t i = 0; i < l.Points.size(); ++i) {
    l.V.push_back(float(i));
    l.Colors.push_back(Vector4(0.1f * float(i), 1.0f - 0.1f * float(i), 0.5f, 1.0f));
  }
  return l;
}

JointInput Input(const Line& l, float h, bool merge, float abort_factor) {
  JointInput in;
  in.Points = l.Points.data();
  in.V = l.V.data();
  in.Colors = l.Colors.data();
  in.Count = unsigned(l.Points.size());
  in.HalfWidth = h;
  in.Merge = merge;
  in.MergeAbortFactor = abort_factor;
  return in;
}

}  // namespace

TEST(SegLineJoints, StraightRunsKeepOneCornerPerPointOnTheEdgeLines) {
  struct Case {
    std::vector<float> xs;
    float h;
  } cases[] = {{{-4, -1, 2, 5}, 0.5f}, {{0, 3}, 1.0f}, {{-6, -5, -4, -3, -2, -1, 0, 1}, 0.25f}};
  for (const Case& c : cases) {
    std::vector<Vector3> pts;
    for (float x : c.xs) pts.push_back(Vector3(x, 0, -10));
    const Line line = Make_Line(pts);
    auto joints = std::make_unique<JointsClass>();
    SegLineJoints::Build(Input(line, c.h, true, 1.5f), *joints);
    const unsigned m = unsigned(pts.size());
    ASSERT_EQ(joints->ListLength[TOP], m);
    ASSERT_EQ(joints->ListLength[BOTTOM], m);
    for (unsigned k = 1; k <= m; ++k) {
      const std::string at = "h " + std::to_string(c.h) + " corner " + std::to_string(k);
      for (unsigned e : {TOP, BOTTOM}) {
        const auto& corner = joints->Corners[e][k];
        Expect_Ray(corner.Direction, Run_Corner(c.xs[k - 1], c.h, e == TOP ? 1.0 : -1.0), at);
        EXPECT_EQ(corner.PointCount, 1u) << at;
        EXPECT_EQ(corner.NextSegment, k) << at;
        EXPECT_EQ(corner.V, float(k - 1)) << at;
        EXPECT_EQ(corner.Fold, k == 1 || k == m) << at;
        if (k > 1 && k < m) {
          EXPECT_TRUE(corner.Parallel) << at;
        }
      }
    }
    // Caps: each cap plane holds both corner rays of its end and faces along the line.
    for (unsigned cap : {0u, m}) {
      const Vector3 s = joints->Segments[cap].StartPlane;
      const unsigned k = cap == 0 ? 1 : m;
      EXPECT_NEAR(Vector3::Dot_Product(s, joints->Corners[TOP][k].Direction), 0.0f, 1e-5f);
      EXPECT_NEAR(Vector3::Dot_Product(s, joints->Corners[BOTTOM][k].Direction), 0.0f, 1e-5f);
      EXPECT_GT(s.x, 0.0f);
      EXPECT_EQ(joints->Segments[cap].EdgePlane[TOP], s);
    }
  }
}

TEST(SegLineJoints, RightAngleThroughTheViewAxisIsMitred) {
  // A run along +x then +y through the point straight ahead: the top edges y = h and x = -h cross
  // at (-h, h), the bottom ones at (h, -h).
  for (float h : {0.5f, 0.1f, 2.0f}) {
    const Line line = Make_Line({Vector3(-5, 0, -10), Vector3(0, 0, -10), Vector3(0, 5, -10)});
    auto joints = std::make_unique<JointsClass>();
    SegLineJoints::Build(Input(line, h, false, 1.5f), *joints);
    ASSERT_EQ(joints->ListLength[TOP], 3u);
    const std::string at = "h " + std::to_string(h);
    Expect_Ray(joints->Corners[TOP][2].Direction, Unit({-h, h, -10}), at);
    Expect_Ray(joints->Corners[BOTTOM][2].Direction, Unit({h, -h, -10}), at);
    EXPECT_FALSE(joints->Corners[TOP][2].Parallel);
    // The end corner on the second run's edges x = -h and x = h: the projection of (0, 5, -10)
    // onto the plane through the camera and the line x = -h at depth 10.
    const double l2 = 100.0 + double(h) * h;
    Expect_Ray(joints->Corners[TOP][3].Direction, Unit({-100.0 * h / l2, 5, -1000.0 / l2}), at + " end");
    // The joint plane at the bend holds both corner rays and faces along the second run.
    const Vector3 j = joints->Segments[2].StartPlane;
    EXPECT_NEAR(Vector3::Dot_Product(j, joints->Corners[TOP][2].Direction), 0.0f, 1e-5f) << at;
    EXPECT_NEAR(Vector3::Dot_Product(j, joints->Corners[BOTTOM][2].Direction), 0.0f, 1e-5f) << at;
    EXPECT_GT(j.y, 0.0f) << at;
  }
}

TEST(SegLineJoints, FoldsKeepTheTopEdgeOnOneSideOfTheScreen) {
  // Back and forth along x at depth 10: folds at points 1 and 2. The top edge stays on the plane
  // through y = +h throughout, its normal turned over on the middle (folded) run.
  const float h = 0.5f;
  const double l = std::sqrt(100.0 + h * h);
  const Line line = Make_Line({Vector3(0, 0, -10), Vector3(5, 0, -10), Vector3(1, 0, -10), Vector3(4, 0, -10)});
  auto joints = std::make_unique<JointsClass>();
  SegLineJoints::Build(Input(line, h, false, 1.5f), *joints);
  const D3 top_normal[] = {{0, -10 / l, -h / l}, {0, 10 / l, h / l}, {0, -10 / l, -h / l}};
  const D3 bottom_normal[] = {{0, 10 / l, -h / l}, {0, -10 / l, h / l}, {0, 10 / l, -h / l}};
  for (int s = 1; s <= 3; ++s) {
    Expect_Ray(joints->Segments[s].EdgePlane[TOP], top_normal[s - 1], "top of segment " + std::to_string(s));
    Expect_Ray(joints->Segments[s].EdgePlane[BOTTOM], bottom_normal[s - 1], "bottom of segment " + std::to_string(s));
  }
  for (unsigned e : {TOP, BOTTOM}) {
    EXPECT_TRUE(joints->Corners[e][2].Fold);
    EXPECT_TRUE(joints->Corners[e][3].Fold);
  }
  const float xs[] = {0, 5, 1, 4};
  for (unsigned k = 1; k <= 4; ++k) {
    Expect_Ray(joints->Corners[TOP][k].Direction, Run_Corner(xs[k - 1], h, 1.0), "top corner " + std::to_string(k));
    Expect_Ray(joints->Corners[BOTTOM][k].Direction, Run_Corner(xs[k - 1], h, -1.0),
               "bottom corner " + std::to_string(k));
  }
}

TEST(SegLineJoints, NarrowUTurnMergesItsInnerCornersWithinTheAbortLimit) {
  // Two legs 0.3 apart at depth 10, half-width 0.5: the inner (top) corners at the turn would
  // cross. Merged they become one corner in the middle of the two.
  const Line line = Make_Line({Vector3(0, 0, -10), Vector3(5, 0, -10), Vector3(5, 0.3f, -10), Vector3(0, 0.3f, -10)});
  struct Case {
    bool merge;
    float abort_factor;
    unsigned top, bottom;
  } cases[] = {// within 1.5 half-widths: the two turn corners merge; without a limit the end corner,
               // whose edge also lies past the bend, joins them; a tight limit merges nothing
               {true, 1.5f, 3, 4}, {true, 0.0f, 2, 4}, {true, 0.1f, 4, 4}, {false, 1.5f, 4, 4}};
  for (const Case& c : cases) {
    auto joints = std::make_unique<JointsClass>();
    SegLineJoints::Build(Input(line, 0.5f, c.merge, c.abort_factor), *joints);
    const std::string at = "merge " + std::to_string(c.merge) + " abort " + std::to_string(c.abort_factor);
    EXPECT_EQ(joints->ListLength[TOP], c.top) << at;
    EXPECT_EQ(joints->ListLength[BOTTOM], c.bottom) << at;
    unsigned covered = 0;
    for (unsigned k = 1; k <= joints->ListLength[TOP]; ++k) covered += joints->Corners[TOP][k].PointCount;
    EXPECT_EQ(covered, 4u) << at;
    if (c.top == 3) {
      const auto& merged = joints->Corners[TOP][2];
      EXPECT_EQ(merged.PointCount, 2u) << at;
      EXPECT_NEAR(merged.Centre.x, 5.0f, 1e-6f) << at;
      EXPECT_NEAR(merged.Centre.y, 0.15f, 1e-6f) << at;
      EXPECT_NEAR(merged.Centre.z, -10.0f, 1e-6f) << at;
      EXPECT_FLOAT_EQ(merged.V, 1.5f) << at;
      EXPECT_EQ(merged.NextSegment, 3u) << at;
      EXPECT_EQ(joints->Corners[TOP][3].NextSegment, 4u) << at;
    }
  }
}

TEST(SegLineJoints, ThreeMergedCornersTakeThePlainAverage) {
  // A U-turn whose short end has a point in its middle: the three inner corners of the end merge.
  const Line line = Make_Line(
      {Vector3(0, 0, -10), Vector3(5, 0, -10), Vector3(5, 0.15f, -10), Vector3(5, 0.3f, -10), Vector3(0, 0.3f, -10)});
  auto joints = std::make_unique<JointsClass>();
  SegLineJoints::Build(Input(line, 0.5f, true, 1.5f), *joints);
  ASSERT_EQ(joints->ListLength[TOP], 3u);
  const auto& merged = joints->Corners[TOP][2];
  EXPECT_EQ(merged.PointCount, 3u);
  EXPECT_NEAR(merged.Centre.y, (0.0f + 0.15f + 0.3f) / 3.0f, 1e-6f);
  EXPECT_NEAR(merged.V, 2.0f, 1e-6f);
  for (int i = 0; i < 4; ++i) {
    const float want = (line.Colors[1][i] + line.Colors[2][i] + line.Colors[3][i]) / 3.0f;
    EXPECT_NEAR(merged.Color[i], want, 1e-6f) << i;
  }
  EXPECT_EQ(joints->ListLength[BOTTOM], 5u);
}

TEST(SegLineJoints, DegenerateInputBuildsWithoutFailing) {
  // Coincident points and a point at the camera give zero vectors; counts outside 2..129 build
  // nothing.
  auto joints = std::make_unique<JointsClass>();
  const Line same = Make_Line({Vector3(1, 1, -5), Vector3(1, 1, -5), Vector3(0, 0, 0), Vector3(2, 0, -5)});
  SegLineJoints::Build(Input(same, 0.5f, true, 1.5f), *joints);
  EXPECT_GE(joints->ListLength[TOP], 1u);
  EXPECT_LE(joints->ListLength[TOP], 4u);
  const Line one = Make_Line({Vector3(0, 0, -5)});
  SegLineJoints::Build(Input(one, 0.5f, true, 1.5f), *joints);
  EXPECT_EQ(joints->ListLength[TOP], 0u);
  std::vector<Vector3> many(200, Vector3(0, 0, -5));
  const Line big = Make_Line(many);
  SegLineJoints::Build(Input(big, 0.5f, true, 1.5f), *joints);
  EXPECT_EQ(joints->ListLength[TOP], 0u);
}
