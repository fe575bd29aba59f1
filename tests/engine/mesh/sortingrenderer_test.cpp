// The sorting renderer on the recording device: drawing at once while sorting is off, batches in
// hardware buffers drawn whole and farthest first, software batches merged into one pool drawn
// triangle by triangle farthest first, pools split where 16-bit counts or the batch limit would be
// passed, and the transforms of the caller restored.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/qf3d.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/sortingrenderer.h"
#include "tests/engine/device/device_test_util.h"
#include "tests/support/report_capture.h"

using namespace devtest;

namespace {

using Draw = IndexedDraw;

std::vector<Draw> Draws() { return Indexed_Draws(); }

// Software buffers holding `triangles` separate triangles, triangle t at depth z[t] (view = world =
// identity, so view z is the vertex z).
struct SoftwareBatch {
  SortingVertexBufferClass* Vertices;
  SortingIndexBufferClass* Indices;
  explicit SoftwareBatch(const std::vector<float>& z) {
    const unsigned n = unsigned(z.size());
    Vertices = new SortingVertexBufferClass((unsigned short)(3 * n));
    Indices = new SortingIndexBufferClass((unsigned short)(3 * n));
    for (unsigned t = 0; t < n; ++t)
      for (unsigned k = 0; k < 3; ++k) {
        VertexFormatXYZNDUV2& v = Vertices->Get_Sorting_Vertex_Buffer()[3 * t + k];
        v = {};
        v.x = float(k), v.y = float(k == 2), v.z = z[t];
        Indices->Get_Sorting_Index_Buffer()[3 * t + k] = (unsigned short)(3 * t + k);
      }
  }
  ~SoftwareBatch() {
    Vertices->Release_Ref();
    Indices->Release_Ref();
  }
  void Bind() const {
    DX8Wrapper::Set_Vertex_Buffer(Vertices, 0);
    DX8Wrapper::Set_Index_Buffer(Indices, 0);
  }
};

class Sorting : public RecordingDevice {
 protected:
  void SetUp() override {
    RecordingDevice::SetUp();
    WasSorting = QF3D::Is_Sorting_Enabled();
    QF3D::Enable_Sorting(true);
    DX8Wrapper::Set_World_Identity();
    DX8Wrapper::Set_View_Identity();
  }
  void TearDown() override {
    SortingRenderer::Deinit();
    DX8Wrapper::Release_Render_State();
    QF3D::Enable_Sorting(WasSorting);
    RecordingDevice::TearDown();
  }
  static SphereClass At_Depth(float z) { return SphereClass(Vector3(0.0f, 0.0f, z), 1.0f); }
  bool WasSorting = true;
};

}  // namespace

TEST_F(Sorting, WithSortingOffTrianglesAreDrawnAtOnce) {
  QF3D::Enable_Sorting(false);
  SoftwareBatch batch({-1.0f});
  batch.Bind();
  SortingRenderer::Insert_Triangles(At_Depth(-1.0f), 0, 1, 0, 3);
  EXPECT_EQ(SortingRenderer::Get_Pending_Count(), 0u);
  EXPECT_EQ(Draws().size(), 1u);
  Log()->Clear();
  SortingRenderer::Flush();
  EXPECT_TRUE(Draws().empty());
}

TEST_F(Sorting, HardwareBatchesAreDrawnWholeFarthestFirstAndKeepTheirOrderAtOneDepth) {
  auto* vb = new DX8VertexBufferClass(SORTING_FVF, 9);
  auto* ib = new DX8IndexBufferClass(9);
  DX8Wrapper::Set_Vertex_Buffer(vb, 0);
  DX8Wrapper::Set_Index_Buffer(ib, 0);
  SortingRenderer::Insert_Triangles(At_Depth(-10.0f), 0, 1, 0, 3);
  SortingRenderer::Insert_Triangles(At_Depth(-5.0f), 3, 1, 3, 3);
  SortingRenderer::Insert_Triangles(At_Depth(-5.0f), 6, 1, 6, 3);
  EXPECT_EQ(SortingRenderer::Get_Pending_Count(), 3u);
  EXPECT_TRUE(Draws().empty());
  // The batches hold the buffers until they are drawn.
  DX8Wrapper::Release_Render_State();
  vb->Release_Ref();
  ib->Release_Ref();
  Log()->Clear();
  SortingRenderer::Flush();
  EXPECT_EQ(Draws(), (std::vector<Draw>{{0, 3, 0, 1}, {3, 3, 3, 1}, {6, 3, 6, 1}}));
  EXPECT_EQ(SortingRenderer::Get_Pending_Count(), 0u);
}

TEST_F(Sorting, PooledTrianglesOfOverlappingBatchesAreInterleavedFarthestFirst) {
  // Batch A: triangles at -1 and -9; batch B: one triangle at -5, with another shader.
  SoftwareBatch a({-1.0f, -9.0f});
  SoftwareBatch b({-5.0f});
  DX8Wrapper::Set_Shader(ShaderClass::Preset_Alpha_Blend.Get_Bits());
  a.Bind();
  SortingRenderer::Insert_Triangles(At_Depth(-5.0f), 0, 2, 0, 6);
  DX8Wrapper::Set_Shader(ShaderClass::Preset_Additive.Get_Bits());
  b.Bind();
  SortingRenderer::Insert_Triangles(At_Depth(-5.0f), 0, 1, 0, 3);
  Log()->Clear();
  SortingRenderer::Flush();
  // A's vertices come first in the merged range (0..5), B's after (6..8); one draw per run.
  EXPECT_EQ(Relative(Draws()), (std::vector<Draw>{{0, 6, 0, 1}, {6, 3, 3, 1}, {0, 6, 6, 1}}));
  // Each run restores its batch's shader.
  EXPECT_EQ(DX8Wrapper::Get_Shader(), ShaderClass::Preset_Alpha_Blend.Get_Bits());
}

TEST_F(Sorting, PoolOrderOfSingleTriangleBatches) {
  struct Case {
    const char* name;
    std::vector<float> depths;   // one batch each, in insertion order
    std::vector<unsigned> drawn;  // batch numbers in drawing order
  };
  const std::vector<Case> cases = {
      {"already ordered", {-9, -7, -7, -3}, {0, 1, 2, 3}},
      {"strictly descending is reversed", {-1, -2, -3, -4}, {3, 2, 1, 0}},
      {"mixed", {-2, -8, -5, -1, -8}, {1, 4, 2, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<SoftwareBatch>> batches;
    for (float z : c.depths) {
      batches.push_back(std::make_unique<SoftwareBatch>(std::vector<float>{z}));
      batches.back()->Bind();
      // A world matrix of its own (a shift along x, which leaves the view depth alone) keeps each
      // batch in a draw of its own.
      Matrix4 world;
      world[0].w = float(batches.size());
      DX8Wrapper::Set_Transform(D3DTS_WORLD, world);
      // All batches at one view depth: the pool keeps their insertion order, only triangles sort.
      SortingRenderer::Insert_Triangles(At_Depth(0.0f), 0, 1, 0, 3);
    }
    Log()->Clear();
    SortingRenderer::Flush();
    std::vector<unsigned> drawn;
    for (const Draw& d : Draws()) drawn.push_back(d.MinIndex / 3);
    EXPECT_EQ(drawn, c.drawn);
  }
}

TEST_F(Sorting, InterleavedBatchesOfOneStateShareADrawAndOthersSplitIt) {
  // A and B (one state) interleave by depth: A -1, B -2, A -3, B -4; C, with another world matrix
  // at -2.5, cuts the run in two.
  SoftwareBatch a({-1.0f, -3.0f});
  SoftwareBatch b({-2.0f, -4.0f});
  SoftwareBatch c({-2.5f});
  a.Bind();
  SortingRenderer::Insert_Triangles(At_Depth(-2.0f), 0, 2, 0, 6);
  b.Bind();
  SortingRenderer::Insert_Triangles(At_Depth(-3.0f), 0, 2, 0, 6);
  Log()->Clear();
  SortingRenderer::Flush();
  // Farthest first: B -4, A -3, B -2, A -1, all one draw over both batches' vertices (B's 0..5 come
  // first in the pool, being farther; A's 6..11 after).
  EXPECT_EQ(Relative(Draws()), (std::vector<Draw>{{0, 12, 0, 4}}));

  a.Bind();
  SortingRenderer::Insert_Triangles(At_Depth(-2.0f), 0, 2, 0, 6);
  b.Bind();
  SortingRenderer::Insert_Triangles(At_Depth(-3.0f), 0, 2, 0, 6);
  Matrix4 shifted;
  shifted[0].w = 1.0f;
  DX8Wrapper::Set_Transform(D3DTS_WORLD, shifted);
  c.Bind();
  SortingRenderer::Insert_Triangles(At_Depth(-2.5f), 0, 1, 0, 3);
  Log()->Clear();
  SortingRenderer::Flush();
  // Pool: B (0..5), C (6..8), A (9..14). Order: B -4, A -3, C -2.5, B -2, A -1.
  const std::vector<Draw> draws = Draws();
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].PolygonCount, 2u);  // B -4 and A -3 over both ranges
  EXPECT_EQ(draws[0].MinIndex, 0u);
  EXPECT_EQ(draws[0].VertexCount, 15u);
  EXPECT_EQ(draws[1].PolygonCount, 1u);  // C alone
  EXPECT_EQ(draws[1].MinIndex, 6u);
  EXPECT_EQ(draws[1].VertexCount, 3u);
  EXPECT_EQ(draws[2].PolygonCount, 2u);  // B -2 and A -1
}

TEST_F(Sorting, BatchesPastTheLimitAreDrawnInAFurtherPool) {
  SoftwareBatch batch({-1.0f});
  batch.Bind();
  const unsigned count = SortingRenderer::MAX_POOL_BATCHES + 1;
  for (unsigned i = 0; i < count; ++i) SortingRenderer::Insert_Triangles(At_Depth(-1.0f), 0, 1, 0, 3);
  Log()->Clear();
  SortingRenderer::Flush();
  // Every batch has the same state: each pool is one run, so one draw per pool.
  const std::vector<Draw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].PolygonCount, SortingRenderer::MAX_POOL_BATCHES);
  EXPECT_EQ(draws[1].PolygonCount, 1u);
  // Nodes are reused on the next frame.
  SortingRenderer::Insert_Triangles(At_Depth(-1.0f), 0, 1, 0, 3);
  EXPECT_EQ(SortingRenderer::Get_Pending_Count(), 1u);
}

TEST_F(Sorting, PoolsThatWouldPass16BitVertexCountsAreSplit) {
  // Two batches of 20000 triangles (120000 vertices together would wrap a 16-bit count): two pools.
  const std::vector<float> depths(20000, -2.0f);
  SoftwareBatch a(depths);
  SoftwareBatch b(depths);
  a.Bind();
  SortingRenderer::Insert_Triangles(At_Depth(-2.0f), 0, 20000, 0, 60000);
  b.Bind();
  SortingRenderer::Insert_Triangles(At_Depth(-2.0f), 0, 20000, 0, 60000);
  Log()->Clear();
  SortingRenderer::Flush();
  const std::vector<Draw> draws = Draws();
  ASSERT_EQ(draws.size(), 2u);
  for (const Draw& d : draws) {
    EXPECT_EQ(d.VertexCount, 60000u);
    EXPECT_EQ(d.PolygonCount, 20000u);
  }
}

TEST_F(Sorting, BatchesWithIndicesOutsideTheirRangeAreLeftOut) {
  SoftwareBatch batch({-1.0f, -2.0f});
  batch.Bind();
  // Claims three vertices from vertex 0 but its second triangle uses vertices 3..5.
  SortingRenderer::Insert_Triangles(At_Depth(-1.0f), 0, 2, 0, 3);
  Log()->Clear();
  ReportCapture reports;
  SortingRenderer::Flush();
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(reports.Count(), 1u);
}

TEST_F(Sorting, FlushRestoresTheCallersTransforms) {
  Matrix4 world, view;
  world[0].w = 3.0f;
  view[2].w = -7.0f;
  SoftwareBatch batch({-1.0f});
  batch.Bind();
  Matrix4 batch_world;
  batch_world[1].w = 5.0f;
  DX8Wrapper::Set_Transform(D3DTS_WORLD, batch_world);
  SortingRenderer::Insert_Triangles(At_Depth(-1.0f), 0, 1, 0, 3);
  DX8Wrapper::Set_Transform(D3DTS_WORLD, world);
  DX8Wrapper::Set_Transform(D3DTS_VIEW, view);
  SortingRenderer::Flush();
  Matrix4 w, v;
  DX8Wrapper::Get_Transform(D3DTS_WORLD, w);
  DX8Wrapper::Get_Transform(D3DTS_VIEW, v);
  EXPECT_TRUE(w == world);
  EXPECT_TRUE(v == view);
}
