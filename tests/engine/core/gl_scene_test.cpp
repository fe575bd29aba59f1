// A whole frame through the OpenGL device, headless: a scene with a directional light and two quads
// (one facing the light, one facing away) seen through a camera, first clear, then in fog. The
// shader module and the vertex material do not exist yet: the test brings stand-ins that send the
// states a lit, untextured, fogged pass needs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core_test_util.h"
#include "engine/core/camera.h"
#include "engine/core/light.h"
#include "engine/core/scene.h"
#include "engine/device/dx8indexbuffer.h"
#include "engine/device/dx8vertexbuffer.h"

namespace {

constexpr int WIDTH = 800;
constexpr int HEIGHT = 600;

// A white diffuse material without ambient or emissive light.
struct WhiteMaterial : VertexMaterialBaseClass {
  void Apply() override {
    D3DMATERIAL8 m{};
    m.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    DX8Wrapper::_Get_D3D_Device8()->SetMaterial(&m);
    DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, TRUE);
    DX8Wrapper::Set_DX8_Render_State(D3DRS_COLORVERTEX, FALSE);
    DX8Wrapper::Set_DX8_Render_State(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    DX8Wrapper::Set_DX8_Render_State(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  }
};

// The shader word's states: depth-tested, opaque, untextured, linear vertex fog from the scene over
// the distance from the camera (range fog, as the wrapper sets up where the device has it).
void Apply_Test_Shader(uint32_t) {
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_TRUE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZWRITEENABLE, TRUE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_NONE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHABLENDENABLE, FALSE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGENABLE, DX8Wrapper::Get_Fog_Enable() ? TRUE : FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGCOLOR, DX8Wrapper::Get_Fog_Color());
  DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_RANGEFOGENABLE, TRUE);
}

// A square of half size 1.5 in the object's XY plane, its normal along the object's +Z.
class Quad : public RenderObjClass {
 public:
  explicit Quad(WhiteMaterial* material) : Material(material) {}
  void Render(RenderContextClass&) override {
    DX8Wrapper::Set_Transform(D3DTS_WORLD, Matrix4(Get_Transform()));
    DX8Wrapper::Set_Material(Material);
    DX8Wrapper::Set_Shader(1);
    VertexBufferLockClass vertices(BUFFER_TYPE_DYNAMIC_DX8, SORTING_FVF, 4);
    IndexBufferLockClass indices(BUFFER_TYPE_DYNAMIC_DX8, 6);
    {
      VertexBufferLockClass::WriteLockClass v(&vertices);
      IndexBufferLockClass::WriteLockClass i(&indices);
      const float corners[4][2] = {{-1.5f, -1.5f}, {-1.5f, 1.5f}, {1.5f, 1.5f}, {1.5f, -1.5f}};
      for (int k = 0; k < 4; ++k)
        v.Get_Formatted_Vertex_Array()[k] = {corners[k][0], corners[k][1], 0, 0, 0, 1, 0xFFFFFFFFu, 0, 0, 0, 0};
      const unsigned short order[6] = {0, 1, 2, 0, 2, 3};
      for (int k = 0; k < 6; ++k) i.Get_Index_Array()[k] = order[k];
    }
    DX8Wrapper::Set_Dynamic_Vertex_Buffer(vertices);
    DX8Wrapper::Set_Dynamic_Index_Buffer(indices);
    DX8Wrapper::Draw_Triangles(0, 2, 0, 4);
    ++Renders;
  }
  void Get_Local_Bounding_Sphere(SphereClass& s) const override { s = SphereClass({0, 0, 0}, 2.2f); }
  WhiteMaterial* Material;
  int Renders = 0;
};

using coretest::Expect_Color;
using coretest::Pixel;
using coretest::Rgb;
static_assert(WIDTH == coretest::FRAME_WIDTH && HEIGHT == coretest::FRAME_HEIGHT);

}  // namespace

TEST(GLScene, LitQuadsThroughACameraWithFog) {
  coretest::Ensure_Math();
  DX8Hooks = DX8DeviceHooks{};
  QF3DHooks = QF3DEngineHooks{};
  DX8Hooks.Apply_Shader = &Apply_Test_Shader;
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  ASSERT_EQ(QF3D::Init(nullptr), 0);
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);

  WhiteMaterial* material = new WhiteMaterial;
  SceneClass* scene = new SceneClass;
  scene->Set_Ambient_Light(Vector3(0.5f, 0.5f, 0.5f));  // the material takes no ambient light
  CameraClass* camera = new CameraClass;

  Quad* facing = new Quad(material);
  facing->Set_Position(Vector3(-3, 0, -10));
  Quad* away = new Quad(material);
  Matrix3x4 turned;
  turned.Rotate_Y(3.1415927f);
  turned.Set_Translation(Vector3(3, 0, -10));
  away->Set_Transform(turned);
  Quad* behind = new Quad(material);  // behind the camera: culled, never drawn
  behind->Set_Position(Vector3(0, 0, 10));
  LightClass* light = new LightClass(LightClass::DIRECTIONAL);
  Matrix3x4 down_the_view;
  down_the_view.Rotate_X(3.1415927f);  // shines along -Z, away from the camera
  light->Set_Transform(down_the_view);
  light->Set_Diffuse(Vector3(1, 0, 0));
  light->Set_Ambient(Vector3(0, 0, 0));
  for (RenderObjClass* obj : std::initializer_list<RenderObjClass*>{facing, away, behind, light})
    scene->Add_Render_Object(obj);

  // Screen positions of the two quads' centres and of a corner of the background.
  Vector3 ndc;
  camera->Project(ndc, Vector3(-3, 0, -10));
  const int lit_x = int((ndc.x + 1.0f) * 0.5f * WIDTH);
  const int unlit_x = WIDTH - lit_x;
  const int mid_y = HEIGHT / 2;
  std::vector<uint32_t> px(size_t(WIDTH) * HEIGHT);

  // Frame 1: no fog. The facing quad is lit red, the other one black.
  QF3D::Sync(16);
  QF3D::Begin_Render(true, true, Vector3(0, 1, 0));
  QF3D::Render(scene, camera);
  ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), px.data(), WIDTH, HEIGHT));
  Expect_Color(Pixel(px, lit_x, mid_y), {255, 0, 0}, "lit quad");
  Expect_Color(Pixel(px, unlit_x, mid_y), {0, 0, 0}, "unlit quad");
  Expect_Color(Pixel(px, 5, 5), {0, 255, 0}, "background");
  QF3D::End_Render(true);
  EXPECT_EQ(behind->Renders, 0);
  EXPECT_EQ(facing->Renders, 1);

  // Frame 2: blue linear fog from 0 to 20 over the distance from the camera. Fog is worked out at
  // the vertices; a quad's centre lies half way along its diagonal from corner (-1.5, -1.5) to
  // (1.5, 1.5), so it takes the mean of those corners' fog.
  auto fog_at_centre = [](float x) {
    const float d0 = std::sqrt((x - 1.5f) * (x - 1.5f) + 2.25f + 100.0f);
    const float d2 = std::sqrt((x + 1.5f) * (x + 1.5f) + 2.25f + 100.0f);
    return ((20.0f - d0) + (20.0f - d2)) / 40.0f;
  };
  const float f = fog_at_centre(-3.0f);  // the same for the quad at +3
  const int object = int(f * 255.0f), fog = int((1.0f - f) * 255.0f);
  scene->Set_Fog_Enable(true);
  scene->Set_Fog_Color(Vector3(0, 0, 1));
  scene->Set_Fog_Range(0.0f, 20.0f);
  QF3D::Sync(32);
  QF3D::Begin_Render(true, true, Vector3(0, 1, 0));
  QF3D::Render(scene, camera);
  ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), px.data(), WIDTH, HEIGHT));
  Expect_Color(Pixel(px, lit_x, mid_y), {object, 0, fog}, "lit quad in fog");
  Expect_Color(Pixel(px, unlit_x, mid_y), {0, 0, fog}, "unlit quad in fog");
  // A point farther in: nearer the quad's far-left corner, more fog.
  EXPECT_GT(Pixel(px, lit_x - 40, mid_y - 40).b, fog);
  Expect_Color(Pixel(px, 5, 5), {0, 255, 0}, "background in fog");
  QF3D::End_Render(true);
  EXPECT_FALSE(DX8Wrapper::Is_Device_Lost());

  scene->Release_Ref();
  for (RenderObjClass* obj : std::initializer_list<RenderObjClass*>{facing, away, behind, light, camera})
    obj->Release_Ref();
  QF3D::Shutdown();
  material->Release_Ref();
  DX8Hooks = DX8DeviceHooks{};
}
