// A mesh loaded from a written mesh chunk, made through the asset manager and drawn headless
// through the OpenGL device by the mesh renderer: where its colour lands, and that a second
// instance sharing the model draws at its own place.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Qflib/chunkio.h"
#include "engine/core/assetmgr.h"
#include "engine/core/assetsub.h"
#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/matpass.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/dx8renderer.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"
#include "mesh_fixtures.h"
#include "mesh_pixels_fixture.h"
#include "platform/d3d8/d3d8.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/report_capture.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// A square of side 2 in the z = 0 plane facing +z, with its vertex colours baked in (prelit vertex
// set: drawn unlit), opaque and untextured.
Bytes Square_File(uint8_t r, uint8_t g, uint8_t b) {
  meshtest::MeshFile m;
  m.name = "Square";
  m.container = "";
  m.verts = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  m.tris = {{0, 1, 2}, {0, 2, 3}};
  m.attributes = 0x02000000u;
  MemoryFile file;
  ChunkWriterClass w(&file);
  w.Begin_Chunk(0);
  meshtest::Write_Mesh_Geometry(w, m);
  w.Begin_Chunk(0x24);
  meshtest::Write_Material_Info(w, 1, 1);
  meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 0)});
  w.Begin_Chunk(0x38);
  meshtest::Write_U32s(w, 0x3A, {0});
  std::vector<uint8_t> colors;
  for (int i = 0; i < 4; ++i) colors.insert(colors.end(), {r, g, b, 255});
  meshtest::Write_Bytes(w, 0x3B, colors);
  w.End_Chunk();
  w.End_Chunk();
  w.End_Chunk();
  return file.Data;
}

using pixels::Rgb;

class MeshAssetPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    meshtest::Open_Mesh_Device(WIDTH, HEIGHT);
    if (HasFatalFailure()) return;
    Camera = new CameraClass;
  }
  void TearDown() override {
    Camera->Release_Ref();
    meshtest::Close_Mesh_Device();
  }

  void Draw(const std::vector<RenderObjClass*>& objects, MaterialPassClass* pass = nullptr) {
    QF3D::Sync(Now += 16);
    QF3D::Begin_Render(true, true, Vector3(0, 0, 1));
    for (RenderObjClass* obj : objects) {
      RenderContextClass context(*Camera);
      if (pass) context.Push_Material_Pass(pass);
      QF3D::Render(*obj, context);
      if (pass) context.Pop_Material_Pass();
    }
    ASSERT_TRUE(Pixels.Read());
    QF3D::End_Render(true);
  }
  Rgb At(int x, int y) const { return Pixels.At(x, y); }
  static void Expect(const Rgb& got, const Rgb& want, const char* what) { pixels::Expect(got, want, what); }

  uint32_t Now = 0;
  ReportCapture Reports;
  CameraClass* Camera = nullptr;
  pixels::Frame Pixels{WIDTH, HEIGHT};
};

TEST_F(MeshAssetPixelsTest, ALoadedMeshDrawsWhereItStands) {
  meshtest::OpenableFile in(Square_File(255, 0, 0));
  QF3DAssetManager assets;
  ASSERT_TRUE(assets.Load_3D_Assets(in));
  RenderObjClass* left = assets.Create_Render_Obj("Square");
  RenderObjClass* right = assets.Create_Render_Obj("Square");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  left->Set_Position(Vector3(-2.5f, 0, -10));
  right->Set_Position(Vector3(2.5f, 0, -10));
  Draw({left, right});
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  Expect(At(WIDTH / 2, HEIGHT / 2), blue, "between the two");
  Expect(At(5, 5), blue, "corner");
  // The two squares sit symmetrically left and right of the centre.
  int first_red = -1, last_red = -1;
  for (int x = 0; x < WIDTH; ++x) {
    const Rgb p = At(x, HEIGHT / 2);
    if (p.r > 200 && p.b < 50) {
      if (first_red < 0) first_red = x;
      last_red = x;
    }
  }
  ASSERT_GE(first_red, 0) << "no red pixel on the middle row";
  EXPECT_LT(first_red, WIDTH / 2);
  EXPECT_GT(last_red, WIDTH / 2);
  EXPECT_NEAR(first_red + last_red, WIDTH - 1, 3);
  Expect(At(first_red + 2, HEIGHT / 2), red, "left square");
  Expect(At(last_red - 2, HEIGHT / 2), red, "right square");
  left->Release_Ref();
  right->Release_Ref();
}

TEST_F(MeshAssetPixelsTest, AnExtraMaterialPassIsDrawnOverTheMesh) {
  meshtest::OpenableFile in(Square_File(255, 0, 0));
  QF3DAssetManager assets;
  ASSERT_TRUE(assets.Load_3D_Assets(in));
  RenderObjClass* square = assets.Create_Render_Obj("Square");
  ASSERT_NE(square, nullptr);
  square->Set_Position(Vector3(0, 0, -10));
  // An additive, untextured, lit pass whose material glows green: red + green where the mesh is.
  auto* glow = new VertexMaterialClass;
  glow->Set_Diffuse(0, 0, 0);
  glow->Set_Ambient(0, 0, 0);
  glow->Set_Emissive(0, 1, 0);
  glow->Set_Lighting(true);
  Q3DShaderStruct record = meshtest::Shader_Record(1, 1, 0);
  ShaderClass additive;
  additive.Init_From_Q3D_Shader(record);
  MaterialPassClass* pass = new MaterialPassClass;
  pass->Set_Material(glow);
  pass->Set_Shader(additive.Get_Bits());
  const Rgb yellow{255, 255, 0}, blue{0, 0, 255};
  Draw({square}, pass);
  Expect(At(WIDTH / 2, HEIGHT / 2), yellow, "the pass over the mesh");
  Expect(At(5, 5), blue, "corner");
  // With a cull volume the pass draws the triangles the volume selects through a reserved range
  // of indices; a model without a box tree takes every triangle facing the projector.
  const OrientedBoxClass volume(Vector3(0, 0, -10), Vector3(5, 5, 5), Matrix3());
  pass->Set_Cull_Volume(&volume);
  Draw({square}, pass);
  Expect(At(WIDTH / 2, HEIGHT / 2), yellow, "the culled pass over the mesh");
  Expect(At(5, 5), blue, "corner");
  pass->Set_Cull_Volume(nullptr);
  pass->Release_Ref();
  glow->Release_Ref();
  square->Release_Ref();
}

}  // namespace
