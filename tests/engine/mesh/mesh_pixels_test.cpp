// Meshes drawn headless through the OpenGL device by the batching renderer: an opaque quad over the
// background, and a blended (additive) quad in front of it (added) and behind it (hidden), the
// blended one going through the sorting renderer after the opaque geometry.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Qflib/chunkio.h"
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
#include "mesh_fixtures.h"
#include "mesh_render_util.h"
#include "platform/d3d8/d3d8.h"
#include "tests/support/chunk_buffer.h"

namespace {

// Loads small quads from in-memory mesh chunks, renders them and checks single pixels of the
// result. Each test hands its meshes to the scene with Add, calls Draw to render a frame and copy
// the back buffer into Pixels, then compares colours through At and Expect. Pixels holds the
// latest frame read, so a check describes the last Draw, and moving a mesh shows only after
// another one.
constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

struct Rgb {
  int r, g, b;
};

// A 2 x 2 quad facing +z in one colour (RGBA), with one shader of the given blend.
MeshClass* Quad_Mesh(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint8_t src_blend, uint8_t dst_blend) {
  meshtest::MeshFile m;
  m.verts = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  m.tris = {{0, 1, 2}, {2, 3, 0}};
  meshtest::MeshPtr mesh = meshtest::Load_Mesh(m, [=](ChunkWriterClass& w) {
    meshtest::Write_Material_Info(w, 1, 1);
    meshtest::Write_Shaders(w, {meshtest::Shader_Record(src_blend, dst_blend, 0)});
    w.Begin_Chunk(0x38);
    meshtest::Write_U32s(w, 0x3A, {0});
    // The same RGBA value is written four times, once for each of the quad's vertices.
    meshtest::Write_Bytes(w, 0x3B, {r, g, b, a, r, g, b, a, r, g, b, a, r, g, b, a});
    w.End_Chunk();
  });
  // Gives up the smart pointer's ownership, so the caller must release the mesh or pass it to Add.
  return mesh.release();
}

class MeshPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFMath::Is_Initialized()) QFMath::Init();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
    ShaderClass::Install_Hooks();
    VertexMaterialClass::Install_Hooks();
    SortingRenderer::Install_Hooks();
    DX8MeshRenderer::Install_Hooks();
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
    // Kept so that TearDown can put the sorting setting back.
    WasSorting = QF3D::Is_Sorting_Enabled();
    QF3D::Enable_Sorting(true);
    Scene = new SceneClass;
    Camera = new CameraClass;
  }
  void TearDown() override {
    // The scene and camera are let go while the device is still up; the hooks are removed only
    // after Shutdown.
    Scene->Remove_All_Render_Objects();
    Scene->Release_Ref();
    Camera->Release_Ref();
    QF3D::Enable_Sorting(WasSorting);
    QF3D::Shutdown();
    DX8MeshRenderer::Remove_Hooks();
    SortingRenderer::Remove_Hooks();
    VertexMaterialClass::Remove_Hooks();
    ShaderClass::Remove_Hooks();
    DX8Hooks = DX8DeviceHooks{};
    QF3DHooks = QF3DEngineHooks{};
  }

  // Uses up the caller's reference, leaving the mesh to the scene. A test that needs the mesh
  // afterwards must call Add_Ref first.
  void Add(MeshClass* mesh, float z) {
    mesh->Set_Position(Vector3(0.0f, 0.0f, z));
    Scene->Add_Render_Object(mesh);
    mesh->Release_Ref();
  }

  void Draw() {
    QF3D::Begin_Render(true, true, Vector3(0, 0, 1));
    QF3D::Render(Scene, Camera);
    QF3D::End_Render(false);
    ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), Pixels.data(), WIDTH, HEIGHT));
  }
  Rgb At(int x, int y) const {
    // Rows are stored one after another: At(400, 300) reads element 300 * 800 + 400 = 240400.
    const uint32_t p = Pixels[size_t(y) * WIDTH + size_t(x)];
    // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0x00FF0000 gives {255, 0,
    // 0}. The top byte is ignored.
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
  }
  static void Expect(const Rgb& got, const Rgb& want, const char* what) {
    // Each channel may differ by up to 3: for a wanted 255, 252 passes and 251 fails.
    EXPECT_LE(std::abs(got.r - want.r), 3) << what << " red " << got.r;
    EXPECT_LE(std::abs(got.g - want.g), 3) << what << " green " << got.g;
    EXPECT_LE(std::abs(got.b - want.b), 3) << what << " blue " << got.b;
  }

  SceneClass* Scene = nullptr;
  CameraClass* Camera = nullptr;
  bool WasSorting = true;
  std::vector<uint32_t> Pixels = std::vector<uint32_t>(size_t(WIDTH) * HEIGHT);
};

}  // namespace

TEST_F(MeshPixels, OpaqueQuadOverTheBackground) {
  Add(Quad_Mesh(255, 0, 0, 255, 1, 0), -5.0f);
  Draw();
  Expect(At(WIDTH / 2, HEIGHT / 2), {255, 0, 0}, "centre");
  Expect(At(5, 5), {0, 0, 255}, "corner");
  // Drawn again the next frame from the registered buffers.
  Draw();
  Expect(At(WIDTH / 2, HEIGHT / 2), {255, 0, 0}, "second frame");
}

TEST_F(MeshPixels, BlendedQuadInFrontAddsAndBehindIsHidden) {
  Add(Quad_Mesh(255, 0, 0, 255, 1, 0), -5.0f);
  MeshClass* glass = Quad_Mesh(0, 255, 0, 255, 1, 1);  // added to what lies behind
  // Keeps glass valid past Add, since the test moves it later.
  glass->Add_Ref();
  Add(glass, -3.0f);
  ASSERT_TRUE(glass->Peek_Model()->Get_Flag(MeshGeometryClass::SORT));
  Draw();
  // Red (255, 0, 0) plus green (0, 255, 0) gives yellow.
  Expect(At(WIDTH / 2, HEIGHT / 2), {255, 255, 0}, "glass in front");

  // The camera looks down -z, so -7 lies beyond the red quad at -5 and the depth test rejects the
  // green there.
  glass->Set_Position(Vector3(0.0f, 0.0f, -7.0f));
  Draw();
  Expect(At(WIDTH / 2, HEIGHT / 2), {255, 0, 0}, "glass behind");
  glass->Release_Ref();
}
