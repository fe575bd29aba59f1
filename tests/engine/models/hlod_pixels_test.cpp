// An HLOD of two mesh levels, loaded from written chunks through the asset manager and drawn headless
// through the OpenGL device: the LOD optimizer picks the coarse red square when the model is far and
// the fine green one (many triangles) when it is near, and the pixels show the level drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/scene.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/dx8renderer.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"
#include "engine/models/hanim.h"
#include "engine/models/hlod.h"
#include "engine/models/htree.h"
#include "engine/models/predlod.h"
#include "hlod_fixtures.h"
#include "platform/d3d8/d3d8.h"
#include "tests/engine/mesh/mesh_fixtures.h"
#include "tests/engine/mesh/mesh_pixels_fixture.h"
#include "tests/support/report_capture.h"

namespace {

constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;

// A square of side 2 in the z = 0 plane facing +z, cut into n x n cells (2 n n triangles), with its
// vertex colours baked in (drawn unlit), opaque and untextured.
void Write_Square(ChunkWriterClass& w, const char* name, int n, uint8_t r, uint8_t g, uint8_t b) {
  meshtest::MeshFile m;
  m.name = name;
  m.container = "";
  for (int y = 0; y <= n; ++y)
    for (int x = 0; x <= n; ++x) m.verts.push_back(Vector3(-1.0f + 2.0f * x / n, -1.0f + 2.0f * y / n, 0));
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const uint32_t a = uint32_t(y * (n + 1) + x), c = a + uint32_t(n + 1);
      m.tris.push_back({a, a + 1, c + 1});
      m.tris.push_back({a, c + 1, c});
    }
  }
  m.attributes = 0x02000000u;
  w.Begin_Chunk(0);
  meshtest::Write_Mesh_Geometry(w, m);
  w.Begin_Chunk(0x24);
  meshtest::Write_Material_Info(w, 1, 1);
  meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 0)});
  w.Begin_Chunk(0x38);
  meshtest::Write_U32s(w, 0x3A, {0});
  std::vector<uint8_t> colors;
  for (size_t i = 0; i < m.verts.size(); ++i) colors.insert(colors.end(), {r, g, b, 255});
  meshtest::Write_Bytes(w, 0x3B, colors);
  w.End_Chunk();
  w.End_Chunk();
  w.End_Chunk();
}

class HLODPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    meshtest::Open_Mesh_Device(WIDTH, HEIGHT);
    if (HasFatalFailure()) return;
    HTreeClass::Install_Asset_Hooks();
    HAnimClass::Install_Asset_Hooks();
    HLODClass::Install_Asset_Hooks();
    PredictiveLODOptimizerClass::Install_Hooks();
    Camera = new CameraClass;
    Scene = new SceneClass;
  }
  void TearDown() override {
    Scene->Release_Ref();
    Camera->Release_Ref();
    PredictiveLODOptimizerClass::Free();
    PredictiveLODOptimizerClass::Remove_Hooks();
    HLODClass::Remove_Asset_Hooks();
    meshtest::Close_Mesh_Device();
  }

  // One view: the visibility pass registers the model, the optimizer fits the budget, the scene draws.
  void Draw(float budget) {
    QF3D::Sync(Now += 16);
    QF3D::Begin_Render(true, true, Vector3(0, 0, 1));
    PredictiveLODOptimizerClass::Clear();
    Scene->Visibility_Check(Camera);
    PredictiveLODOptimizerClass::Optimize_LODs(budget);
    QF3D::Render(Scene, Camera);
    ASSERT_TRUE(Pixels.Read());
    QF3D::End_Render(true);
  }
  void Expect_Centre(int r, int g, int b, const char* what) const {
    pixels::Expect(Pixels.At(WIDTH / 2, HEIGHT / 2), {r, g, b}, what);
  }

  uint32_t Now = 0;
  ReportCapture Reports;
  CameraClass* Camera = nullptr;
  SceneClass* Scene = nullptr;
  pixels::Frame Pixels{WIDTH, HEIGHT};
};

TEST_F(HLODPixelsTest, TheOptimizerDrawsTheFineLevelNearAndTheCoarseOneFar) {
  MemoryFile file;
  {
    ChunkWriterClass w(&file);
    animtest::Write_Skel(w);
    Write_Square(w, "Coarse", 1, 255, 0, 0);
    Write_Square(w, "Fine", 6, 0, 255, 0);
    hlodtest::Write_HLOD(w, "Tile", "Skel", {{{{"Coarse", 0}}}, {{{"Fine", 0}}}});
  }
  treetest::OpenableFile in(file.Data);
  QF3DAssetManager assets;
  ASSERT_TRUE(assets.Load_3D_Assets(in));
  auto* tile = static_cast<HLODClass*>(assets.Create_Render_Obj("Tile"));
  ASSERT_NE(tile, nullptr);
  ASSERT_EQ(tile->Get_Lod_Count(), 2);
  EXPECT_FLOAT_EQ(tile->Get_Base_Cost(1), 72.0f);
  Scene->Add_Render_Object(tile);

  // The coarse level may be drawn up to the screen size halfway (geometrically) between the two spots.
  tile->Set_Position(Vector3(0, 0, -4));
  const float near_size = tile->Get_Screen_Size(*Camera);
  tile->Set_Position(Vector3(0, 0, -40));
  const float far_size = tile->Get_Screen_Size(*Camera);
  ASSERT_GT(near_size, far_size);
  tile->Set_Max_Screen_Size(0, std::sqrt(near_size * far_size));

  // A budget below the fine level's cost: far away the coarse level stays.
  Draw(20.0f);
  EXPECT_EQ(tile->Get_LOD_Level(), 0);
  Expect_Centre(255, 0, 0, "far: coarse red");
  // Near, the coarse level is too coarse for the size: the fine level is drawn whatever the budget.
  tile->Set_Position(Vector3(0, 0, -4));
  Draw(20.0f);
  EXPECT_EQ(tile->Get_LOD_Level(), 1);
  Expect_Centre(0, 255, 0, "near: fine green");
  // Far again with room in the budget: the optimizer buys the fine level.
  tile->Set_Position(Vector3(0, 0, -40));
  tile->Set_LOD_Level(0);
  Draw(1000.0f);
  EXPECT_EQ(tile->Get_LOD_Level(), 1);
  Expect_Centre(0, 255, 0, "far with a large budget: fine green");
  Scene->Remove_Render_Object(tile);
  tile->Release_Ref();
}

}  // namespace
