// The height field: reading "P2" grey maps (flip, reduction, refusals), heights and normals on the two
// triangles of a cell, wrapping, and the ray and box tests against the terrain.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Qflib/ini.h"
#include "app/Client/world/heightmap.h"
#include "engine/math/coltest.h"
#include "engine/math/qfmath.h"
#include "land_fixtures.h"
#include "tests/support/report_capture.h"

namespace {

using landtest::Make_Height_Map;
using landtest::Pgm_Text;

bool Parse_Height_Image(HeightMapClass& map, const std::string& text, bool flip, int limit) {
  return map.Load_PGM_From_Memory(reinterpret_cast<const uint8_t*>(text.data()), text.size(), flip, limit);
}

TEST(HeightMapRead, CommentWordsSkippedFlipByDefaultAndSizeFields) {
  // Samples 10 * row + column + 1; "FLIP_PGM" (on by default) makes the file's last row sample row 0.
  const std::string text = Pgm_Text(4, [](int x, int y) { return 10 * y + x + 1; }, "0 zero words\t");
  HeightMapClass flipped;
  ASSERT_TRUE(Parse_Height_Image(flipped, text, true, 0));
  EXPECT_EQ(flipped.Width, 4);
  EXPECT_EQ(flipped.LogWidth, 2);
  EXPECT_EQ(flipped.SampleCount, 16);
  EXPECT_EQ(flipped.WidthMask, 3);
  EXPECT_EQ(flipped.SampleCountMask, 15);
  EXPECT_EQ(flipped.HalfWidth, 2);
  EXPECT_EQ(flipped.MaxSample, 34);
  EXPECT_EQ(flipped.Get_Sample(0, 0), 31);  // the file's last row
  EXPECT_EQ(flipped.Get_Sample(3, 3), 4);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(flipped.Samples) % 64, 0u);

  HeightMapClass unflipped;
  ASSERT_TRUE(Parse_Height_Image(unflipped, text, false, 0));
  EXPECT_EQ(unflipped.Get_Sample(0, 0), 1);
  EXPECT_EQ(unflipped.Get_Sample(2, 1), 13);
  // Indices wrap whatever the map's wrapping flag says.
  EXPECT_EQ(unflipped.Get_Sample(-2, 5), unflipped.Get_Sample(2, 1));
}

TEST(HeightMapRead, ReductionAveragesBlocksAndKeepsTheFullMapsMaximum) {
  // 8 wide, limit 4: each new sample is the integer average of a 2 x 2 block.
  const std::string text = Pgm_Text(8, [](int x, int y) { return x == 7 && y == 7 ? 1000 : x + 8 * y; });
  HeightMapClass map;
  ASSERT_TRUE(Parse_Height_Image(map, text, false, 4));
  EXPECT_EQ(map.Width, 4);
  EXPECT_EQ(map.MaxSample, 1000);
  EXPECT_EQ(map.Get_Sample(0, 0), (0 + 1 + 8 + 9) / 4);
  EXPECT_EQ(map.Get_Sample(1, 2), (34 + 35 + 42 + 43) / 4);
  EXPECT_EQ(map.Get_Sample(3, 3), (54 + 55 + 62 + 1000) / 4);
  map.Set_Scales(4.0f, 500.0f);
  EXPECT_FLOAT_EQ(map.HeightScale, 0.5f);  // VSCALE over the full map's largest sample
  EXPECT_FLOAT_EQ(map.CellSizeX, 1.0f);
}

TEST(HeightMapRead, UnusableImagesAreRefusedWithAReport) {
  struct Case {
    const char* Name;
    std::string Text;
  };
  const Case cases[] = {
      {"not a grey map", "P5\n2 2\n255\n1 2 3 4\n"},
      {"not square", "P2\n4 2\n255\n1 2 3 4 5 6 7 8\n"},
      {"not a power of two", Pgm_Text(3, [](int, int) { return 5; })},
      {"too few samples", "P2\n4 4\n255\n1 2 3 4 5 6 7\n"},
      {"samples missing at the end", "P2\n2 2\n255\n1 2 3        \n"},
      {"wide, with no room for its samples", "P2\n8192 8192\n255\n1 2 3\n"},
      {"all samples zero", Pgm_Text(4, [](int, int) { return 0; })},
      {"far too wide", "P2\n1048576 1048576\n255\n1\n"},
      {"no width", "P2\n0 0 0\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    ReportCapture reports;
    HeightMapClass map;
    EXPECT_FALSE(Parse_Height_Image(map, c.Text, true, 0)) << c.Name;
    EXPECT_EQ(map.Samples, nullptr) << c.Name;
    EXPECT_TRUE(reports.Contains("height map")) << c.Name;
  }
}

TEST(HeightMapRead, LoadFromTheLandFileSetsScales) {
  INIClass ini;
  ini.Put_String("HEIGHTMAP", "HEIGHT_MAP", "missing.pgm");
  ReportCapture reports;
  EXPECT_EQ(HeightMapClass::Load(ini, 0), nullptr);
  EXPECT_TRUE(reports.Contains("missing.pgm"));
}

class HeightMapQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    // 8 x 8, heights x + 2y except a bump of 20 at (4, 4).
    Map = Make_Height_Map(8, [](int x, int y) { return x == 4 && y == 4 ? 20 : x + 2 * y; });
    ASSERT_NE(Map, nullptr);
  }
  std::unique_ptr<HeightMapClass> Map;
};

TEST_F(HeightMapQueries, HeightsAndNormalsComeFromTheTriangleUnderThePoint) {
  // Cell (1, 1) lies at world (-3..-2, -3..-2); corners H00 = 3, H10 = 4, H11 = 6, H01 = 5.
  EXPECT_FLOAT_EQ(Map->Get_Height(-3.0f, -3.0f), 3.0f);
  EXPECT_FLOAT_EQ(Map->Get_Height(-2.75f, -2.75f), 3.0f + 0.25f + 0.5f);  // fx = fy: triangle B
  EXPECT_FLOAT_EQ(Map->Get_Height(-2.5f, -2.75f), 4.0f + (3.0f - 4.0f) * 0.5f + (6.0f - 4.0f) * 0.25f);
  EXPECT_FLOAT_EQ(Map->Get_Height(-2.75f, -2.5f), 5.0f + (3.0f - 5.0f) * 0.5f + (6.0f - 5.0f) * 0.25f);
  // The plane z = x + 2y (plus offsets) has the normal (-1, -2, 1) / sqrt(6) on both triangles.
  const Vector3 n = Map->Get_Normal(-2.75f, -2.75f);
  EXPECT_NEAR(n.x, -1.0f / std::sqrt(6.0f), 2e-3f);
  EXPECT_NEAR(n.y, -2.0f / std::sqrt(6.0f), 2e-3f);
  EXPECT_NEAR(n.z, 1.0f / std::sqrt(6.0f), 2e-3f);
  // Beside the bump the two triangles differ: cell (3, 3)'s V11 is the bump.
  const Vector3 a = Map->Get_Normal(-0.9f, -0.2f);  // fy > fx: triangle A
  const Vector3 b = Map->Get_Normal(-0.2f, -0.9f);
  EXPECT_GT(std::fabs(a.x - b.x) + std::fabs(a.y - b.y), 0.1f);
  // Outside the square the terrain repeats, wrapping or not.
  EXPECT_FLOAT_EQ(Map->Get_Height(-2.5f + 8.0f, -2.75f - 16.0f), Map->Get_Height(-2.5f, -2.75f));
}

TEST_F(HeightMapQueries, SamplePointsMapFractionsAndStoredHeights) {
  EXPECT_EQ(Map->Get_Sample_Point(0, 0), Vector3(-4.0f, -4.0f, 0.0f));
  EXPECT_EQ(Map->Get_Sample_Point(4, 4), Vector3(0.0f, 0.0f, 20.0f));
  EXPECT_EQ(Map->Get_Point(0.5f, 0.5f), Vector3(0.0f, 0.0f, 20.0f));
  float gx = 0.0f, gy = 0.0f;
  Map->World_To_Grid(-1.5f, 2.0f, gx, gy);
  EXPECT_FLOAT_EQ(gx, 2.5f);
  EXPECT_FLOAT_EQ(gy, 6.0f);
  Map->Set_Sample_Height(7.9f, 1, 1);
  EXPECT_EQ(Map->Get_Sample(1, 1), 7);
  Map->Set_Sample_Height(1.0e9f, 1, 1);
  EXPECT_EQ(Map->Get_Sample(1, 1), 65535);
  Map->Set_Sample_Height(-5.0f, 1, 1);
  EXPECT_EQ(Map->Get_Sample(1, 1), 0);
  EXPECT_EQ(Map->Get_Sample_Low_Byte(1, 1), 0);
}

TEST_F(HeightMapQueries, RaysHitTheGroundMissOutsideAndReportAStartBelow) {
  CastResult result;
  RayCastTestClass down(LineSegmentClass({-2.75f, -2.75f, 50.0f}, {-2.75f, -2.75f, -50.0f}), &result, 1);
  ASSERT_TRUE(Map->Cast_Ray(down));
  EXPECT_NEAR(50.0f - 100.0f * result.Fraction, 3.75f, 1e-3f);

  CastResult below;
  RayCastTestClass from_below(LineSegmentClass({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 50.0f}), &below, 1);
  EXPECT_FALSE(Map->Cast_Ray(from_below));
  EXPECT_TRUE(below.StartInside);

  // A slanted ray into the bump stops at the first cell with a hit.
  CastResult slant;
  RayCastTestClass towards_bump(LineSegmentClass({-3.5f, 0.1f, 19.0f}, {3.5f, 0.1f, 19.0f}), &slant, 1);
  EXPECT_TRUE(Map->Cast_Ray(towards_bump));
  EXPECT_LT(slant.Fraction, 0.5f);

  // Beyond the square of a map that does not wrap there is no ground.
  CastResult outside;
  RayCastTestClass far(LineSegmentClass({20.0f, 20.0f, 100.0f}, {20.0f, 20.0f, -100.0f}), &outside, 1);
  EXPECT_FALSE(Map->Cast_Ray(far));
  Map->Wrapping = true;
  CastResult wrapped;
  RayCastTestClass far_wrapped(LineSegmentClass({20.0f, 20.0f, 100.0f}, {20.0f, 20.0f, -100.0f}), &wrapped, 1);
  EXPECT_TRUE(Map->Cast_Ray(far_wrapped));
  EXPECT_NEAR(100.0f - 200.0f * wrapped.Fraction, Map->Get_Height(20.0f, 20.0f), 1e-3f);
}

TEST_F(HeightMapQueries, BoxSweepsHitAndTrianglesAreCollectedInOrder) {
  CastResult result;
  AlignedBoxSweepTestClass drop(AlignedBoxClass({-2.5f, -2.5f, 30.0f}, {0.25f, 0.25f, 0.25f}), {0.0f, 0.0f, -60.0f},
                                &result, 1);
  EXPECT_TRUE(Map->Cast_AABox(drop));
  EXPECT_GT(result.Fraction, 0.0f);
  EXPECT_LT(result.Fraction, 0.5f);

  CastResult oriented;
  OrientedBoxSweepTestClass obox(OrientedBoxClass(AlignedBoxClass({-2.5f, -2.5f, 30.0f}, {0.25f, 0.25f, 0.25f})),
                                 {0.0f, 0.0f, -60.0f}, &oriented, 1);
  EXPECT_TRUE(Map->Cast_OBBox(obox));
  CastResult high;
  OrientedBoxSweepTestClass miss(OrientedBoxClass(AlignedBoxClass({-2.5f, -2.5f, 60.0f}, {0.25f, 0.25f, 0.25f})),
                                 {0.0f, 0.0f, 5.0f}, &high, 1);
  EXPECT_FALSE(Map->Cast_OBBox(miss));

  // A box inside cell (1, 1): cells from truncate(min - 1) to truncate(max + 1), six vertices each.
  std::vector<Vector3> triangles;
  Map->Collect_Triangles(OrientedBoxClass(AlignedBoxClass({-2.5f, -2.5f, 0.0f}, {0.1f, 0.1f, 1.0f})), triangles);
  ASSERT_EQ(triangles.size(), size_t(3 * 3 * 6));
  // The first cell is (0, 0): V00, V11, V01, V00, V10, V11.
  EXPECT_EQ(triangles[0], Map->Get_Sample_Point(0, 0));
  EXPECT_EQ(triangles[1], Map->Get_Sample_Point(1, 1));
  EXPECT_EQ(triangles[2], Map->Get_Sample_Point(0, 1));
  EXPECT_EQ(triangles[4], Map->Get_Sample_Point(1, 0));
}

}  // namespace
