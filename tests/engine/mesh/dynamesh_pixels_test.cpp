// Dynamic meshes drawn headless through the OpenGL device: two quads of their own vertex colours
// over the background, and a blended quad that the sorting renderer draws over an opaque one.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/bitmap2d.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/core/qf3d.h"
#include "engine/core/qf3d_hooks.h"
#include "engine/core/scene.h"
#include "engine/device/dx8hooks.h"
#include "engine/device/dx8wrapper.h"
#include "engine/math/qfmath.h"
#include "engine/mesh/dx8renderer.h"
#include "engine/mesh/dynamesh.h"
#include "engine/mesh/shader.h"
#include "engine/mesh/sortingrenderer.h"
#include "engine/mesh/vertmat.h"
#include "platform/d3d8/d3d8.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

struct Rgb {
  int r, g, b;
};

// A quad from (x, y) to (x + w, y + h) at depth 0 in one colour, unlit and untextured.
void Quad(DynamicMeshClass& mesh, float x, float y, float w, float h, const Vector4& color) {
  mesh.Set_Color(color);
  mesh.Begin_Tri_Strip();
  const float xs[4] = {x, x + w, x, x + w}, ys[4] = {y, y, y + h, y + h};
  for (int k = 0; k < 4; ++k) {
    mesh.Location(xs[k], ys[k], 0.0f);
    mesh.End_Vertex();
  }
  mesh.End_Tri_Strip();
}

DynamicMeshClass* Unlit_Mesh(ShaderClass shader) {
  auto* mesh = new DynamicMeshClass(8, 16);
  VertexMaterialClass* unlit = VertexMaterialClass::Get_Preset(VertexMaterialClass::PRESET_VERTEX_COLOR);
  mesh->Set_Vertex_Material(unlit);
  if (unlit) unlit->Release_Ref();
  mesh->Set_Shader(shader);
  return mesh;
}

class DynamicMeshPixels : public ::testing::Test {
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
    WasSorting = QF3D::Is_Sorting_Enabled();
    QF3D::Enable_Sorting(true);
    Scene = new SceneClass;
    Camera = new CameraClass;
  }
  void TearDown() override {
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

  void Add(DynamicMeshClass* mesh, float z) {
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
    const uint32_t p = Pixels[size_t(y) * WIDTH + size_t(x)];
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
  }
  static void Expect(const Rgb& got, const Rgb& want, const char* what) {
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

TEST_F(DynamicMeshPixels, QuadsInTheirVertexColours) {
  DynamicMeshClass* mesh = Unlit_Mesh(ShaderClass::Preset_Opaque_Untextured);
  Quad(*mesh, -2.0f, -1.0f, 2.0f, 2.0f, Vector4(1, 0, 0, 1));  // left: red
  Quad(*mesh, 0.0f, -1.0f, 2.0f, 2.0f, Vector4(0, 1, 0, 1));   // right: green
  Add(mesh, -5.0f);
  Draw();
  Expect(At(WIDTH / 2 - 40, HEIGHT / 2), {255, 0, 0}, "left");
  Expect(At(WIDTH / 2 + 40, HEIGHT / 2), {0, 255, 0}, "right");
  Expect(At(5, 5), {0, 0, 255}, "corner");
}

TEST_F(DynamicMeshPixels, SortedBlendedQuadOverAnOpaqueOne) {
  DynamicMeshClass* back = Unlit_Mesh(ShaderClass::Preset_Opaque_Untextured);
  Quad(*back, -1.0f, -1.0f, 2.0f, 2.0f, Vector4(1, 0, 0, 1));
  Add(back, -5.0f);
  DynamicMeshClass* glass = Unlit_Mesh(ShaderClass::Preset_Additive_Untextured);
  Quad(*glass, -1.0f, -1.0f, 2.0f, 2.0f, Vector4(0, 1, 0, 1));
  glass->Peek_Model()->Set_Flag(MeshGeometryClass::SORT, true);
  Add(glass, -3.0f);
  Draw();
  Expect(At(WIDTH / 2, HEIGHT / 2), {255, 255, 0}, "glass over red");
}

TEST_F(DynamicMeshPixels, ScreenMeshesDrawAsDynamicMeshesAsTheyDrewThemselves) {
  // Left half red, right half green, in screen coordinates over the whole target.
  DynamicScreenMeshClass screen(4, 8);
  screen.Set_Shader(ShaderClass::Preset_Opaque_Untextured.Get_Bits());
  const float lefts[2] = {0.0f, 0.5f};
  const uint32_t colors[2] = {0xFFFF0000u, 0xFF00FF00u};
  for (int q = 0; q < 2; ++q) {
    screen.Color(colors[q]);
    screen.Begin_Tri_Strip();
    screen.Location(lefts[q], 0.0f);
    screen.Location(lefts[q] + 0.5f, 0.0f);
    screen.Location(lefts[q], 1.0f);
    screen.Location(lefts[q] + 0.5f, 1.0f);
    screen.End_Tri_Strip();
  }
  RenderContextClass context(*Camera);
  auto draw = [&] {
    QF3D::Begin_Render(true, true, Vector3(0, 0, 1));
    DX8Wrapper::Set_Transform(D3DTS_VIEW, Matrix4());
    DX8Wrapper::Set_Transform(D3DTS_PROJECTION, Matrix4());
    screen.Render(context);
    QF3D::End_Render(false);
    ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), Pixels.data(), WIDTH, HEIGHT));
  };
  for (bool hooked : {false, true}) {
    if (hooked) DynamicMeshClass::Install_Hooks();
    ASSERT_EQ(DynamicScreenMeshClass::Draw_Hook != nullptr, hooked);
    draw();
    const char* what = hooked ? "as a dynamic mesh" : "by itself";
    Expect(At(WIDTH / 4, HEIGHT / 2), {255, 0, 0}, what);
    Expect(At(3 * WIDTH / 4, HEIGHT / 2), {0, 255, 0}, what);
  }
  DynamicMeshClass::Remove_Hooks();
  EXPECT_EQ(DynamicScreenMeshClass::Draw_Hook, nullptr);
}
