// Point batches on the recording device: the shapes written for given positions, sizes,
// orientations, frames and colours; remaps and counts past the arrays; batching into 1200-vertex
// draws; the shader fields that Render sets; sorted and direct drawing.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/qf3d.h"
#include "engine/device/texture.h"
#include "engine/math/vector2.h"
#include "engine/mesh/draw_submit.h"
#include "engine/mesh/shader.h"
#include "engine/models/particles/point_batch.h"
#include "tests/engine/mesh/batch_fixture.h"
#include "tests/support/sorted_draw_capture.h"

namespace {

using batchtest::Shared;

// The recording device made with the vertex-material presets and the point tables.
class PointBatchTest : public batchtest::PresetDevice {
 protected:
  void Install_Hooks() override { PointBatchClass::Install_Hooks(); }
  void Remove_Hooks() override { PointBatchClass::Remove_Hooks(); }

  // Draws the group, catching its sorted batches.
  std::vector<sortcapture::Batch> Draw(PointBatchClass& group) {
    // The capture lives just for this call. The returned vector is built before the scope ends, so
    // callers can read the batches afterwards. A group drawn directly instead of sorted gives an
    // empty vector here.
    sortcapture::Scope capture(false);
    group.Render();
    return sortcapture::Batches();
  }

  // One point of one array element each.
  void One_Point(PointBatchClass& group, const Vector3& p) {
    // The array starts with the caller's reference and Set_Arrays takes one of its own, so
    // releasing it straight away leaves the group holding the points until it is destroyed or
    // given other arrays.
    SharedArrayClass<Vector3>* positions = Shared(std::vector<Vector3>{p});
    group.Set_Arrays(positions);
    positions->Release_Ref();
  }
};

// Compares the position alone; colours and texture coordinates are checked by the tests that need
// them. Callers pass a wider tolerance where the expected corners are rounded to three decimals.
void Expect_Vertex(const VertexFormatXYZNDUV2& v, const Vector3& p, const std::string& what, float tol = 1e-5f) {
  EXPECT_NEAR(v.x, p.x, tol) << what;
  EXPECT_NEAR(v.y, p.y, tol) << what;
  EXPECT_NEAR(v.z, p.z, tol) << what;
}

}  // namespace

// At size s a triangle has its corners at (0, -2s) and (+-1.732s, s), while a square reaches s / 2
// to each side, so size 2 gives 4, 3.464 and 2 for one and 1 for the other. Orientation counts 256
// steps to a full turn: 64 is a quarter and 128 a half. Corner order matters, since vertices are
// compared by index.
TEST_F(PointBatchTest, ShapesAreTableCornersScaledAroundEachPoint) {
  const Vector3 p(1, 2, -10);
  struct Case {
    int mode;
    uint8_t orientation;
    std::vector<Vector3> corners;  // offsets for size 2
  } cases[] = {
      {PointBatchClass::TRIS, 0, {{0, -4, 0}, {-3.464f, 2, 0}, {3.464f, 2, 0}}},
      // a quarter turn: (x, y) becomes (-y, x)
      {PointBatchClass::TRIS, 64, {{4, 0, 0}, {-2, -3.464f, 0}, {-2, 3.464f, 0}}},
      {PointBatchClass::QUADS, 0, {{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}},
      {PointBatchClass::QUADS, 128, {{1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}}},
  };
  for (const Case& c : cases) {
    PointBatchClass group;
    One_Point(group, p);
    group.Set_Point_Mode(c.mode);
    group.Set_Point_Size(2.0f);
    group.Set_Point_Orientation(c.orientation);
    const auto batches = Draw(group);
    const std::string at = "mode " + std::to_string(c.mode) + " orientation " + std::to_string(c.orientation);
    ASSERT_EQ(batches.size(), 1u) << at;
    ASSERT_EQ(batches[0].Vertices.size(), c.corners.size()) << at;
    // Polygons are triangles, so one square counts as two, both in the batch and in
    // Get_Polygon_Count.
    EXPECT_EQ(batches[0].Polygons, c.mode == PointBatchClass::QUADS ? 2u : 1u) << at;
    for (size_t k = 0; k < c.corners.size(); ++k) {
      Expect_Vertex(batches[0].Vertices[k], p + c.corners[k], at + " corner " + std::to_string(k), 2e-3f);
      // No colour array is given, so the default colour applies: opaque white.
      EXPECT_EQ(batches[0].Vertices[k].diffuse, 0xFFFFFFFFu) << at;
    }
    EXPECT_EQ(group.Get_Polygon_Count(), c.mode == PointBatchClass::QUADS ? 2 : 1);
  }
}

// A grid of log2 n has 2^n rows and columns, and the frame number wraps at their product: 17 & 3 =
// 1 in a 2 x 2 grid, and any frame becomes 0 in a 1 x 1 grid, as the case with frame 3 shows. The
// low bits give the column and the bits above them the row. Frame 255 of 16 x 16 is row 15, column
// 15, starting at 15 / 16 = 0.9375.
TEST_F(PointBatchTest, FramesAreMaskedToTheGrid) {
  struct Case {
    int mode;
    unsigned log2_set, log2_kept;
    uint8_t frame;
    std::vector<Vector2> uv;
  } cases[] = {
      // frame 17 in a 2 x 2 grid is frame 1: row 0, column 1
      {PointBatchClass::QUADS, 1, 1, 17, {{0.5f, 0}, {0.5f, 0.5f}, {1, 0.5f}, {1, 0}}},
      // a grid log2 of 7 is kept as 4: 16 x 16 frames, frame 255 the last
      {PointBatchClass::QUADS, 7, 4, 255, {{0.9375f, 0.9375f}, {0.9375f, 1}, {1, 1}, {1, 0.9375f}}},
      {PointBatchClass::TRIS, 0, 0, 3, {{0.5f, 0}, {0, 0.866f}, {1, 0.866f}}},
      // frame 2 of a 2 x 2 grid: row 1, column 0
      {PointBatchClass::TRIS, 1, 1, 2, {{0.25f, 0.5f}, {0, 0.5f + 0.433f}, {0.5f, 0.5f + 0.433f}}},
  };
  for (const Case& c : cases) {
    PointBatchClass group;
    One_Point(group, Vector3(0, 0, -5));
    group.Set_Point_Mode(c.mode);
    group.Set_Frame_Row_Column_Count_Log2(c.log2_set);
    // The getter returns the limited value, not the one passed in, so 7 reads back as 4.
    EXPECT_EQ(group.Get_Frame_Row_Column_Count_Log2(), c.log2_kept);
    group.Set_Point_Frame(c.frame);
    const auto batches = Draw(group);
    ASSERT_EQ(batches.size(), 1u);
    for (size_t k = 0; k < c.uv.size(); ++k) {
      EXPECT_NEAR(batches[0].Vertices[k].u1, c.uv[k].x, 1e-6f) << c.frame << " corner " << k;
      EXPECT_NEAR(batches[0].Vertices[k].v1, c.uv[k].y, 1e-6f) << c.frame << " corner " << k;
    }
  }
}

// Follows which elements survive when the remap, the count and the array lengths disagree.
// Vertices come out in remap order, so element 2 is drawn before element 0.
TEST_F(PointBatchTest, PerPointArraysRemapAndCountsPastTheArrays) {
  PointBatchClass group;
  SharedArrayClass<Vector3>* positions = Shared(std::vector<Vector3>{{0, 0, -5}, {10, 0, -5}, {20, 0, -5}});
  SharedArrayClass<Vector4>* colors =
      Shared(std::vector<Vector4>{{1.5f, -0.2f, 0.5f, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 1}});
  SharedArrayClass<float>* sizes = Shared(std::vector<float>{1, 2, 3});
  SharedArrayClass<uint8_t>* orientations = Shared(std::vector<uint8_t>{0, 0, 128});
  // 7 lies past the arrays; the count asks for more entries than the remap holds.
  SharedArrayClass<uint32_t>* remap = Shared(std::vector<uint32_t>{2, 7, 0});
  // The count of 10 is cut to the three remap entries, and the entry 7 is skipped because there
  // are three elements. Two triangles remain, hence 6 vertices.
  group.Set_Arrays(positions, colors, remap, sizes, orientations, nullptr, 10);
  EXPECT_EQ(positions->Num_Refs(), 2);
  auto batches = Draw(group);
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].Vertices.size(), 6u);
  // Element 2: size 3, half a turn; element 0: size 1, clamped colour.
  Expect_Vertex(batches[0].Vertices[0], Vector3(20, 6, -5), "element 2", 2e-3f);
  // Colours are packed as alpha, red, green, blue from the top byte down. Element 0 has red 1.5
  // held to FF, green -0.2 held to 00, and blue 0.5 * 255 = 127.5 cut to 7F.
  EXPECT_EQ(batches[0].Vertices[0].diffuse, 0xFF0000FFu);
  Expect_Vertex(batches[0].Vertices[3], Vector3(0, -2, -5), "element 0", 2e-3f);
  EXPECT_EQ(batches[0].Vertices[3].diffuse, 0xFFFF007Fu);
  EXPECT_EQ(batches[0].Vertices[5].diffuse, 0xFFFF007Fu);

  // Without a remap a count past the arrays draws what they hold; a negative count all of them.
  group.Set_Arrays(positions, colors, nullptr, sizes, nullptr, nullptr, 50);
  batches = Draw(group);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].Vertices.size(), 9u);
  // One size fewer than there are positions: the shortest array limits what is drawn, so two
  // triangles appear. Get_Active_Count still reports 3, as a negative count takes the length of
  // the position array.
  SharedArrayClass<float>* short_sizes = Shared(std::vector<float>{1, 2});
  group.Set_Arrays(positions, nullptr, nullptr, short_sizes, nullptr, nullptr, -1);
  EXPECT_EQ(group.Get_Active_Count(), 3);
  batches = Draw(group);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0].Vertices.size(), 6u);

  // The group is still in scope with references of its own, so these calls give up just the ones
  // the test got from Shared.
  for (auto* a : {positions}) a->Release_Ref();
  colors->Release_Ref();
  sizes->Release_Ref();
  short_sizes->Release_Ref();
  orientations->Release_Ref();
  remap->Release_Ref();
}

// A square takes 4 vertices, so a draw of 1200 holds 300 squares or 600 triangles. The other 200
// squares make 800 vertices and 400 triangles.
TEST_F(PointBatchTest, FiveHundredSquaresDrawInTwoBatches) {
  std::vector<Vector3> many;
  for (int i = 0; i < 500; ++i) many.push_back(Vector3(float(i), 0, -20));
  PointBatchClass group;
  SharedArrayClass<Vector3>* positions = Shared(many);
  group.Set_Arrays(positions);
  positions->Release_Ref();
  group.Set_Point_Mode(PointBatchClass::QUADS);
  group.Set_Point_Size(0.5f);
  EXPECT_EQ(group.Get_Polygon_Count(), 1000);
  const auto batches = Draw(group);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].Vertices.size(), 1200u);
  EXPECT_EQ(batches[0].Polygons, 600u);
  EXPECT_EQ(batches[1].Vertices.size(), 800u);
  EXPECT_EQ(batches[1].Polygons, 400u);
  // The second batch starts at square 300.
  Expect_Vertex(batches[1].Vertices[0], Vector3(300 - 0.25f, 0.25f, -20), "square 300");

  // Opaque, the same goes straight to the device: the square index buffer, 600 and 400 triangles.
  group.Set_Shader(ShaderClass::Preset_Opaque_Unlit.Get_Bits());
  // Emptying the log first keeps calls made during the sorted draw out of the count below.
  devtest::Log()->Clear();
  EXPECT_TRUE(Draw(group).empty());
  const auto draws = devtest::Calls("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  // The primitive count is the last argument of DrawIndexedPrimitive, so the match includes the
  // closing bracket.
  EXPECT_NE(draws[0].find(", 600)"), std::string::npos) << draws[0];
  EXPECT_NE(draws[1].find(", 400)"), std::string::npos) << draws[1];
}

// With a texture and the default colour opaque white, the gradient has nothing to add and is
// disabled. An alpha just below 1 brings modulation back, and without a texture the vertex colour
// is the only source, so it modulates too.
TEST_F(PointBatchTest, ShaderFieldsFollowTextureAndDefaultColour) {
  TextureClass* texture = new TextureClass(4, 4, TF_A8R8G8B8);
  struct Case {
    bool texture;
    float alpha;
    uint32_t gradient, texturing;
  } cases[] = {{true, 1.0f, ShaderClass::GRADIENT_DISABLE, 1},
               {true, 0.996f, ShaderClass::GRADIENT_MODULATE, 1},
               {false, 1.0f, ShaderClass::GRADIENT_MODULATE, 0}};
  for (const Case& c : cases) {
    PointBatchClass group;
    One_Point(group, Vector3(0, 0, -5));
    group.Set_Texture(c.texture ? texture : nullptr);
    group.Set_Point_Alpha(c.alpha);
    group.Set_Shader(ShaderClass::Preset_Additive_Unlit.Get_Bits() | (1u << 19));  // culling on
    const auto batches = Draw(group);
    ASSERT_EQ(batches.size(), 1u);
    // Read after drawing, because Render writes the adjusted bits back into the group. Culling was
    // switched on above so that the zero expected here shows it being cleared.
    const ShaderClass stored(group.Get_Shader());
    EXPECT_EQ(stored.Get_Bits(), batches[0].Shader);
    EXPECT_EQ(stored.Get_Primary_Gradient(), c.gradient) << c.alpha;
    EXPECT_EQ(stored.Get_Texturing(), c.texturing);
    EXPECT_EQ(stored.Get_Cull_Back_Faces(), 0u);
  }
  texture->Release_Ref();
}

// Points flagged as world positions are moved by the view on the CPU: z = -5 becomes -10.
// Unflagged ones are taken as camera space already. Both are drawn under an identity view, and the
// caller's view must be in place again afterwards.
TEST_F(PointBatchTest, WorldPositionsGoThroughTheViewAndTheViewComesBack) {
  Matrix4 view;
  view[2].w = -5.0f;  // the camera 5 back along z
  DX8Wrapper::Set_Transform(D3DTS_VIEW, view);
  for (bool world : {true, false}) {
    PointBatchClass group;
    One_Point(group, Vector3(1, 1, -5));
    group.Set_Flag(PointBatchClass::TRANSFORM + 32, world);  // bit index taken mod 32
    // At size 0 the corners all fall on the point itself, so vertex 0 shows the transformed
    // position directly.
    group.Set_Point_Size(0.0f);  // degenerate shapes are still drawn
    const auto batches = Draw(group);
    ASSERT_EQ(batches.size(), 1u);
    Expect_Vertex(batches[0].Vertices[0], Vector3(1, 1, world ? -10.0f : -5.0f), world ? "world" : "camera");
    EXPECT_EQ(batches[0].View, Matrix4());
    Matrix4 after;
    DX8Wrapper::Get_Transform(D3DTS_VIEW, after);
    EXPECT_EQ(after, view);
  }
}

// The last four arguments of Set_Arrays bound the view plane, here 2 by 1.5 units over 800 by 600
// pixels, so one pixel is 0.0025 units either way. Positions are plane coordinates and the
// vertices are put at z = -1 whatever z came in.
TEST_F(PointBatchTest, ScreenPixelTrianglesScaleToTheViewPlane) {
  SharedArrayClass<Vector3>* positions = Shared(std::vector<Vector3>{{0, 0, 0}, {1, 1, 0}});
  SharedArrayClass<float>* sizes = Shared(std::vector<float>{0.5f, 1.5f});
  PointBatchClass group;
  group.Set_Arrays(positions, nullptr, nullptr, sizes, nullptr, nullptr, -1, -1.0f, -0.75f, 1.0f, 0.75f);
  group.Set_Point_Mode(PointBatchClass::SCREENSPACE);
  const auto batches = Draw(group);
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].Vertices.size(), 6u);
  const float s = 2.0f / 800.0f;  // = 1.5 / 600
  Expect_Vertex(batches[0].Vertices[0], Vector3(0.5f * s, 0, -1), "small");
  // Vertex 4 is the second corner of the second triangle: 2.7 pixels right and 2 up, or (1.00675,
  // 1.005).
  Expect_Vertex(batches[0].Vertices[4], Vector3(1 + 2.7f * s, 1 + 2 * s, -1), "large");
  EXPECT_EQ(group.Get_Polygon_Count(), 2);
  positions->Release_Ref();
  sizes->Release_Ref();
}

TEST_F(PointBatchTest, NothingActiveTouchesNothing) {
  PointBatchClass group;
  SharedArrayClass<Vector3>* positions = Shared(std::vector<Vector3>{{0, 0, -5}});
  // A count of 0 means no points, unlike a negative one, which means the whole array.
  group.Set_Arrays(positions, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  positions->Release_Ref();
  // Render must return before it sets any state, so the mask of pending changes is compared as
  // well as the device log.
  const uint32_t mask = DX8Wrapper::Get_Changed_Mask();
  EXPECT_TRUE(Draw(group).empty());
  EXPECT_EQ(DX8Wrapper::Get_Changed_Mask(), mask);
  EXPECT_TRUE(devtest::All_Calls().empty());
  group.Set_Point_Mode(7);
  EXPECT_EQ(group.Get_Polygon_Count(), 0);
}

// NaN has to come out as 0, which depends on how the comparisons are written, since every ordered
// comparison with NaN is false. The sign of a zero is not checked, because -0.0 equals 0.
TEST(ClampColor, ClampsEachComponent) {
  struct Case {
    Vector4 in, out;
  } cases[] = {{{1.5f, -0.2f, 0.5f, 1.0f}, {1, 0, 0.5f, 1}},
               {{0, 1, -0.0f, 2}, {0, 1, 0, 1}},
               {{NAN, INFINITY, -INFINITY, 0.25f}, {0, 1, 0, 0.25f}}};
  for (const Case& c : cases) {
    Vector4 v = c.in;
    Clamp_Color(v);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.out[i]) << i;
  }
  // Packing clamps for itself: the unclamped input gives the same bytes as a clamped one.
  EXPECT_EQ(Pack_Vertex_Color(Vector4(1.5f, -0.2f, 0.5f, 1.0f)), 0xFFFF007Fu);
}
