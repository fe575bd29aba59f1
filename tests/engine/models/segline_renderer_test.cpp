// The segmented line renderer on the recording device: the ribbon's vertices and triangles for
// given points and colours, chunking and subdivision, texture mapping and scrolling, the settings
// record, frozen noise, the choice between sorted and direct drawing, and the engine core's
// segmented-line object drawing through it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/core/segline.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/shader.h"
#include "engine/models/particles/segline_renderer.h"
#include "platform/kernel/byte_order.h"
#include "tests/engine/device/device_test_util.h"
#include "tests/support/sorted_draw_capture.h"

namespace {

using Geometry = SegmentedLineRendererClass::ChunkGeometry;

// A straight run along x at depth 10: the corner of point x on edge side +-1 lies on the ray
// normalise(x (1 + h^2/100), +-h, -10), at the depth where that ray meets the point's nearest
// approach: d (d . p).
Vector3 Run_Vertex(float x, float h, float side) {
  // With x 2, h 0.5 and side +1 the direction is (2.005, 0.5, -10) with length 10.211, and scaling
  // it by d . p, about 10.186, gives (2.0, 0.499, -9.975). The corner therefore lies slightly
  // nearer than the point's own depth of 10.
  const double dx = x * (1.0 + double(h) * h / 100.0), dy = side * h, dz = -10.0;
  const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double ux = dx / l, uy = dy / l, uz = dz / l;
  // The y term of the dot product is left out because each point of the run has y 0, so this holds
  // only for runs on the x axis.
  const double along = ux * x + uz * -10.0;
  return Vector3(float(ux * along), float(uy * along), float(uz * along));
}

// Each x is computed from the index, not by repeated adding, so rounding does not build up over
// long runs. A count of 0 gives an empty run.
std::vector<Vector3> Straight_Run(int count, float step, float x0) {
  std::vector<Vector3> p;
  for (int i = 0; i < count; ++i) p.push_back(Vector3(x0 + step * float(i), 0, -10));
  return p;
}

// Fixes the state that the tests count on: the engine clock stands at 1000 ms, which the scroll
// tests use as their starting time, and sorting is on, so that blended lines reach the sorted
// capture. Sorting is switched off again before the device goes down, because the setting outlives
// the test.
class SegLineRenderer : public devtest::RecordingDevice {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    devtest::RecordingDevice::SetUp();
    QF3D::Sync(1000);
    QF3D::Enable_Sorting(true);
  }
  void TearDown() override {
    QF3D::Enable_Sorting(false);
    devtest::RecordingDevice::TearDown();
  }
  // Draws through the public Render call with a fresh camera. The inner braces end the context
  // before the camera it was built from gives up its reference, and the camera is counted, so it
  // is released and not deleted.
  void Draw(SegmentedLineRendererClass& r, const std::vector<Vector3>& pts, const Vector4* colors = nullptr,
            const Matrix3x4& transform = Matrix3x4()) {
    CameraClass* camera = new CameraClass;
    {
      RenderContextClass context(*camera);
      r.Render(context, transform, unsigned(pts.size()), pts.data(), SphereClass(Vector3(0, 0, -10), 5), colors);
    }
    camera->Release_Ref();
  }
};

}  // namespace

TEST_F(SegLineRenderer, StraightRibbonVerticesTrianglesAndColours) {
  SegmentedLineRendererClass r;
  r.Width = 1.0f;
  r.Color = Vector3(1.0f, 0.5f, 0.25f);
  r.Opacity = 0.75f;
  const std::vector<Vector3> pts = Straight_Run(3, 2.0f, -2.0f);
  sortcapture::Scope capture;
  Draw(r, pts);
  ASSERT_EQ(sortcapture::Batches().size(), 1u);
  const sortcapture::Batch& b = sortcapture::Batches()[0];
  ASSERT_EQ(b.Vertices.size(), 6u);
  // Neighbouring segments share the vertex pair of their common point, so three points need 6
  // vertices and not 8. Segment i uses triangles (2i, 2i+1, 2i+2) and (2i+1, 2i+3, 2i+2); the
  // second one swaps its last two indices to keep the same winding.
  EXPECT_EQ(b.Indices, (std::vector<uint16_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));
  EXPECT_EQ(b.Polygons, 4u);
  for (int i = 0; i < 6; ++i) {
    // Vertices come in pairs, so i / 2 is the point and the parity is the edge: even is +y, odd is
    // -y. The distance 0.5 is half the width of 1.
    const Vector3 want = Run_Vertex(pts[i / 2].x, 0.5f, i % 2 == 0 ? 1.0f : -1.0f);
    EXPECT_NEAR(b.Vertices[i].x, want.x, 1e-4f) << i;
    EXPECT_NEAR(b.Vertices[i].y, want.y, 1e-4f) << i;
    EXPECT_NEAR(b.Vertices[i].z, want.z, 1e-4f) << i;
    EXPECT_EQ(b.Vertices[i].diffuse, 0xBFFF7F3Fu) << i;  // 0.75, 1, 0.5, 0.25 x 255 truncated
    EXPECT_EQ(b.Vertices[i].u1, i % 2 == 0 ? 0.0f : 1.0f) << i;
    EXPECT_EQ(b.Vertices[i].v1, 0.0f) << i;
  }
  // Drawn with identity transforms and the shader's copy: no culling, modulated, untextured.
  EXPECT_EQ(b.World, Matrix4());
  EXPECT_EQ(b.View, Matrix4());
  ShaderClass drawn(b.Shader);
  EXPECT_EQ(drawn.Get_Cull_Back_Faces(), 0u);
  EXPECT_EQ(drawn.Get_Primary_Gradient(), uint32_t(ShaderClass::GRADIENT_MODULATE));
  EXPECT_EQ(drawn.Get_Texturing(), 0u);
  EXPECT_EQ(r.Shader, ShaderClass::Preset_Additive_Unlit.Get_Bits());  // the stored shader is unchanged
}

TEST_F(SegLineRenderer, PerPointColoursAreClampedAndTheViewComesBack) {
  SegmentedLineRendererClass r;
  r.Width = 1.0f;
  const std::vector<Vector3> pts = Straight_Run(2, 4.0f, -2.0f);
  const Vector4 colors[2] = {Vector4(1.5f, -0.2f, 0.5f, 1.0f), Vector4(0, 0, 1, 0.5f)};
  // The points sit 10 ahead of a camera that the view moves back along z by 5.
  Matrix4 view;
  view[2].w = -5.0f;
  DX8Wrapper::Set_Transform(D3DTS_VIEW, view);
  // The view adds -5 to z, so these points land at depth 10 in view space. That is why Run_Vertex,
  // which assumes depth 10, still gives the expected corners: the vertices are handed over already
  // in view space.
  const std::vector<Vector3> ahead = {Vector3(-2, 0, -5), Vector3(2, 0, -5)};
  sortcapture::Scope capture;
  Draw(r, ahead, colors);
  ASSERT_EQ(sortcapture::Batches().size(), 1u);
  const auto& v = sortcapture::Batches()[0].Vertices;
  ASSERT_EQ(v.size(), 4u);
  // Red 1.5 is held at 1 and green -0.2 at 0, while blue 0.5 x 255 = 127.5 truncates to 7F.
  // Without the clamp an out-of-range channel could spill into its neighbours in the packed
  // colour. Both vertices of a point carry that point's colour.
  EXPECT_EQ(v[0].diffuse, 0xFFFF007Fu);
  EXPECT_EQ(v[1].diffuse, 0xFFFF007Fu);
  EXPECT_EQ(v[2].diffuse, 0x7F0000FFu);
  const Vector3 want = Run_Vertex(2.0f, 0.5f, 1.0f);
  EXPECT_NEAR(v[2].x, want.x, 1e-4f);
  EXPECT_NEAR(v[2].z, want.z, 1e-4f);
  // Drawing uses an identity view, so the caller's view has to be put back afterwards, or whatever
  // is drawn next would be placed wrongly.
  Matrix4 after;
  DX8Wrapper::Get_Transform(D3DTS_VIEW, after);
  EXPECT_EQ(after, view);
  EXPECT_TRUE(DX8Wrapper::Is_World_Identity());
}

TEST_F(SegLineRenderer, ChunksOverlapByOnePointAndSubdivide) {
  // Level 3: chunks of 17 points; 40 points start chunks at 0, 16 and 32 (17, 17 and 8 points),
  // each subdivided to (n - 1) x 8 + 1 points, two vertices each on a straight run.
  struct Case {
    unsigned level, points;
    // Expected vertices per chunk. A full chunk always comes to 129 subdivided points, or 258
    // vertices: 16 x 8 + 1 at level 3, 128 + 1 at level 0, 1 x 128 + 1 at level 7. With 130 points
    // at level 0 the second chunk starts at point 128 and holds only two points, hence 4 vertices.
    std::vector<unsigned> vertices;
  } cases[] = {{3, 40, {258, 258, 114}}, {0, 129, {258}}, {0, 130, {258, 4}}, {7, 3, {258, 258}}, {2, 2, {10}}};
  for (const Case& c : cases) {
    SegmentedLineRendererClass r;
    r.Width = 0.5f;
    r.Set_Subdivision_Level(c.level);
    sortcapture::Scope capture;
    Draw(r, Straight_Run(int(c.points), 0.01f, -1.0f));
    const std::string at = "level " + std::to_string(c.level) + " points " + std::to_string(c.points);
    ASSERT_EQ(sortcapture::Batches().size(), c.vertices.size()) << at;
    for (size_t i = 0; i < c.vertices.size(); ++i) {
      EXPECT_EQ(sortcapture::Batches()[i].Vertices.size(), c.vertices[i]) << at << " chunk " << i;
      // A strip of n vertices has n - 2 triangles, so a full chunk of 258 draws 256.
      EXPECT_EQ(sortcapture::Batches()[i].Polygons, c.vertices[i] - 2) << at << " chunk " << i;
    }
  }
}

TEST_F(SegLineRenderer, TextureMappingModes) {
  struct Case {
    uint32_t mode;
    float tile;
    // V of point 10 is the point's index times the tile factor: 10 x 0.5 = 5 along, 10 x 2 = 20
    // tiled. Across keeps V at 0, and along gives both edges the same U.
    float u_top, u_bottom, v_of_point_10;
  } cases[] = {{SegmentedLineRendererClass::TEXTURE_MAP_ACROSS, 0.5f, 0, 1, 0},
               {SegmentedLineRendererClass::TEXTURE_MAP_ALONG, 0.5f, 0, 0, 5.0f},
               {SegmentedLineRendererClass::TEXTURE_MAP_TILED, 2.0f, 0, 1, 20.0f}};
  for (const Case& c : cases) {
    SegmentedLineRendererClass r;
    r.Width = 0.2f;
    r.Set_Texture_Mapping_Mode(c.mode);
    r.Set_Texture_Tile_Factor(c.tile);
    r.UVOffset = Vector2(0.25f, 0.125f);
    Geometry g;
    const std::vector<Vector3> pts = Straight_Run(12, 0.5f, -3.0f);
    // Builds the geometry without drawing, so no scrolling changes the UV offset first. Vertices
    // 20 and 21 are the two edges of point 10.
    r.Build_Chunk(pts.data(), 12, 0, nullptr, g);
    ASSERT_EQ(g.Vertices.size(), 24u);
    EXPECT_EQ(g.Vertices[20].u1, c.u_top + 0.25f) << c.mode;
    EXPECT_EQ(g.Vertices[21].u1, c.u_bottom + 0.25f) << c.mode;
    EXPECT_EQ(g.Vertices[20].v1, c.v_of_point_10 + 0.125f) << c.mode;
    EXPECT_EQ(g.Vertices[21].v1, c.v_of_point_10 + 0.125f) << c.mode;
  }
}

TEST_F(SegLineRenderer, SettingsRecordIsBoundedAndScrollsOnTheEngineClock) {
  uint8_t raw[Q3DLinePropertiesStruct::SIZE] = {};
  bytes::Put_LE32(raw + 0, 0x01000002u | 0x0000F0u);  // freeze random, mode 1, unread bits
  bytes::Put_LE32(raw + 4, 200);                      // far past the deepest level
  bytes::Put_LE_Float(raw + 8, 0.25f);
  bytes::Put_LE_Float(raw + 12, 2.0f);
  bytes::Put_LE_Float(raw + 16, 40.0f);
  bytes::Put_LE_Float(raw + 20, 0.5f);
  bytes::Put_LE_Float(raw + 24, -0.25f);
  // Bytes 28 to 63 are filled with a nonzero pattern, so the values checked below must come from
  // the fields before them.
  std::memset(raw + 28, 0xEE, 36);
  SegmentedLineRendererClass r;
  r.Init(Q3DLinePropertiesStruct::Read(raw));
  EXPECT_EQ(r.Bits, 0x01000002u);  // merge cleared, freeze set, mode 1
  EXPECT_EQ(r.Get_Subdivision_Level(), 7u);
  // At level 7 one segment already becomes 129 points, so a chunk shrinks to its minimum of two
  // points. A deeper level would leave no room for even one segment.
  EXPECT_EQ(r.Chunk_Size(), 2u);
  EXPECT_EQ(r.NoiseAmplitude, 0.25f);
  EXPECT_EQ(r.MergeAbortFactor, 2.0f);
  EXPECT_EQ(r.TextureTileFactor, 16.0f);

  // A mapping mode outside 0..2 keeps the current one; a tile factor not above 0 becomes 0.
  bytes::Put_LE32(raw + 0, 0x05000001u);
  bytes::Put_LE32(raw + 4, 3);
  bytes::Put_LE_Float(raw + 16, -1.0f);
  r.Init(Q3DLinePropertiesStruct::Read(raw));
  // The record asks for mode 5, so mode 1 from the first Init stays, while the low flag bits are
  // still taken from the new record.
  EXPECT_EQ(r.Get_Texture_Mapping_Mode(), 1u);
  EXPECT_EQ(r.Bits & 0xFu, 1u);
  EXPECT_EQ(r.Get_Subdivision_Level(), 3u);
  EXPECT_EQ(r.TextureTileFactor, 0.0f);

  // 0.5 per second for 3000 ms: +1.5, kept in 0..1; V goes back by 0.75.
  EXPECT_EQ(r.LastUsedSyncTime, 1000u);
  QF3D::Sync(4000);
  r.Update_Scroll();
  // The offset wraps and is not clamped: 1.5 becomes 0.5 and -0.75 becomes 0.25, where clamping
  // would give 1 and 0.
  EXPECT_FLOAT_EQ(r.UVOffset.x, 0.5f);
  EXPECT_FLOAT_EQ(r.UVOffset.y, 0.25f);
  // The update stores the time it ran, so the next one adds only the time passed since then.
  EXPECT_EQ(r.LastUsedSyncTime, 4000u);
}

TEST_F(SegLineRenderer, FrozenNoiseRepeatsAndLiveNoiseMoves) {
  const std::vector<Vector3> pts = Straight_Run(5, 1.0f, -2.0f);
  for (bool freeze : {true, false}) {
    SegmentedLineRendererClass r;
    r.Width = 0.2f;
    r.Set_Subdivision_Level(2);
    r.NoiseAmplitude = 0.5f;
    r.Bits = freeze ? SegmentedLineRendererClass::FREEZE_RANDOM : 0u;
    Geometry a, b;
    r.Build_Chunk(pts.data(), 5, 0, nullptr, a);
    r.Build_Chunk(pts.data(), 5, 0, nullptr, b);
    // Five points at level 2 make 4 x 4 + 1 = 17 points, two vertices each.
    ASSERT_EQ(a.Vertices.size(), 2u * 17u);
    bool same = true, displaced = false;
    for (size_t i = 0; i < a.Vertices.size(); ++i) {
      same = same && a.Vertices[i].x == b.Vertices[i].x && a.Vertices[i].y == b.Vertices[i].y &&
             a.Vertices[i].z == b.Vertices[i].z;
      // Subdivided corners leave the straight run's edges (|y| well past the half-width).
      displaced = displaced || std::fabs(a.Vertices[i].y) > 0.2f;
    }
    // Checks both directions: frozen noise must give identical positions on the second build, and
    // live noise must differ somewhere.
    EXPECT_EQ(same, freeze);
    EXPECT_TRUE(displaced) << freeze;
  }
}

TEST_F(SegLineRenderer, SortedOnlyWhenBlendedUntestedAndAllowed) {
  struct Case {
    uint32_t shader;
    uint32_t bits;
    bool sorting_on;
    // Only the first case is sorted. Each of the others changes one thing from it: the line's own
    // flag, the global switch, a shader without blending, or one with an alpha test.
    bool sorted;
  } cases[] = {{ShaderClass::Preset_Additive_Unlit.Get_Bits(), 0, true, true},
               {ShaderClass::Preset_Additive_Unlit.Get_Bits(), SegmentedLineRendererClass::DISABLE_SORTING, true, false},
               {ShaderClass::Preset_Additive_Unlit.Get_Bits(), 0, false, false},
               {ShaderClass::Preset_Opaque_Unlit.Get_Bits(), 0, true, false},
               {ShaderClass::Preset_Alpha_Test_Blend_Unlit.Get_Bits(), 0, true, false}};
  for (const Case& c : cases) {
    QF3D::Enable_Sorting(c.sorting_on);
    SegmentedLineRendererClass r;
    r.Width = 1.0f;
    r.Shader = c.shader;
    r.Bits = c.bits;
    sortcapture::Scope capture;
    // The log is emptied for each case, so that the count of direct draws below belongs to this
    // case alone.
    devtest::Log()->Clear();
    Draw(r, Straight_Run(3, 1.0f, 0.0f));
    EXPECT_EQ(sortcapture::Batches().size(), c.sorted ? 1u : 0u) << c.shader << " " << c.bits;
    EXPECT_EQ(devtest::Calls("DrawIndexedPrimitive").size(), c.sorted ? 0u : 1u) << c.shader << " " << c.bits;
  }
}

TEST_F(SegLineRenderer, SegmentedLineObjectDrawsThroughTheRendererAndKeepsItsScroll) {
  // The object draws through a static hook, so it must be installed before Render and removed at
  // the end, or it would stay set for later tests.
  SegmentedLineRendererClass::Install_Hooks();
  SegmentedLineClass* line = new SegmentedLineClass;
  const std::vector<Vector3> pts = {Vector3(-1, 0, -10), Vector3(0, 1, -10), Vector3(1, 0, -10)};
  line->Set_Points(3, pts.data());
  line->Set_Width(0.5f);
  line->Set_Color(Vector3(0, 1, 0));
  line->Set_UV_Offset_Rate(Vector2(0.25f, 0));
  line->Set_Shader(ShaderClass::Preset_Additive_Unlit.Get_Bits());
  CameraClass* camera = new CameraClass;
  sortcapture::Scope capture;
  QF3D::Sync(3000);
  {
    RenderContextClass context(*camera);
    line->Render(context);
  }
  ASSERT_EQ(sortcapture::Batches().size(), 1u);
  EXPECT_EQ(sortcapture::Batches()[0].Vertices.size(), 6u);
  EXPECT_EQ(sortcapture::Batches()[0].Vertices[0].diffuse, 0xFF00FF00u);
  // Made at 1000 ms, drawn at 3000 ms: 2 s x 0.25 per second.
  EXPECT_FLOAT_EQ(line->Peek_Settings().UVOffset.x, 0.5f);
  // The scrolled offset is both stored back in the object and used in this same draw: the top
  // edge's U of 0 plus 0.5.
  EXPECT_FLOAT_EQ(sortcapture::Batches()[0].Vertices[0].u1, 0.5f);
  EXPECT_EQ(line->Peek_Settings().LastScrollTime, 3000u);
  camera->Release_Ref();
  line->Release_Ref();
  SegmentedLineRendererClass::Remove_Hooks();
  EXPECT_EQ(SegmentedLineClass::Render_Line, nullptr);
}
