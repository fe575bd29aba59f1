// Null, box, sphere and ring objects from a model file, drawn headless through the OpenGL device:
// the null object draws nothing, the box shows once the display mask matches, the sphere in its
// colour, and the ring with culling on covers its whole band (every triangle faces the camera).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "asset_test_util.h"
#include "core_test_util.h"
#include "engine/core/assetmgr.h"
#include "engine/core/boxobj.h"
#include "engine/core/camera.h"
#include "engine/core/ringobj.h"
#include "engine/core/scene.h"
#include "engine/core/sphereobj.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// The shader word's states as far as these objects need them: depth test, blending when the
// destination blend is not zero, culling when its bit is set, the lit or vertex colour untextured.
void Apply_Test_Shader(uint32_t shader) {
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_TRUE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZWRITEENABLE, FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, (shader & ShaderBits::CULL_BIT) ? D3DCULL_CW : D3DCULL_NONE);
  const bool blend = ShaderBits::Dst_Blend(shader) != 0;
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_FOGENABLE, FALSE);
}

struct Rgb {
  int r, g, b;
};

Rgb Pixel(const std::vector<uint32_t>& px, int x, int y) {
  const uint32_t p = px[size_t(y) * WIDTH + size_t(x)];
  return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

// Screen position of a world point.
void Screen(CameraClass& camera, const Vector3& p, int& x, int& y) {
  Vector3 ndc;
  camera.Project(ndc, p);
  x = int((ndc.x + 1.0f) * 0.5f * WIDTH);
  y = int((1.0f - ndc.y) * 0.5f * HEIGHT);
}

Bytes Model_File() {
  assettest::Q3DWriter w;
  w.Null("marker");
  const uint8_t white[3] = {255, 255, 255};
  w.Box("crate", 0x00, white, Vector3(0, 0, 0), Vector3(0.8f, 0.8f, 0.8f));
  SphereDefinition s;
  std::strcpy(s.Name, "ball");
  s.Color = Vector3(1, 0, 0);
  w.W().Begin_Chunk(SphereLoaderClass::CHUNK_SPHERE);
  uint8_t sraw[SphereDefinition::SIZE];
  s.Write(sraw);
  w.Raw_Chunk(1, sraw, sizeof sraw);
  w.W().End_Chunk();
  RingDefinition r;
  std::strcpy(r.Name, "halo");
  r.Color = Vector3(0, 1, 0);
  r.InnerRadius = Vector2(0.5f, 0.5f);
  r.OuterRadius = Vector2(2.0f, 2.0f);
  w.W().Begin_Chunk(RingLoaderClass::CHUNK_RING);
  uint8_t rraw[RingDefinition::SIZE];
  r.Write(rraw);
  w.Raw_Chunk(1, rraw, sizeof rraw);
  w.W().End_Chunk();
  return w.Data();
}

}  // namespace

TEST(GLSimpleObjects, NullBoxSphereAndRingDrawHeadless) {
  coretest::Ensure_Math();
  DX8Hooks = DX8DeviceHooks{};
  QF3DHooks = QF3DEngineHooks{};
  DX8Hooks.Apply_Shader = &Apply_Test_Shader;
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  assettest::MemFactory files;
  files.Files["objects.q3d"] = Model_File();
  QF3DAssetManager* assets = new QF3DAssetManager;
  assets->Register_Prototype_Loader(&TheSphereLoader);
  assets->Register_Prototype_Loader(&TheRingLoader);
  ASSERT_EQ(QF3D::Init(nullptr), 0);
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, WIDTH, HEIGHT, 32, 1), 0);
  EXPECT_TRUE(BoxRenderObjClass::Is_Initted());  // made with the device
  const bool was_sorting = QF3D::Is_Sorting_Enabled();
  QF3D::Enable_Sorting(false);
  ASSERT_TRUE(assets->Load_3D_Assets("objects.q3d"));

  SceneClass* scene = new SceneClass;
  CameraClass* camera = new CameraClass;
  const Vector3 at_null(0, 3, -10), at_box(-3, -2, -10), at_ball(-3, 2, -10), at_ring(2.5f, 0, -10);
  RenderObjClass* objs[4] = {assets->Create_Render_Obj("marker"), assets->Create_Render_Obj("crate"),
                             assets->Create_Render_Obj("ball"), assets->Create_Render_Obj("halo")};
  const Vector3 places[4] = {at_null, at_box, at_ball, at_ring};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(objs[i], nullptr) << i;
    objs[i]->Set_Position(places[i]);
    scene->Add_Render_Object(objs[i]);
  }
  std::vector<uint32_t> px(size_t(WIDTH) * HEIGHT);
  int x = 0, y = 0;

  // Frame 1: no display mask, so no box.
  QF3D::Sync(16);
  QF3D::Begin_Render(true, true, Vector3(0, 0, 0));
  QF3D::Render(scene, camera);
  ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), px.data(), WIDTH, HEIGHT));
  QF3D::End_Render(true);
  if (const char* dump = std::getenv("TESS_DUMP_FRAME")) {
    FILE* f = std::fopen(dump, "wb");
    std::fprintf(f, "P6 %d %d 255\n", WIDTH, HEIGHT);
    for (uint32_t p : px) {
      const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
  }
  Screen(*camera, at_box, x, y);
  EXPECT_EQ(Pixel(px, x, y).r + Pixel(px, x, y).g + Pixel(px, x, y).b, 0) << "box drawn without a mask";
  Screen(*camera, at_null, x, y);
  EXPECT_EQ(Pixel(px, x, y).r + Pixel(px, x, y).g + Pixel(px, x, y).b, 0) << "null object drew";
  Screen(*camera, at_ball, x, y);
  const Rgb ball = Pixel(px, x, y);
  EXPECT_GT(ball.r, 150);
  EXPECT_LT(ball.g, 30);
  // The ring's band, all the way round: inner radius 0.5, outer 2; its hole stays empty.
  for (int k = 0; k < 16; ++k) {
    const float a = float(k) * 0.3926991f + 0.1f;
    Screen(*camera, at_ring + Vector3(1.25f * std::cos(a), 1.25f * std::sin(a), 0), x, y);
    const Rgb p = Pixel(px, x, y);
    EXPECT_GT(p.g, 150) << "ring band at step " << k << " px " << x << "," << y;
    EXPECT_LT(p.r, 30);
  }
  Screen(*camera, at_ring, x, y);
  EXPECT_EQ(Pixel(px, x, y).g, 0) << "the ring's hole";

  // Frame 2: the box shows once the display mask holds its collision type.
  BoxRenderObjClass::Set_Box_Display_Mask(1);
  QF3D::Sync(32);
  QF3D::Begin_Render(true, true, Vector3(0, 0, 0));
  QF3D::Render(scene, camera);
  ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), px.data(), WIDTH, HEIGHT));
  QF3D::End_Render(true);
  Screen(*camera, at_box, x, y);
  EXPECT_GT(Pixel(px, x, y).r + Pixel(px, x, y).g + Pixel(px, x, y).b, 0) << "box";
  BoxRenderObjClass::Set_Box_Display_Mask(0);

  for (RenderObjClass* o : objs) o->Release_Ref();
  scene->Release_Ref();
  camera->Release_Ref();
  QF3D::Enable_Sorting(was_sorting);
  QF3D::Shutdown();
  EXPECT_FALSE(BoxRenderObjClass::Is_Initted());
  delete assets;
  DX8Hooks = DX8DeviceHooks{};
  QF3DHooks = QF3DEngineHooks{};
}
