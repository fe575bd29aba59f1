// The client's hooks on the OpenGL device, headless: every engine hook installed before the device is
// made, a mesh gadget of an interface drawn through the interface view and picked where it shows,
// colours read from a palette texture, and the textured quads of dynamic windows.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Qflib/chunkio.h"
#include "app/Client/client_hooks.h"
#include "app/Client/dynawin_elements.h"
#include "app/Client/interface_scene.h"
#include "app/Client/interface_view.h"
#include "app/Client/render_obj_gadget.h"
#include "app/shared/ro_funcs.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/matinfo.h"
#include "engine/mesh/mesh.h"
#include "platform/d3d8/d3d8.h"
#include "tests/engine/mesh/mesh_fixtures.h"
#include "tests/support/chunk_buffer.h"
#include "tests/support/pixel_frame.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

class ClientHooksPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    SavedDevice = DX8Hooks;
    SavedEngine = QF3DHooks;
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    Install_Client_Engine_Hooks();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
  }
  void TearDown() override {
    QF3D::Shutdown();
    Remove_Client_Engine_Hooks();
    DX8Hooks = SavedDevice;
    QF3DHooks = SavedEngine;
  }
  pixels::Rgb At(int x, int y) const { return Pixels.At(x, y); }

  DX8DeviceHooks SavedDevice;
  QF3DEngineHooks SavedEngine;
  pixels::Frame Pixels{WIDTH, HEIGHT};
};

using pixels::Expect;

// A square of side 2 * half interface units facing the interface camera, in one vertex colour.
MeshClass* Square_Mesh(float half, uint8_t r, uint8_t g, uint8_t b) {
  meshtest::MeshFile m;
  m.verts = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
  m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  m.tris = {{0, 1, 2}, {2, 3, 0}};
  m.box_min = Vector3(-half, -half, 0);
  m.box_max = Vector3(half, half, 0);
  MemoryFile in(meshtest::Mesh_Bytes(m, [=](ChunkWriterClass& w) {
    meshtest::Write_Material_Info(w, 1, 1);
    meshtest::Write_Shaders(w, {meshtest::Shader_Record(1, 0, 0)});
    w.Begin_Chunk(0x38);
    meshtest::Write_U32s(w, 0x3A, {0});
    meshtest::Write_Bytes(w, 0x3B, {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255});
    w.End_Chunk();
  }));
  ChunkReaderClass reader(&in);
  EXPECT_TRUE(reader.Open_Chunk());
  auto* mesh = new MeshClass;
  EXPECT_EQ(mesh->Load_Q3D(reader), 0);
  return mesh;
}

// A texture of one row whose texel i has red i * 4 (steps the 4-bit formats keep apart at the ends).
TextureClass* Palette_Texture(int width) {
  auto* surface = new SurfaceClass(unsigned(width), 1, TF_A8R8G8B8);
  int pitch = 0;
  auto* row = static_cast<uint8_t*>(surface->Lock(&pitch));
  EXPECT_NE(row, nullptr);
  for (int i = 0; row != nullptr && i < width; ++i) {
    const uint8_t red = i == width - 1 ? 255 : 0;
    const uint8_t green = i == 0 ? 255 : 0;
    const uint32_t argb = 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | 0x00u;
    std::memcpy(row + 4 * i, &argb, 4);
  }
  surface->Unlock();
  auto* texture = new TextureClass(surface, 1);
  surface->Release_Ref();
  return texture;
}

// Drawn last, in the view's top scene: reads the frame before the view presents it.
class FrameReader : public RenderObjClass {
 public:
  explicit FrameReader(pixels::Frame& frame) : Frame(frame) {}
  void Render(RenderContextClass&) override { Read = Frame.Read(); }
  pixels::Frame& Frame;
  bool Read = false;
};

class Panel : public InterfaceClass {
 public:
  explicit Panel(ViewClass* view) : InterfaceClass(view) {}
};

TEST_F(ClientHooksPixels, MeshGadgetOfAnInterfaceDrawsThroughTheViewAndIsPickedWhereItShows) {
  UIViewClass view;
  ASSERT_TRUE(view.Init());
  // 800 x 600 pixels over 640 x 480 interface units: a square of 80 units at (160, 0) covers pixels
  // 550..650 across and 250..350 down.
  MeshClass* square = Square_Mesh(40.0f, 255, 0, 0);
  square->Set_Position(Vector3(160.0f, 0.0f, 0.0f));
  auto* gadget = new RenderObjGadgetClass(square, 0xFFFF);
  square->Release_Ref();
  auto* panel = new Panel(&view);
  panel->Add_Gadget(gadget, 7);
  panel->Set_View(&view, true);
  auto* reader = new FrameReader(Pixels);
  view.Get_Top_Scene()->Add_Render_Object(reader);

  view.Render(true);
  ASSERT_TRUE(reader->Read);
  Expect(At(600, 300), {255, 0, 0}, "the gadget's mesh");
  Expect(At(600, 230), {0, 0, 0}, "above it");
  Expect(At(520, 300), {0, 0, 0}, "left of it");
  Expect(At(200, 300), {0, 0, 0}, "the other half of the screen");

  // The gadget's hit test casts the screen ray at the mesh.
  EXPECT_TRUE(gadget->Hit_Test(600.0f / WIDTH, 300.0f / HEIGHT));
  EXPECT_FALSE(gadget->Hit_Test(200.0f / WIDTH, 300.0f / HEIGHT));

  // Hidden, it leaves the scene; shown again, it draws from the registered buffers.
  gadget->Set_Hidden(true);
  reader->Read = false;
  view.Render(true);
  ASSERT_TRUE(reader->Read);
  Expect(At(600, 300), {0, 0, 0}, "hidden");
  gadget->Set_Hidden(false);
  view.Render(true);
  Expect(At(600, 300), {255, 0, 0}, "shown again");

  view.Get_Top_Scene()->Remove_Render_Object(reader);
  reader->Release_Ref();

  panel->Set_View(nullptr, false);
  panel->Release_Ref();
  view.Shutdown();
}

TEST_F(ClientHooksPixels, PaletteTexelsReadAtTheirColumn) {
  TextureClass* palette = Palette_Texture(64);
  auto* mesh = new DynamicMeshClass(2, 4);
  mesh->Set_Texture(palette);
  struct Case {
    float u;
    RenderObjColor want;
  } cases[] = {{0.0f, {0, 1, 0, 1}}, {0.999f, {1, 0, 0, 1}}, {1.5f, {1, 0, 0, 1}}, {0.5f, {0, 0, 0, 1}}};
  for (const Case& c : cases) {
    const RenderObjColor got = Get_Render_Obj_Texel(mesh, c.u, 0.0f);
    EXPECT_NEAR(got.R, c.want.R, 0.02f) << "u " << c.u;
    EXPECT_NEAR(got.G, c.want.G, 0.02f) << "u " << c.u;
    EXPECT_NEAR(got.B, c.want.B, 0.02f) << "u " << c.u;
  }
  mesh->Release_Ref();
  palette->Release_Ref();
}

TEST_F(ClientHooksPixels, DynamicWindowQuadIsTheTexturedIconQuad) {
  TextureClass* texture = Palette_Texture(4);
  RenderObjClass* quad = Get_DynaWin_Quad_Hooks().Make_Quad(texture, 33.0f, 20.0f);
  ASSERT_NE(quad, nullptr);
  auto* mesh = dynamic_cast<DynamicMeshClass*>(quad);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->Get_Num_Vertices(), 4);
  EXPECT_EQ(mesh->Get_Num_Polys(), 2);
  // An odd width loses its half unit: corners at +-16 across, +-10 up.
  const float want[4][2] = {{-16, -10}, {16, -10}, {-16, 10}, {16, 10}};
  for (int i = 0; i < 4; ++i) {
    float x = 0, y = 0, z = 0;
    mesh->Get_Vertex(i, x, y, z);
    EXPECT_FLOAT_EQ(x, want[i][0]) << "vertex " << i;
    EXPECT_FLOAT_EQ(y, want[i][1]) << "vertex " << i;
  }
  EXPECT_EQ(mesh->Peek_Material_Info()->Peek_Texture(0), texture);
  EXPECT_EQ(mesh->Peek_Model()->Peek_Material_Desc()->Get_Single_Shader(0).Get_Bits(), 0x94037u);
  quad->Release_Ref();
  texture->Release_Ref();
}

}  // namespace
