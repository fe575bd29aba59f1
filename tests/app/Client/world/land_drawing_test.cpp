// The terrain on the recording device: patch vertices, the per-frame patch update, the drawing's
// calls in order (patches by level with their seams, the sea with its skirt, overlays, decorations),
// the decoration baking, and the displacement-mapped path on the stand-in adapter and on a device
// posing as the adapter family that has it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/Client/world/dmap.h"
#include "app/Client/world/land_lod_lists.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/core/texproject.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"
#include "engine/device/dx8wrapper.h"
#include "land_draw_fixtures.h"
#include "platform/registry/registry.h"
#include "rs_fixtures.h"
#include "tests/support/report_capture.h"
#include "tests/support/wrapper_call_log.h"

namespace {

// The recording factory, answering as an adapter of the displacement-mapping family: vendor 0x102B,
// pixel programs 1.3.
struct PosingFactory : IDirect3D8 {
  // Takes over the caller's reference to the inner factory without adding one; Release gives it
  // back when the wrapper goes.
  explicit PosingFactory(IDirect3D8* inner) : Inner(inner) {}
  ULONG AddRef() override { return ++Refs; }
  // The new count is kept in a local because the member no longer exists after the delete. The
  // inner factory is released first, while the pointer to it can still be read.
  ULONG Release() override {
    const ULONG r = --Refs;
    if (r == 0) {
      Inner->Release();
      delete this;
    }
    return r;
  }
  UINT GetAdapterCount() override { return Inner->GetAdapterCount(); }
  HRESULT GetAdapterIdentifier(UINT a, DWORD f, D3DADAPTER_IDENTIFIER8* id) override {
    const HRESULT hr = Inner->GetAdapterIdentifier(a, f, id);
    // The vendor alone is replaced, and only after the inner call has filled the structure; the
    // other fields stay those of the recording adapter.
    if (SUCCEEDED(hr)) id->VendorId = 0x102B;
    return hr;
  }
  UINT GetAdapterModeCount(UINT a) override { return Inner->GetAdapterModeCount(a); }
  HRESULT EnumAdapterModes(UINT a, UINT m, D3DDISPLAYMODE* mode) override { return Inner->EnumAdapterModes(a, m, mode); }
  HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) override { return Inner->GetAdapterDisplayMode(a, mode); }
  HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT b, BOOL w) override {
    return Inner->CheckDeviceType(a, t, d, b, w);
  }
  HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, DWORD u, D3DRESOURCETYPE r, D3DFORMAT f) override {
    return Inner->CheckDeviceFormat(a, t, af, u, r, f);
  }
  HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, BOOL w, D3DMULTISAMPLE_TYPE m) override {
    return Inner->CheckDeviceMultiSampleType(a, t, f, w, m);
  }
  HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rf, D3DFORMAT df) override {
    return Inner->CheckDepthStencilMatch(a, t, af, rf, df);
  }
  HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS8* caps) override {
    const HRESULT hr = Inner->GetDeviceCaps(a, t, caps);
    // The low word 0x0103 is version 1.3, and the high word 0xFFFF marks a pixel shader version in
    // Direct3D 8.
    if (SUCCEEDED(hr)) caps->PixelShaderVersion = 0xFFFF0103u;
    return hr;
  }
  // The device comes straight from the inner factory, so its calls reach the same log whether or
  // not the factory poses.
  HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND w, DWORD b, D3DPRESENT_PARAMETERS* p, IDirect3DDevice8** d) override {
    return Inner->CreateDevice(a, t, w, b, p, d);
  }
  IDirect3D8* Inner;
  // Starts at one for the creator, so the first balanced Release destroys the wrapper.
  ULONG Refs = 1;
};
IDirect3D8* Create_Posing(UINT) { return new PosingFactory(plat::d3d8::Create_Recording_Direct3D8()); }

// Calls of one name with their arguments.
std::vector<std::vector<uint32_t>> Calls_With_Args(const char* name) {
  std::vector<std::vector<uint32_t>> out;
  plat::d3d8::CallLog* log = wrapper_log::Log();
  // Walks the log from its start, so the result keeps the order of the calls. The arguments are
  // copied out and stay valid after the log is cleared for another drawing.
  for (size_t i = 0; i < log->Count(); ++i) {
    const plat::d3d8::CallRecord& r = log->At(i);
    if (std::strcmp(r.Name, name) == 0) out.emplace_back(r.Args, r.Args + r.ArgCount);
  }
  return out;
}

// Values of D3DPRIMITIVETYPE. In a logged DrawIndexedPrimitive, argument 0 is this type, 2 the
// vertex count, 3 the start index and 4 the primitive count; the tests below index by these
// places.
constexpr uint32_t DRAW_STRIP = 5, DRAW_LIST = 4;

class LandDrawing : public rstest::WorldTest {
 protected:
  // The registry path and the factory function have to be in place before the engine starts and
  // sets its device. The camera comes last, so it stays null if one of the assertions stops the
  // setup.
  void SetUp() override {
    WorldTest::SetUp();
    plat::Set_Registry_Store_Path(Folder.File("registry.ini"));
    DX8Wrapper::Set_Direct3D_Create_Function(Posing ? &Create_Posing : &wrapper_log::Create_Recording);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, 320, 240, 32, 1), 0);
    Camera = new CameraClass;
  }
  // Runs even when SetUp stopped early, hence the null checks. The displacement map goes before
  // the land whose height map it was given, and both go before the engine shuts down, while the
  // device still exists. The real creation function is put back last, after nothing needs the
  // recording one.
  void TearDown() override {
    Destroy_Displacement_Map();
    if (Land != nullptr) Land->Release_Ref();
    if (Camera != nullptr) Camera->Release_Ref();
    QF3D::Shutdown();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    plat::Set_Registry_Store_Path("");
    WorldTest::TearDown();
  }
  void Look(const Vector3& eye, const Vector3& target) {
    Matrix3x4 m;
    m.Camera_Look_At(eye, target, 0.0f);
    Camera->Set_Transform(m);
  }
  // The calls of one drawing of the land.
  void Draw_Land() {
    QF3D::Begin_Render(true, true, Vector3(0, 0, 0));
    // Cleared after the frame has begun, so the calls of beginning it do not count as drawing.
    wrapper_log::Log()->Clear();
    {
      RenderContextClass context(*Camera);
      Land->Render(context);
    }
    // State changes the wrapper still holds back are sent now, so they belong to the logged
    // drawing. The context has already ended with its block.
    DX8Wrapper::Apply_Render_State_Changes();
    QF3D::End_Render(false);
  }

  bool Posing = false;
  CameraClass* Camera = nullptr;
  LandClass* Land = nullptr;
};

class LandDisplacementPosing : public LandDrawing {
 protected:
  void SetUp() override {
    // Has to precede the base SetUp, which reads the flag once when it picks the factory.
    Posing = true;
    LandDrawing::SetUp();
  }
};

// A gentle slope in x with a bump, w = 64.
uint16_t Land_Slope(int i, int j) { return uint16_t(100 + 3 * i + (i == 20 && j == 5 ? 50 : 0)); }

}  // namespace

TEST_F(LandDrawing, PatchVerticesHoldRawSamplesAndTheirMapCoordinates) {
  // 64 cells over 4 patches make 16 cells a side and 17 vertices, as neighbouring patches both
  // carry the vertices of their common edge.
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(64, 640.0f, 40.0f, &Land_Slope), 4);
  // Set after the patches are built, so it must not show in their vertices: the second texture
  // coordinate stays 20 / 64 and does not become 8 x 20 / 64.
  Land->XDetailScale = 8.0f;
  ASSERT_EQ(Land->PatchVerts, 17);
  LandPatchClass* patch = Land->Patches[1];  // column 1, row 0: first cell (16, 0)
  EXPECT_EQ(patch->VertexCount, 289);
  ASSERT_NE(patch->VertexBuffer, nullptr);
  EXPECT_EQ(patch->VertexBuffer->FVF_Info().Get_FVF(), LAND_PATCH_FVF);
  VertexBufferClass::WriteLockClass lock(patch->VertexBuffer);
  const auto* v = static_cast<const LandPatchVertex*>(lock.Get_Vertex_Array());
  const LandPatchVertex& bump = v[5 * 17 + 4];  // row 5, column 4: cell (20, 5)
  // Positions count cells from the patch's own corner, so map column 20 is 20 - 16 = 4 here, while
  // the texture coordinates below run over the whole map.
  EXPECT_EQ(bump.x, 4.0f);
  EXPECT_EQ(bump.y, 5.0f);
  // 100 + 3 x 20 + 50 = 210, before the height scale is applied.
  EXPECT_EQ(bump.z, 210.0f) << "the raw sample";
  EXPECT_EQ(bump.tu0, 20.0f / 64.0f);
  EXPECT_EQ(bump.tv0, 5.0f / 64.0f);
  EXPECT_EQ(bump.tu1, 20.0f / 64.0f) << "the land's detail scales at build time (1.0)";
  // Samples 148..196 along x, with the bump at 210.
  EXPECT_EQ(patch->MidHeight, (148.0f + 210.0f) / 2.0f);

  LandClass* flat = landdraw::Make_Land(landdraw::Make_Height_Field(64, 64.0f, 10.0f, [](int, int) { return uint16_t(7); }), 4);
  EXPECT_EQ(flat->Patches[5]->MidHeight, 7.0f) << "all samples equal: their value";
  EXPECT_EQ(flat->LODIndexCounts[4], 4) << "level 4 draws one quad: 4 strip triangles";
  EXPECT_EQ(flat->SeamIndexCounts[0], 0);
  // Level 0 has no finer neighbour to join and needs no seams. Level 1 has four sides of 8
  // triangles, 4 x 24 = 96 indices.
  EXPECT_EQ(flat->SeamIndexCounts[1], 96);
  flat->Release_Ref();
}

TEST_F(LandDrawing, PatchUpdateSetsLevelsSeamsAndVisibilityOnlyWhenTheCameraChangesCube) {
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(128, 128.0f, 1.0f, [](int, int) { return uint16_t(0); }), 8);
  // P = 16 world units; the camera's patch is (4, 4), whose origin is the world origin.
  Look(Vector3(0.5f, 0.5f, 10.0f), Vector3(8.0f, 8.0f, 0.0f));
  // The first update computes everything because the force flag is still set, and it clears that
  // flag.
  Land->Update_Patches(Camera, 1);
  EXPECT_FALSE(Land->ForcePatchUpdate);
  EXPECT_EQ(Land->CameraPatchX, 0);
  EXPECT_EQ(Land->CameraPatchZ, 0);
  auto at = [&](int x, int y) { return Land->Patches[size_t(x + 8 * y)]; };
  EXPECT_EQ(at(4, 4)->Origin.x, 0.0f);
  // The grid is centred on the world origin, so column 0 starts at (0 - 4) x 16 = -64.
  EXPECT_EQ(at(0, 0)->Origin.x, -64.0f);
  EXPECT_EQ(at(4, 4)->LODLevel, 0);
  EXPECT_GT(at(0, 0)->LODLevel, 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const int l = at(x, y)->LODLevel;
      if (x + 1 < 8) {
        // A seam joins a patch to a neighbour one level finer. A step of two levels between
        // neighbours would leave cracks that no seam list closes.
        EXPECT_LE(std::abs(l - at(x + 1, y)->LODLevel), 1);
      }
      if (y + 1 < 8) {
        EXPECT_LE(std::abs(l - at(x, y + 1)->LODLevel), 1);
      }
      const int seams = at(x, y)->SeamBits;
      if (l == 0) {
        EXPECT_EQ(seams, 0);
      }
      // The coarser patch of a pair carries the seam, so a bit is set exactly where the
      // neighbour's level is lower.
      EXPECT_EQ((seams & land_lod::SEAM_WEST) != 0, x > 0 && at(x - 1, y)->LODLevel < l);
      EXPECT_EQ((seams & land_lod::SEAM_EAST) != 0, x < 7 && at(x + 1, y)->LODLevel < l) << "no seam across the border";
      EXPECT_EQ((seams & land_lod::SEAM_NORTH) != 0, y < 7 && at(x, y + 1)->LODLevel < l);
      // The decorations draw from the render record and not from the patch, so the update has to
      // keep both in step.
      EXPECT_EQ(Land->PatchRenderRecords[size_t(x + 8 * y)]->LODLevel, l);
      EXPECT_EQ(Land->PatchRenderRecords[size_t(x + 8 * y)]->Visible, at(x, y)->Visible);
    }
  EXPECT_TRUE(at(4, 4)->Visible) << "under the camera";
  EXPECT_FALSE(at(0, 0)->Visible) << "behind the camera";

  // A move inside the same cube keeps the levels; one patch up recomputes them.
  at(4, 4)->LODLevel = 3;
  // The level 3 written by hand is a marker. The eye at (9, 3, 12) is still inside the cube from 0
  // to 16 on each axis, so the update has to leave the marker alone.
  Look(Vector3(9.0f, 3.0f, 12.0f), Vector3(8.0f, 8.0f, 0.0f));
  Land->Update_Patches(Camera, 1);
  EXPECT_EQ(at(4, 4)->LODLevel, 3);
  Look(Vector3(0.5f, 0.5f, 26.0f), Vector3(8.0f, 8.0f, 0.0f));
  Land->Update_Patches(Camera, 1);
  // Height 26 lies in the second cube, 26 / 16 = 1 rounded down, and the recomputed level replaces
  // the marker.
  EXPECT_EQ(Land->CameraPatchZ, 1);
  EXPECT_LT(at(4, 4)->LODLevel, 3);
}

TEST_F(LandDrawing, OnAWrappingLandTheColumnBehindMovesToTheFront) {
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(128, 128.0f, 1.0f, [](int, int) { return uint16_t(0); }, true), 8);
  Look(Vector3(0.5f, 0.5f, 10.0f), Vector3(8.0f, 8.0f, 0.0f));
  Land->Update_Patches(Camera, 1);
  EXPECT_EQ(Land->Patches[0]->Origin.x, -64.0f);
  Look(Vector3(16.5f, 0.5f, 10.0f), Vector3(24.0f, 8.0f, 0.0f));
  Land->Update_Patches(Camera, 1);
  // The camera has gone one column on, so column 0 is now the farthest behind and jumps by 8 x 16
  // = 128, from -64 to 64.
  EXPECT_EQ(Land->Patches[0]->Origin.x, 64.0f) << "G x P further on";
  // Column 1 stays at (1 - 4) x 16 = -48, which leaves eight columns without a gap from -48 to 80.
  EXPECT_EQ(Land->Patches[1]->Origin.x, -48.0f);
}

TEST_F(LandDrawing, PatchesDrawLevelByLevelWithTheirSeamsThenTheSea) {
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(64, 64.0f, 10.0f, &Land_Slope), 4);
  Land->HasSea = true;
  Land->SeaPassCount = 1;
  Land->SeaLevel = 2.0f;
  struct PatchState {
    int index, level, seams;
  } states[] = {{3, 1, 0}, {2, 3, 0}, {0, 0, land_lod::SEAM_EAST}, {1, 1, land_lod::SEAM_WEST | land_lod::SEAM_NORTH}};
  // Levels, seams and visibility are set by hand in place of Update_Patches, so the expected calls
  // do not depend on a camera. The states are listed out of level order, so the sorting has to
  // come from the drawing.
  for (const PatchState& s : states) {
    LandPatchClass* p = Land->Patches[size_t(s.index)];
    p->Visible = true;
    p->LODLevel = s.level;
    p->SeamBits = s.seams;
    p->Origin = Vector3(float(s.index) * 16.0f, 0.0f, 0.0f);
  }
  Draw_Land();
  const auto draws = Calls_With_Args("DrawIndexedPrimitive");
  // (type, vertex count, primitive count) in order.
  struct Draw {
    uint32_t type, vertices, count;
  };
  // With n cells a side at its level, a strip has n x (2n + 4) - 2 triangles, counting the empty
  // ones that join its rows: 574 for 16, 158 for 8 and 14 for 2. Patches 1 and 3 share a level and
  // keep their index order.
  const Draw expected[] = {
      {DRAW_STRIP, 289, 574},  // patch 0, level 0: no seams even with bits set
      {DRAW_STRIP, 289, 158},  // patch 1, level 1
      {DRAW_LIST, 289, 8},     // its west seam
      {DRAW_LIST, 289, 8},     // its north seam
      {DRAW_STRIP, 289, 158},  // patch 3, level 1, no seams
      {DRAW_STRIP, 289, 14},   // patch 2, level 3
      // The sea: 4 patch quads and 10 rings of 4 x 4 + 4 x 10 skirt quads.
      {DRAW_LIST, 4 * 564, 2 * 564},
  };
  ASSERT_EQ(draws.size(), std::size(expected));
  for (size_t i = 0; i < draws.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(draws[i][0], expected[i].type);
    EXPECT_EQ(draws[i][2], expected[i].vertices);
    EXPECT_EQ(draws[i][4], expected[i].count);
  }
  // The seams start at their section of the list: west at 0, north at 3 x 3n.
  EXPECT_EQ(draws[2][3], 0u);
  // A side takes 24 indices, and north is the fourth section: 3 x 24 = 72.
  EXPECT_EQ(draws[3][3], 3u * 24u);

  // No sea and a displacement path that is not active: the patches alone.
  Land->HasSea = false;
  // On the plain recording adapter the map object exists but stays inactive, so the patches must
  // still draw.
  Create_Displacement_Map(Land->HeightMap.get(), 1.0f, 1.0f);
  ASSERT_NE(Peek_Displacement_Map(), nullptr);
  EXPECT_FALSE(Peek_Displacement_Map()->Is_Active());
  Draw_Land();
  // The seven draws from before less the one for the sea.
  EXPECT_EQ(Calls_With_Args("DrawIndexedPrimitive").size(), 6u);
}

TEST_F(LandDrawing, AGridOfSixteenDrawsItsSeaAsOneBatch) {
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(256, 256.0f, 10.0f, [](int, int) { return uint16_t(1); }), 16);
  Land->HasSea = true;
  Land->SeaPassCount = 2;
  for (LandPatchClass* p : Land->Patches) {
    p->Visible = true;
    // At 16 cells a patch, level 4 is a single quad, and with equal levels everywhere no seam
    // draws join the count.
    p->LODLevel = 4;
  }
  Draw_Land();
  const auto draws = Calls_With_Args("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 256u + 2u);
  for (size_t pass = 0; pass < 2; ++pass) {
    // 256 patch quads and 10 rings of 4 x 16 + 4 x 10 = 104 skirt quads make 1296 quads, so 5184
    // vertices and 2592 triangles. The second pass repeats the same batch.
    EXPECT_EQ(draws[256 + pass][2], 5184u);
    EXPECT_EQ(draws[256 + pass][4], 2592u);
  }
}

TEST_F(LandDrawing, AnOverlayIsCappedAndDrawnWithDepthBias) {
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(64, 64.0f, 10.0f, &Land_Slope), 4);
  QF3D::Begin_Render(true, true, Vector3(0, 0, 0));
  wrapper_log::Log()->Clear();
  // Five points over the cap of 30000: they are dropped, and what is drawn remains a whole number
  // of triangles.
  Land->Draw_Terrain_Overlay(std::vector<Vector3>(30005, Vector3(1, 2, 3)));
  Land->Draw_Terrain_Overlay(std::vector<Vector3>(2, Vector3(1, 2, 3)));
  QF3D::End_Render(false);
  const auto draws = Calls_With_Args("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u) << "two points make no triangle";
  EXPECT_EQ(draws[0][0], DRAW_LIST);
  EXPECT_EQ(draws[0][2], 30000u);
  EXPECT_EQ(draws[0][4], 10000u);
  const auto bias = wrapper_log::Calls("SetRenderState");
  std::vector<std::string> zbias;
  for (const std::string& c : bias)
    if (c.rfind("SetRenderState(47,", 0) == 0) zbias.push_back(c);
  // Render state 47 is D3DRS_ZBIAS. One pair in the log means the bias is put back after the
  // overlay and that the two-point overlay does not touch it. A bias left on would shift what is
  // drawn next.
  EXPECT_EQ(zbias, (std::vector<std::string>{"SetRenderState(47, 1)", "SetRenderState(47, 0)"}));
}

TEST_F(LandDrawing, DecorationsBakePerPatchAndDrawOnNearPatches) {
  // A tree: a box of 24 vertices plus one that no triangle uses, and a flat shadow quad.
  Q3DModel model;
  model.Name = "TREE";
  model.Tree = Q3DTree("TREE");
  Q3DMesh trunk = Make_Box({0, 0, 1}, {1, 1, 2});
  // The extra position matters for the index check further down. Normals and texture coordinates
  // grow with it where the mesh has them, so the arrays keep equal lengths.
  trunk.Positions.push_back({9, 9, 9});
  if (!trunk.Normals.empty()) trunk.Normals.push_back({0, 0, 1});
  if (!trunk.UVs.empty()) trunk.UVs.push_back({0, 0});
  trunk.Name = "D01";
  trunk.Container = "TREE";
  model.Add_Part(trunk);
  Q3DMesh shadow = Make_Quad(0, 0, 2, 2);
  shadow.Name = "S01";
  shadow.Container = "TREE";
  model.Add_Part(shadow);
  ByteVector bytes;
  std::string error;
  ASSERT_TRUE(Encode_Model(model, bytes, &error)) << error;
  Folder.Write_Bytes("TREE.Q3D", bytes);
  // Read after the extra vertex was added, so it is 25 and not 24.
  const uint32_t trunk_vertices = uint32_t(trunk.Positions.size());
  Load_Model("TREE");

  Land = landdraw::Make_Land(landdraw::Make_Height_Field(64, 64.0f, 10.0f, &Land_Slope), 4);
  // Two copies in the patch of the south-west corner (cells 0..15), one in patch (2, 1).
  std::vector<DecorationRecord> records(3);
  // The land runs from -32 to 32 in patches of 16. (-30, -30) and (-20, -25) lie 2 to 12 units
  // from the corner and fall in patch (0, 0), while (5, -10) lies at (37, 22) from it, in patch
  // (2, 1).
  records[0].Transform.Set_Translation(Vector3(-30, -30, 0));
  records[1].Transform.Set_Translation(Vector3(-20, -25, 0));
  records[2].Transform.Set_Translation(Vector3(5, -10, 0));
  Land->Build_Decorations({"TREE"}, records);
  ASSERT_TRUE(Land->HasDecorations);
  ASSERT_TRUE(Land->HasDecorationShadows);
  const PatchRenderRecord& corner = *Land->PatchRenderRecords[0];
  EXPECT_EQ(corner.DecorationVertexCount, int(2 * trunk_vertices));
  EXPECT_EQ(corner.ShadowVertexCount, 8);
  const PatchRenderRecord& other = *Land->PatchRenderRecords[2 + 4 * 1];
  EXPECT_EQ(other.DecorationVertexCount, int(trunk_vertices));
  // A patch without copies gets no buffer at all, so code that uses the record has to expect null.
  EXPECT_EQ(Land->PatchRenderRecords[1]->DecorationVertexBuffer, nullptr);
  {
    // The second copy's indices start after all of the first copy's vertices, the unused one too.
    IndexBufferClass::WriteLockClass lock(corner.DecorationIndexBuffer);
    const uint16_t* indices = lock.Get_Index_Array();
    // Both copies have the same number of indices, so the second one begins at the middle.
    const int half = corner.DecorationIndexCount / 2;
    uint16_t low = 0xFFFF;
    for (int i = half; i < corner.DecorationIndexCount; ++i) low = std::min(low, indices[i]);
    // Counting just the vertices in use would start the second copy at 24, and its triangles would
    // then pick up the unused vertex of the first.
    EXPECT_EQ(low, trunk_vertices);
  }

  // Drawn on visible patches below level 3, shadows with depth bias.
  for (auto& r : Land->PatchRenderRecords) r->Visible = true;
  // Takes patch (2, 1) out of the drawing by distance level alone, as it stays visible. The other
  // patches have nothing baked.
  Land->PatchRenderRecords[2 + 4 * 1]->LODLevel = 3;
  Draw_Land();
  const auto draws = Calls_With_Args("DrawIndexedPrimitive");
  // The render records were made visible but not the patches themselves, so no terrain strips
  // appear among the draws.
  ASSERT_EQ(draws.size(), 2u) << "one decoration and one shadow draw for the near patch";
  EXPECT_EQ(draws[0][2], 2 * trunk_vertices);
  EXPECT_EQ(draws[1][2], 8u);
  EXPECT_EQ(draws[1][4], 4u);

  // More copies in one patch than 16-bit indices reach: the copies that would pass the limit are left
  // out and every index stays inside the patch's vertices.
  std::vector<DecorationRecord> crowd(2700, records[0]);
  {
    ReportCapture crowded;
    // 2700 copies of 25 vertices need 67500, which is past the limit. The new bake replaces the
    // earlier one.
    Land->Build_Decorations({"TREE"}, crowd);
    EXPECT_EQ(crowded.Count(), 1u) << "one report for the copies left out";
  }
  const PatchRenderRecord& full = *Land->PatchRenderRecords[0];
  const uint32_t trunk_indices = uint32_t(3 * trunk.Triangles.size());
  // Vertices alone would allow 65535 / 25 = 2621 copies, but the index count is held to the same
  // limit, so the smaller of the two decides. Copies are left out whole, which keeps both counts
  // exact multiples.
  const uint32_t fit = std::min(65535 / trunk_vertices, 65535 / trunk_indices);
  EXPECT_EQ(full.DecorationVertexCount, int(fit * trunk_vertices));
  EXPECT_EQ(full.DecorationIndexCount, int(fit * trunk_indices));
  {
    IndexBufferClass::WriteLockClass lock(full.DecorationIndexBuffer);
    const uint16_t* indices = lock.Get_Index_Array();
    EXPECT_LT(int(*std::max_element(indices, indices + full.DecorationIndexCount)), full.DecorationVertexCount);
  }

  // A wrapping land has no decorations.
  LandClass* wrapping = landdraw::Make_Land(
      landdraw::Make_Height_Field(64, 64.0f, 10.0f, &Land_Slope, true), 4);
  wrapping->Build_Decorations({"TREE"}, records);
  EXPECT_FALSE(wrapping->HasDecorations);
  wrapping->Release_Ref();
  // A prototype that does not exist leaves the land bare.
  ReportCapture reports;
  // One unknown name among two is enough to refuse the whole bake, and the zero count below shows
  // that the crowded bake from before is gone as well.
  Land->Build_Decorations({"TREE", "NOSUCHTREE"}, records);
  EXPECT_FALSE(Land->HasDecorations);
  EXPECT_EQ(Land->PatchRenderRecords[0]->DecorationVertexCount, 0);
}

TEST_F(LandDrawing, TheDisplacementPathStaysInactiveOnTheStandInAdapter) {
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(64, 64.0f, 10.0f, &Land_Slope), 4);
  // Building the land already created vertex buffers; clearing the log leaves just what the
  // displacement map creates.
  wrapper_log::Log()->Clear();
  Create_Displacement_Map(Land->HeightMap.get(), 1.0f, 1.0f);
  DisplacementMapClass* dmap = Peek_Displacement_Map();
  // An unsupported adapter still gets an object, so callers have to ask Is_Active and cannot take
  // a pointer as a sign of support.
  ASSERT_NE(dmap, nullptr);
  EXPECT_FALSE(dmap->Is_Active());
  EXPECT_TRUE(dmap->Is_Enabled() == false);
  EXPECT_TRUE(wrapper_log::Calls("CreateTexture").empty());
  EXPECT_TRUE(wrapper_log::Calls("CreateVertexBuffer").empty());
  EXPECT_TRUE(wrapper_log::Calls("CreateVertexShader").empty());
  // The key was created with nothing in it: the defaults hold.
  FILE* store = std::fopen(Folder.File("registry.ini").c_str(), "rb");
  ASSERT_NE(store, nullptr);
  // Zeroed, and read to at most 511 bytes.
  char text[512] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, store);
  std::fclose(store);
  EXPECT_NE(std::string(text, n).find("Render\\DMap"), std::string::npos);
  // TearDown destroys the map again, so a second call with nothing there has to be harmless.
  Destroy_Displacement_Map();
  EXPECT_EQ(Peek_Displacement_Map(), nullptr);
}

TEST_F(LandDisplacementPosing, TheGridIsBuiltAndOnlyCellsInViewAreFlagged) {
  // A 512-wide height field whose low bytes count the sample's column.
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(512, 512.0f, 10.0f, [](int i, int) { return uint16_t(i); }), 4);
  ReportCapture reports;  // the family's texture format does not exist on the recording device
  // The two detail scales differ so that the check of the last vertex can tell the axes apart.
  Create_Displacement_Map(Land->HeightMap.get(), 4.0f, 2.0f);
  DisplacementMapClass* dmap = Peek_Displacement_Map();
  ASSERT_NE(dmap, nullptr);
  ASSERT_TRUE(dmap->Is_Active());
  EXPECT_EQ(dmap->Get_Base_Tessellation_Size(), 16);
  EXPECT_EQ(dmap->Get_Vertex_Count(), 256);
  // 16 vertices a side make 15 x 15 = 225 cells of two triangles, so 225 x 6 = 1350 indices.
  EXPECT_EQ(dmap->Get_Index_Count(), 1350) << "450 triangles";
  EXPECT_EQ(dmap->Get_Patches().size(), 225u);
  EXPECT_NE(dmap->Get_Vertex_Shader(), 0u) << "the program assembled and was accepted";

  // The height texture samples every second column (ratio 2.0).
  ASSERT_NE(dmap->Peek_Height_Texture(), nullptr);
  D3DLOCKED_RECT rect{};
  ASSERT_EQ(dmap->Peek_Height_Texture()->LockRect(0, &rect, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* texels = static_cast<const uint8_t*>(rect.pBits);
  // Texel 3 comes from column 6. Texel 200 comes from column 400, of which the low byte 400 - 256
  // = 144 remains.
  EXPECT_EQ(texels[3], 6);
  EXPECT_EQ(texels[200], uint8_t(400));
  dmap->Peek_Height_Texture()->UnlockRect(0);

  // The grid's vertices and indices.
  const auto indices = DisplacementMapClass::Build_Grid_Indices(16);
  // The first cell has the corners 0, 1, 16 and 17, and its two triangles share the edge from 1 to
  // 16.
  EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6), (std::vector<uint16_t>{1, 16, 0, 17, 16, 1}));
  BYTE* data = nullptr;
  ASSERT_EQ(dmap->Peek_Vertex_Buffer()->Lock(0, 0, &data, 0), D3D_OK);
  auto* vertices = reinterpret_cast<DisplacementMapClass::VertexStruct*>(data);
  // Vertex 17 is row 1, column 1. The grid spans -0.5 to 0.5 in 15 steps, so this is about -0.433.
  EXPECT_EQ(vertices[17].Position[0], 1.0f / 15.0f - 0.5f);
  EXPECT_EQ(vertices[255].DetailCoords[0], 4.0f);
  EXPECT_EQ(vertices[255].DetailCoords[1], 2.0f);
  dmap->Peek_Vertex_Buffer()->Unlock();

  // Counts the vertices whose fourth map coordinate is 1, the mark of a cell in view. Drawing
  // rewrites these marks in the vertex buffer, so the buffer is locked afresh for a count and
  // unlocked again before the next drawing.
  auto flagged = [&] {
    BYTE* bytes = nullptr;
    EXPECT_EQ(dmap->Peek_Vertex_Buffer()->Lock(0, 0, &bytes, 0), D3D_OK);
    const auto* v = reinterpret_cast<const DisplacementMapClass::VertexStruct*>(bytes);
    int count = 0;
    for (int i = 0; i < 256; ++i) count += v[i].MapCoords[3] == 1.0f ? 1 : 0;
    dmap->Peek_Vertex_Buffer()->Unlock();
    return count;
  };
  // Looking down on one corner of the land from close by: some cells, not all.
  Look(Vector3(-200, -200, 60), Vector3(-200, -200, 0));
  Camera->Apply();
  Draw_Land();
  const int near = flagged();
  EXPECT_GT(near, 0);
  EXPECT_LT(near, 256);
  EXPECT_EQ(Calls_With_Args("DrawIndexedPrimitive").front()[4], 450u) << "the grid, before any patch";
  // Looking up into the sky from high above: no cell.
  Look(Vector3(0, 0, 5000), Vector3(0, 0, 6000));
  Camera->Apply();
  Draw_Land();
  // Marks from the drawing before have to be wiped, not just added to, for this to reach zero.
  EXPECT_EQ(flagged(), 0);
}

TEST_F(LandDisplacementPosing, RegistrySizesAreClampedAndTheSwitchTurnsThePathOff) {
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(64, 64.0f, 10.0f, &Land_Slope), 4);
  // Written before the map is created, because the creation reads the sizes. The values are 1000
  // for the grid, 3000 for the texture and 16 for the rate.
  Folder.Write_Text("registry.ini",
                    "[Software\\Quillfen Studios\\Zeltrane\\Render\\DMap]\n"
                    "\"BaseTessellationSize\"=dword:000003E8\n"
                    "\"DisplacementMapSize\"=dword:00000BB8\n"
                    "\"TessellationRate\"=dword:00000010\n");
  ReportCapture reports;
  Create_Displacement_Map(Land->HeightMap.get(), 1.0f, 1.0f);
  DisplacementMapClass* dmap = Peek_Displacement_Map();
  ASSERT_TRUE(dmap->Is_Active());
  EXPECT_EQ(dmap->Get_Base_Tessellation_Size(), 256) << "c x c vertices stay within 16-bit indices";
  // 256 x 256 = 65536 vertices, whose highest index, 65535, is the last that 16 bits hold. One
  // more row would not fit.
  EXPECT_EQ(dmap->Get_Vertex_Count(), 65536);
  // 2048 is the largest power of two that does not exceed the 3000 asked for.
  EXPECT_EQ(dmap->Get_Displacement_Map_Size(), 2048) << "a power of two no wider than the device's textures";
  const auto indices = DisplacementMapClass::Build_Grid_Indices(256);
  EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 65535);

  // Replaces the whole file, so the sizes from before are gone and the switch is the one setting
  // left.
  Folder.Write_Text("registry.ini",
                    "[Software\\Quillfen Studios\\Zeltrane\\Render\\DMap]\n"
                    "\"DisplacementMappingEnabled\"=dword:00000000\n");
  wrapper_log::Log()->Clear();
  // Creating again without destroying first replaces the active map, and Peek then returns the
  // new, inactive one.
  Create_Displacement_Map(Land->HeightMap.get(), 1.0f, 1.0f);
  EXPECT_FALSE(Peek_Displacement_Map()->Is_Active());
  EXPECT_TRUE(wrapper_log::Calls("CreateVertexBuffer").empty());
}

TEST_F(LandDrawing, ADecorationFileGivesNamesAndRecordsThroughTheFileFactory) {
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(64, 64.0f, 10.0f, &Land_Slope), 4);
  std::vector<land_decorations::FileRecord> raw(2);
  raw[0].ProtoIndex = 1;
  raw[0].X = 3.0f;
  // Index 9 lies beyond the two names, so loading turns it into prototype 0.
  raw[1].ProtoIndex = 9;
  Folder.Write_Bytes("land0007.dcb", land_decorations::Write_Decoration_File({"FIR", "ROCK"}, raw));
  std::vector<std::string> names;
  std::vector<DecorationRecord> records;
  EXPECT_TRUE(Land->Load_Decorations(names, records, "land0007.dcb"));
  EXPECT_EQ(names, (std::vector<std::string>{"FIR", "ROCK"}));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].ProtoIndex, 1);
  EXPECT_EQ(records[0].Transform.Get_Translation().x, 3.0f);
  EXPECT_EQ(records[1].ProtoIndex, 0);
  // Missing, foreign and name-only files give nothing to bake.
  EXPECT_FALSE(Land->Load_Decorations(names, records, "land0008.dcb"));
  Folder.Write_Text("land0009.dcb", "not decorations at all");
  EXPECT_FALSE(Land->Load_Decorations(names, records, "land0009.dcb"));
  // The names of the first load are gone: a failed load must not leave old results for the caller
  // to bake.
  EXPECT_TRUE(names.empty());
  Folder.Write_Bytes("land0010.dcb", land_decorations::Write_Decoration_File({"FIR"}, {}));
  EXPECT_FALSE(Land->Load_Decorations(names, records, "land0010.dcb"));
  // The name was read, yet the call fails for want of records, so the return value decides and not
  // the list of names.
  EXPECT_EQ(names.size(), 1u);
  // No section for the land in "decoration.ini": the land stays bare.
  Folder.Write_Text("decoration.ini", "[3]\nNUM_DECOS=5\nNUM_PROTOS=1\nPROTO0=FIR\n");
  // The file has a section for land 3 alone, and its settings must not be taken for land 7.
  Land->Generate_Decorations(7);
  EXPECT_FALSE(Land->HasDecorations);
}

TEST_F(LandDrawing, PatchesOfFewerThanSixteenCellsStayAtLevelsTheyCanDraw) {
  // 4 cells a patch: levels 0..2 have lists, 3 and 4 none.
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(64, 64.0f, 1.0f, [](int, int) { return uint16_t(0); }), 16);
  // Each level halves the cells a side: 4, 2, 1. A level 3 would have less than one cell, so its
  // list is empty.
  EXPECT_GT(Land->LODIndexCounts[2], 0);
  EXPECT_EQ(Land->LODIndexCounts[3], 0);
  // From 900 units up the distance calls for a coarser level than these patches have, which brings
  // the limit into play.
  Look(Vector3(0.5f, 0.5f, 900.0f), Vector3(0.0f, 0.0f, 0.0f));
  Land->Update_Patches(Camera, 0);
  for (LandPatchClass* p : Land->Patches) EXPECT_EQ(p->LODLevel, 2);
  // Forced on for the whole grid, so that the count does not depend on what the camera sees.
  for (LandPatchClass* p : Land->Patches) p->Visible = true;
  Draw_Land();
  // 16 x 16 patches at one common level make one strip each and no seams. A patch at level 3 would
  // have an empty list and leave a gap.
  EXPECT_EQ(Calls_With_Args("DrawIndexedPrimitive").size(), 256u) << "every patch drawn, none left as a hole";
}

TEST_F(LandDrawing, AProjectorLaysTheTerrainUnderItsBoxWithDepthBias) {
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(64, 64.0f, 10.0f, &Land_Slope), 4);
  auto* projector = new TexProjectClass;
  projector->Init_Multiplicative();
  // A box 4 units wide and deep that reaches from 1 to 40 units in front of the projector. From a
  // height of 30 it covers the land, whose highest sample stands at 10.
  projector->Set_Ortho_Projection(-2.0f, 2.0f, -2.0f, 2.0f, 1.0f, 40.0f);
  Matrix3x4 down;
  down.Camera_Look_At(Vector3(0.5f, 0.5f, 30.0f), Vector3(0.5f, 0.5f, 0.0f), 0.0f);
  projector->Set_Transform(down);
  Land->Add_Projector(projector);
  // The test gives up its reference before the drawing, so the land has to hold one of its own.
  projector->Release_Ref();
  Draw_Land();
  const auto draws = Calls_With_Args("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u) << "no patch is visible: the overlay alone";
  EXPECT_EQ(draws[0][0], DRAW_LIST);
  EXPECT_GT(draws[0][4], 0u);
  // The overlay shares no vertices between triangles, so its vertex count follows from the
  // triangle count.
  EXPECT_EQ(draws[0][2], 3 * draws[0][4]) << "three points a triangle";
  std::vector<std::string> zbias;
  for (const std::string& c : wrapper_log::Calls("SetRenderState"))
    if (c.rfind("SetRenderState(47,", 0) == 0) zbias.push_back(c);
  EXPECT_EQ(zbias, (std::vector<std::string>{"SetRenderState(47, 1)", "SetRenderState(47, 0)"}));
  // Emptied by the space scene before its next refill: nothing laid.
  Land->Clear_Projectors();
  Draw_Land();
  // With the projectors cleared and no patch visible, the drawing must not send even an empty
  // batch.
  EXPECT_TRUE(Calls_With_Args("DrawIndexedPrimitive").empty());
}
