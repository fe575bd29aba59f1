// The visibility pass's software rasterizer: small triangles on an 8 x 8 buffer seen by a camera at
// the origin looking down -Z with a 90-degree view (view plane -1..1 at distance 1), so that a
// point (X, Y, Z) lands at column 4 (X / -Z + 1) and row 4 (1 - Y / -Z).

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "engine/core/boxobj.h"
#include "engine/core/camera.h"
#include "engine/core/dazzle.h"
#include "engine/core/rinfo.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/visrasterizer.h"
#include "mesh_render_util.h"

namespace {

constexpr int N = 8;
constexpr uint32_t EMPTY = 0xEEEEEEEE, FRONT = 0xF0, BACK = 0xB0;

// The object-space point (camera at the origin, identity transform) that lands on screen column
// sx, row sy at depth z (negative).
Vector3 At(float sx, float sy, float z) {
  return Vector3((2.0f * sx / N - 1.0f) * -z, (1.0f - 2.0f * sy / N) * -z, z);
}

struct RasterFixture : ::testing::Test {
  RasterFixture() {
    camera.Set_View_Plane(Vector2(-1, -1), Vector2(1, 1));
    camera.Set_Clip_Planes(1.0f, 100.0f);
    values.fill(EMPTY);
    depths.fill(0.0f);
    r.Set_Camera(&camera);
    r.Set_Buffers(values.data(), depths.data(), N, N);
    r.Set_Values(FRONT, BACK);
    r.Set_Transform(Matrix3x4());
  }
  ~RasterFixture() override { camera.Release_Ref(); }

  // Draws the triangles with bounds that lie inside the view (the unclipped path) unless given.
  bool Draw(const std::vector<Vector3>& v, const std::vector<uint16_t>& idx,
            const AlignedBoxClass& bounds = AlignedBoxClass({0, 0, -4}, {0.1f, 0.1f, 0.1f})) {
    return r.Render_Triangles(v.data(), int(v.size()), idx.data(), int(idx.size() / 3), bounds);
  }
  uint32_t Value(int col, int row) const { return values[size_t(row * N + col)]; }

  CameraClass& camera = *new CameraClass;
  std::array<uint32_t, N * N> values{};
  std::array<float, N * N> depths{};
  SoftwareRasterizerClass r;
};

// A right triangle with its corner near the top left: (0.5, 0.5), (0.5, 7.3), (7.3, 0.5) on screen,
// front-facing in this order (counter-clockwise with y up). A pixel (c, r) is covered when
// 0.5 <= r < 7.3 and 0.5 <= c < 7.8 - r (edges half-open on their far side).
const std::vector<Vector3> Corner = {At(0.5f, 0.5f, -2), At(0.5f, 7.3f, -2), At(7.3f, 0.5f, -2)};
bool Corner_Covers(int c, int r) { return r >= 1 && c >= 1 && float(r) < 7.3f && float(c) < 7.8f - float(r); }

}  // namespace

TEST_F(RasterFixture, FrontTriangleWritesItsValueIntoEveryCoveredPixel) {
  EXPECT_TRUE(Draw(Corner, {0, 1, 2}));
  int covered = 0;
  for (int row = 0; row < N; ++row)
    for (int col = 0; col < N; ++col) {
      SCOPED_TRACE(testing::Message() << "pixel " << col << "," << row);
      if (Corner_Covers(col, row)) {
        ++covered;
        EXPECT_EQ(Value(col, row), FRONT);
        // Every corner lies at the same depth: the stored reciprocal depth is that of z = -2.
        Vector3 projected;
        camera.Project_Camera_Space_Point(projected, Vector3(0, 0, -2));
        EXPECT_FLOAT_EQ(depths[size_t(row * N + col)], 1.0f / ((projected.z + 1.001f) * 500.0f));
      } else {
        EXPECT_EQ(Value(col, row), EMPTY);
        EXPECT_EQ(depths[size_t(row * N + col)], 0.0f);
      }
    }
  EXPECT_EQ(covered, 21);
  EXPECT_EQ(r.Get_Pixel_Count(), covered);
}

TEST_F(RasterFixture, DepthDecidesBetweenOverlappingTrianglesEitherOrder) {
  // The nearer triangle wins whichever is drawn first.
  std::vector<Vector3> far = Corner, near = Corner;
  for (Vector3& v : far) v = v * 2.0f;  // same screen position at z = -4
  for (int order = 0; order < 2; ++order) {
    SCOPED_TRACE(order);
    values.fill(EMPTY);
    depths.fill(0.0f);
    r.Set_Values(order == 0 ? 1 : 2, BACK);
    Draw(order == 0 ? near : far, {0, 1, 2});
    r.Set_Values(order == 0 ? 2 : 1, BACK);
    Draw(order == 0 ? far : near, {0, 1, 2});
    EXPECT_EQ(Value(2, 2), 1u) << "the near triangle's value";
  }
}

TEST_F(RasterFixture, RedrawingWritesFrontFacesAgainButOneSidedBackFacesOnce) {
  struct Case {
    const char* name;
    std::vector<uint16_t> order;
    bool two_sided;
    uint32_t value;
    int first, second;  // pixels counted after the first and the second draw
  };
  const std::vector<Case> cases = {
      {"front", {0, 1, 2}, false, FRONT, 21, 42},
      {"back, one-sided", {0, 2, 1}, false, BACK, 21, 21},
      {"back, two-sided", {0, 2, 1}, true, FRONT, 21, 42},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    values.fill(EMPTY);
    depths.fill(0.0f);
    r.Reset_Pixel_Count();
    r.Set_Two_Sided(tc.two_sided);
    EXPECT_TRUE(Draw(Corner, tc.order));
    EXPECT_EQ(r.Get_Pixel_Count(), tc.first);
    EXPECT_EQ(Value(1, 1), tc.value);
    EXPECT_EQ(Draw(Corner, tc.order), tc.second > tc.first);
    EXPECT_EQ(r.Get_Pixel_Count(), tc.second);
  }
}

TEST_F(RasterFixture, TestModeFindsTheFirstVisiblePixelAndChangesNothing) {
  r.Set_Mode(SoftwareRasterizerClass::MODE_TEST);
  // A one-sided back face is never tested, even over an empty depth buffer.
  EXPECT_FALSE(Draw(Corner, {0, 2, 1}));
  EXPECT_EQ(r.Get_Pixel_Count(), 0);
  // A front face over the empty buffer is visible: one count, the buffers untouched.
  EXPECT_TRUE(Draw(Corner, {0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(r.Get_Pixel_Count(), 1);
  for (uint32_t v : values) EXPECT_EQ(v, EMPTY);
  for (float d : depths) EXPECT_EQ(d, 0.0f);
  // Behind a nearer written depth everywhere it is hidden; at the same depth it passes (>=).
  Vector3 projected;
  camera.Project_Camera_Space_Point(projected, Vector3(0, 0, -1.5f));
  depths.fill(1.0f / ((projected.z + 1.001f) * 500.0f));
  EXPECT_FALSE(Draw(Corner, {0, 1, 2}));
  std::vector<Vector3> same = Corner;
  for (Vector3& v : same) v = v * 0.75f;
  EXPECT_TRUE(Draw(same, {0, 1, 2}));
  EXPECT_EQ(r.Get_Pixel_Count(), 2);
}

TEST_F(RasterFixture, RowZeroAndColumnZeroAreNeverTouched) {
  // A quad larger than the view, drawn through the clipping path.
  const std::vector<Vector3> quad = {At(-4, -4, -2), At(-4, 12, -2), At(12, 12, -2), At(12, -4, -2)};
  EXPECT_TRUE(Draw(quad, {0, 1, 2, 0, 2, 3}, AlignedBoxClass({0, 0, -2}, {10, 10, 0.1f})));
  for (int row = 0; row < N; ++row)
    for (int col = 0; col < N; ++col)
      EXPECT_EQ(Value(col, row), row == 0 || col == 0 ? EMPTY : FRONT) << col << "," << row;
  // Test mode does not look there either: a triangle covering only row 0 and column 0 is not found.
  r.Set_Mode(SoftwareRasterizerClass::MODE_TEST);
  depths.fill(0.0f);
  EXPECT_FALSE(Draw({At(-0.6f, -0.6f, -2), At(-0.6f, 0.9f, -2), At(0.9f, -0.6f, -2)}, {0, 1, 2}));
}

TEST_F(RasterFixture, ClippingPathMatchesTheUnclippedOne) {
  // The same triangle inside the view, once through each path.
  ASSERT_TRUE(Draw(Corner, {0, 1, 2}));
  const auto unclipped_values = values;
  const auto unclipped_depths = depths;
  values.fill(EMPTY);
  depths.fill(0.0f);
  ASSERT_TRUE(Draw(Corner, {0, 1, 2}, AlignedBoxClass({0, 0, 0}, {50, 50, 50})));
  EXPECT_EQ(values, unclipped_values);
  for (size_t i = 0; i < depths.size(); ++i) EXPECT_NEAR(depths[i], unclipped_depths[i], 1e-7f) << i;
}

TEST_F(RasterFixture, TriangleCrossingTheNearPlaneIsCutAndItsVisiblePartDrawn) {
  // A triangle below the camera whose far edge lies on screen row 6.5 from column 1.5 to 6.5 and
  // whose third corner is behind the camera; in this order it faces away (one-sided: back value).
  // What remains in front of the near plane runs from the far edge down past the bottom of the
  // view, widening as it comes nearer: on this screen row 7, columns 2 to 6.
  const std::vector<Vector3> tri = {At(1.5f, 6.5f, -2), At(6.5f, 6.5f, -2), Vector3(0, -1, 3)};
  ASSERT_TRUE(Draw(tri, {0, 1, 2}, AlignedBoxClass({0, -1, 0}, {3, 0.5f, 3})));
  for (int row = 0; row < N; ++row)
    for (int col = 0; col < N; ++col)
      EXPECT_EQ(Value(col, row), row == 7 && col >= 2 && col <= 6 ? BACK : EMPTY) << col << "," << row;
}

TEST_F(RasterFixture, NothingIsDrawnWithoutBuffersCameraOrValidIndices) {
  r.Set_Buffers(nullptr, nullptr, N, N);
  EXPECT_FALSE(Draw(Corner, {0, 1, 2}));
  r.Set_Buffers(values.data(), depths.data(), N, N);
  r.Set_Camera(nullptr);
  EXPECT_FALSE(Draw(Corner, {0, 1, 2}));
  r.Set_Camera(&camera);
  // A triangle naming vertex 3 of three is left out; the good one after it is drawn.
  EXPECT_TRUE(Draw(Corner, {0, 1, 3, 0, 1, 2}));
  EXPECT_EQ(r.Get_Pixel_Count(), 21);
}

// ---- the special passes of objects reach the rasterizer through the installed entries ----

struct PassFixture : RasterFixture {
  PassFixture() {
    SoftwareRasterizerClass::Install_Hooks();
    context.Server = &r;
  }
  ~PassFixture() override { SoftwareRasterizerClass::Remove_Hooks(); }
  SpecialRenderContextClass context{camera, SpecialRenderContextClass::VIS_RENDER};
};

TEST_F(PassFixture, MeshAndBoxDrawThroughTheEntriesAndTheBoxHidesTheMesh) {
  // A small mesh triangle at z = -3 over screen columns and rows 2.5 .. 5.5.
  meshtest::MeshFile file;
  file.verts = {At(2.5f, 2.5f, -3), At(2.5f, 5.5f, -3), At(5.5f, 2.5f, -3)};
  file.tris = {{0, 1, 2}};
  file.box_min = Vector3(-1, -1, -3.1f), file.box_max = Vector3(1, 1, -2.9f);
  meshtest::MeshPtr mesh = meshtest::Load_Mesh(file);
  mesh->Render_Special_Pass(context);
  EXPECT_EQ(mesh->Get_Special_Pass_Result(), 1);
  EXPECT_EQ(Value(3, 3), FRONT);
  EXPECT_EQ(Value(1, 1), EMPTY);
  EXPECT_GT(r.Get_Pixel_Count(), 0);
  EXPECT_FALSE(r.Is_Two_Sided()) << "the mesh's flag lasts for its own pass";

  // A box from z -3.5 to -1.5 around it: its faces are drawn two-sided with the front value, and
  // in test mode the mesh behind its front face is hidden.
  BoxRenderObjClass::Init();
  AABoxRenderObjClass box;
  box.Set_Position(Vector3(0, 0, -2.5f));
  values.fill(EMPTY);
  box.Render_Special_Pass(context);
  EXPECT_EQ(Value(4, 4), FRONT);
  EXPECT_EQ(Value(1, 1), EMPTY);
  r.Set_Mode(SoftwareRasterizerClass::MODE_TEST);
  mesh->Render_Special_Pass(context);
  EXPECT_EQ(mesh->Get_Special_Pass_Result(), 0);
  // Moved in front of the box, it is found.
  mesh->Set_Position(Vector3(0, 0, 1.6f));
  mesh->Render_Special_Pass(context);
  EXPECT_EQ(mesh->Get_Special_Pass_Result(), 1);
  BoxRenderObjClass::Shutdown();
}

TEST_F(PassFixture, DazzleQuadIsDrawnTwoSidedWhereItsModelTransformPlacesIt) {
  // A quad of half-size 0.5 around the origin, turned away from the camera (clockwise as seen),
  // placed at z = -2 by the model transform: it covers screen columns and rows 3 .. 5.
  Matrix3x4 model;
  model.Set_Translation(Vector3(0, 0, -2));
  const Vector3 corners[4] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}};
  ASSERT_NE(DazzleRenderObjClass::Rasterize_Visibility_Quad, nullptr);
  DazzleRenderObjClass::Rasterize_Visibility_Quad(context, model, corners,
                                                  AlignedBoxClass({0, 0, -2}, {0.6f, 0.6f, 0.6f}));
  for (int row = 0; row < N; ++row)
    for (int col = 0; col < N; ++col)
      EXPECT_EQ(Value(col, row), col >= 3 && col < 5 && row >= 3 && row < 5 ? FRONT : EMPTY) << col << "," << row;
  EXPECT_FALSE(r.Is_Two_Sided()) << "the flag is back as it was";
}
