// Segmented lines: points, settings clamps, bounds, polygon counts and level of detail, ray casts,
// clones, and the hand-over to the line renderer.

#include "engine/core/segline.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "core_test_util.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/math/aabox.h"
#include "engine/math/castresult.h"
#include "engine/math/coltest.h"
#include "engine/math/sphere.h"

namespace {

// Drives a segmented line through its public calls and reads back what they leave behind. The
// tests after the first start from the L-shaped line built here, whose one reference passes to the
// caller and ends with Release_Ref. Width, noise and subdivision feed the bounds and polygon
// counts, while ray casts report through a CastResult. Rendering goes through the static
// Render_Line hook, which all lines share, so the last test swaps in a recorder and sets the hook
// back to null.
SegmentedLineClass* Three_Points() {
  auto* line = new SegmentedLineClass;
  const Vector3 p[3] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
  line->Set_Points(3, p);
  return line;
}

}  // namespace

TEST(SegmentedLine, PointsAndSettings) {
  coretest::Ensure_Math();
  SegmentedLineClass line;
  const Vector3 one(1, 2, 3);
  line.Set_Points(1, &one);
  EXPECT_EQ(line.Get_Num_Points(), 0);  // one point changes nothing
  line.Set_Points(5, nullptr);
  EXPECT_EQ(line.Get_Num_Points(), 0);
  for (int i = 0; i < 9; ++i) line.Add_Point(Vector3(float(i), 0, 0));
  EXPECT_EQ(line.Get_Num_Points(), 9);
  line.Delete_Point(0);
  // Index 99 is out of range and removes nothing, so just the first of the nine points is gone and
  // x = 1 leads.
  line.Delete_Point(99);
  EXPECT_FLOAT_EQ(line.Peek_Points()[0].x, 1.0f);
  for (int i = 0; i < 7; ++i) line.Delete_Point(0);
  EXPECT_EQ(line.Get_Num_Points(), 1);
  EXPECT_LE(line.Get_Point_Capacity(), 4u);  // shrunk once below a quarter
  line.Set_Point_Location(5, Vector3(0, 0, 0));  // outside: ignored

  line.Set_Subdivision_Levels(9);
  EXPECT_EQ(line.Get_Subdivision_Levels(), 7u);
  // Both ends clamp, 20 down to 16 and -3 up to 0; 2.5 lies in range and passes unchanged.
  const struct {
    float in, out;
  } tiles[] = {{20, 16}, {-3, 0}, {0, 0}, {2.5f, 2.5f}};
  for (const auto& t : tiles) {
    line.Set_Texture_Tile_Factor(t.in);
    EXPECT_FLOAT_EQ(line.Get_Texture_Tile_Factor(), t.out) << t.in;
  }
  line.Set_Width(-2);
  EXPECT_FLOAT_EQ(line.Get_Width(), 0.0f);
  // A negative amplitude keeps its magnitude, unlike the negative width above, which becomes 0.
  line.Set_Noise_Amplitude(-0.5f);
  EXPECT_FLOAT_EQ(line.Get_Noise_Amplitude(), 0.5f);
  // The stored rate is the given one divided by 1000 (2 becomes 0.002), and the getter converts
  // back.
  line.Set_UV_Offset_Rate(Vector2(2, -4));
  EXPECT_FLOAT_EQ(line.Peek_Settings().UVOffsetRate.x, 0.002f);
  EXPECT_FLOAT_EQ(line.Get_UV_Offset_Rate().y, -4.0f);
  line.Set_Texture_Mapping_Mode(3);
  line.Set_Merge_Intersections(true);
  line.Set_Freeze_Random(true);
  line.Set_Freeze_Random(false);
  // Comparing the whole word also catches a freeze bit left on or a neighbouring bit disturbed;
  // mapping mode 3 shows in the top byte.
  EXPECT_EQ(line.Peek_Settings().Bits, 0x03000001u);
}

TEST(SegmentedLine, BoundsPolygonsAndLevels) {
  coretest::Ensure_Math();
  SegmentedLineClass empty;
  AlignedBoxClass box;
  empty.Get_Local_Bounding_Box(box);
  EXPECT_FLOAT_EQ(box.Extent.x, 1.0f);
  EXPECT_FLOAT_EQ(box.Center.x, 0.0f);

  SegmentedLineClass* line = Three_Points();
  line->Set_Width(2);
  line->Get_Local_Bounding_Box(box);
  EXPECT_FLOAT_EQ(box.Center.x, 5.0f);
  EXPECT_FLOAT_EQ(box.Extent.x, 6.0f);  // 0..10 grown by half the width
  EXPECT_FLOAT_EQ(box.Extent.z, 1.0f);
  line->Set_Subdivision_Levels(2);
  line->Set_Noise_Amplitude(3);
  line->Get_Local_Bounding_Box(box);
  EXPECT_FLOAT_EQ(box.Extent.z, 7.0f);  // midpoints grown by 1 + 2 * 3
  SphereClass sphere;
  line->Get_Local_Bounding_Sphere(sphere);
  EXPECT_FLOAT_EQ(sphere.Radius, box.Extent.Length());

  // Two segments of two triangles give 4 at level 0. Each level doubles the pieces, so level 2
  // gives 4 * 4 = 16.
  EXPECT_EQ(line->Get_Num_Polys(), 4);
  EXPECT_EQ(line->Get_Value(), FLT_MAX);  // level 0: refined first
  line->Set_LOD_Level(2);
  EXPECT_EQ(line->Get_Num_Polys(), 16);
  // Level 2 is the finest here, since it equals the subdivision setting; -1 marks that no finer
  // level exists, and Increment_LOD stays put.
  EXPECT_EQ(line->Get_Value_If_Finer(), -1.0f);
  line->Increment_LOD();
  EXPECT_EQ(line->Get_LOD_Level(), 2);
  line->Set_LOD_Level(-4);
  EXPECT_EQ(line->Get_LOD_Level(), 0);
  line->Decrement_LOD();
  EXPECT_EQ(line->Get_LOD_Level(), 0);
  EXPECT_EQ(line->Get_LOD_Count(), 2);

  RenderObjClass* copy = line->Clone();
  auto* c = dynamic_cast<SegmentedLineClass*>(copy);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Get_Num_Points(), 3);
  EXPECT_EQ(c->Get_Subdivision_Levels(), 2u);
  EXPECT_FLOAT_EQ(c->Get_Width(), 2.0f);
  copy->Release_Ref();
  line->Release_Ref();
}

TEST(SegmentedLine, RayCasts) {
  coretest::Ensure_Math();
  SegmentedLineClass* line = Three_Points();
  line->Set_Width(1.0f);
  Matrix3x4 m;
  // The line lies at z = 5 after the move, halfway along rays running from z = 15 to -5, hence the
  // fraction 0.5 on a hit.
  m.Set_Translation(Vector3(0, 0, 5));
  line->Set_Transform(m);
  line->Set_Collision_Type(1);
  // With width 1, a ray 0.8 away hits and one 1.2 away misses, so the reach on either side exceeds
  // half the width. A miss leaves the fraction at 1.
  const struct {
    const char* what;
    Vector3 start, end;
    bool hit;
    float fraction;
  } cases[] = {
      {"0.8 widths from the first segment", {5, 0.8f, 15}, {5, 0.8f, -5}, true, 0.5f},
      {"1.2 widths away", {5, 1.2f, 15}, {5, 1.2f, -5}, false, 1.0f},
      {"past the line's end", {15, 0.5f, 15}, {15, 0.5f, -5}, false, 1.0f},
      {"the second segment", {10.5f, 5, 15}, {10.5f, 5, -5}, true, 0.5f},
  };
  for (const auto& c : cases) {
    CastResult result;
    RayCastTestClass test(LineSegmentClass(c.start, c.end), &result, 1);
    EXPECT_EQ(line->Cast_Ray(test), c.hit) << c.what;
    EXPECT_NEAR(result.Fraction, c.fraction, 1e-4f) << c.what;
    if (c.hit) {
      EXPECT_EQ(result.SurfaceType, 13u) << c.what;
      EXPECT_EQ(test.CollidedObject, line) << c.what;
    }
  }
  CastResult result;
  RayCastTestClass other(LineSegmentClass({5, 0, 15}, {5, 0, -5}), &result, 2);
  EXPECT_FALSE(line->Cast_Ray(other));  // no shared collision bit
  line->Release_Ref();
}

namespace {
int Drawn = 0;
unsigned DrawnPoints = 0;
// The signature has to match the Render_Line hook; the count is kept so the test can tell that the
// three points arrived.
void Record_Line(RenderContextClass&, const Matrix3x4&, unsigned count, const Vector3*, const SphereClass&,
                 SegLineRendererSettings&) {
  ++Drawn;
  DrawnPoints = count;
}
}  // namespace

TEST(SegmentedLine, RenderHandsTheLineToTheRenderer) {
  coretest::Ensure_Math();
  SegmentedLineClass::Render_Line = &Record_Line;
  Drawn = 0;
  CameraClass* camera = new CameraClass;
  RenderContextClass context(*camera);
  SegmentedLineClass* line = Three_Points();
  line->Render(context);
  EXPECT_EQ(Drawn, 1);
  EXPECT_EQ(DrawnPoints, 3u);
  line->Set_Hidden(true);
  line->Render(context);
  EXPECT_EQ(Drawn, 1);
  SegmentedLineClass empty;
  empty.Render(context);
  EXPECT_EQ(Drawn, 1);
  SegmentedLineClass::Render_Line = nullptr;
  line->Release_Ref();
  camera->Release_Ref();
}
