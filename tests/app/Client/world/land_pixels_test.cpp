// The terrain drawn headless through the OpenGL device: a hill under a lit lightmap rising out of a
// blue sea. The lit slope faces the light and is brighter than the slope turned away from it, the
// water covers the low ground and its skirt reaches past the land's edge, and the device calls come
// in the drawing's order: every patch strip, then the sea.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/camera.h"
#include "engine/core/qf3d.h"
#include "engine/core/rinfo.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/texture.h"
#include "engine/mesh/shader.h"
#include "land_draw_fixtures.h"
#include "land_fixtures.h"
#include "platform/d3d8/d3d8.h"
#include "platform/registry/registry.h"
#include "rs_fixtures.h"
#include "tests/support/pixel_pictures.h"
#include "tests/support/wrapper_call_log.h"

namespace {

constexpr int PIXELS_WIDTH = 320;
constexpr int PIXELS_HEIGHT = 240;
constexpr int LAND_WIDTH = 64;
constexpr float SEA_LEVEL = 4.0f;

// A round hill in the middle of the map, 16 world units high, its foot under the sea.
uint16_t Hill_Sample(int i, int j) {
  const float dx = float(i) - 31.5f, dy = float(j) - 31.5f;
  const float r = std::sqrt(dx * dx + dy * dy);
  return uint16_t(std::max(0.0f, 1000.0f * (1.0f - r / 24.0f)));
}

// A texture of w x w pixels of the colour the function gives (0xAARRGGBB).
TextureClass* Land_Pixel_Texture(int w, const std::function<uint32_t(int x, int y)>& colour) {
  auto* texture = new TextureClass(unsigned(w), unsigned(w), TF_A8R8G8B8, 1);
  IDirect3DTexture8* d3d = texture->Peek_D3D_Texture();
  D3DLOCKED_RECT rect{};
  if (d3d != nullptr && d3d->LockRect(0, &rect, nullptr, 0) == D3D_OK) {
    for (int y = 0; y < w; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(rect.pBits) + size_t(y) * size_t(rect.Pitch));
      for (int x = 0; x < w; ++x) row[x] = colour(x, y);
    }
    d3d->UnlockRect(0);
  }
  return texture;
}

class LandPixels : public rstest::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Loading a land opens the displacement path's registry key: a store of the test's own.
    plat::Set_Registry_Store_Path(Folder.File("registry.ini"));
    DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
    ASSERT_EQ(QF3D::Init(nullptr), 0);
    ASSERT_EQ(QF3D::Set_Device_Resolution(0, PIXELS_WIDTH, PIXELS_HEIGHT, 32, 1), 0);
    Camera = new CameraClass;
    Camera->Set_Clip_Planes(1.0f, 1000.0f);
  }
  void TearDown() override {
    if (Land != nullptr) Land->Release_Ref();
    if (Camera != nullptr) Camera->Release_Ref();
    QF3D::Shutdown();
    plat::Set_Registry_Store_Path("");
    WorldTest::TearDown();
  }

  CameraClass* Camera = nullptr;
  LandClass* Land = nullptr;
  pixels::Frame Frame{PIXELS_WIDTH, PIXELS_HEIGHT};
};

int Land_Brightness(const pixels::Rgb& c) { return c.r + c.g + c.b; }

}  // namespace

TEST_F(LandPixels, ALitHillRisesOutOfTheSea) {
  // 64 world units a side, the hill's top at 16; 4 x 4 patches of 16 cells.
  Land = landdraw::Make_Land(landdraw::Make_Height_Field(LAND_WIDTH, 64.0f, 16.0f, &Hill_Sample), 4);
  const HeightMapClass& map = *Land->Peek_Height_Map();
  // The lightmap: green ground lit by a sun low in the west (-x); slopes facing it bright.
  Land->Lightmaps[0] = Land_Pixel_Texture(LAND_WIDTH, [&map](int x, int y) {
    const float hx = float(map.Get_Sample(x + 1, y)) - float(map.Get_Sample(x - 1, y));
    const float lit = std::clamp(0.55f + hx * 0.004f, 0.1f, 1.0f);
    return 0xFF000000u | uint32_t(40.0f * lit) << 16 | uint32_t(230.0f * lit) << 8 | uint32_t(40.0f * lit);
  });
  ShaderClass terrain;
  terrain.Set_Primary_Gradient(0);
  terrain.Set_Texturing(1);
  terrain.Set_Cull_Back_Faces(1);
  Land->Shader = terrain;
  Land->HasSea = true;
  Land->SeaLevel = SEA_LEVEL;
  Land->SeaPassCount = 1;
  Land->SeaTextures[0][0] = Land_Pixel_Texture(8, [](int, int) { return 0xFF1030C0u; });
  ShaderClass sea = terrain;
  sea.Set_Cull_Back_Faces(0);
  Land->SeaShaders[0] = sea;

  Matrix3x4 view;
  view.Camera_Look_At(Vector3(0.0f, -60.0f, 55.0f), Vector3(0.0f, 0.0f, 4.0f), 0.0f);
  Camera->Set_Transform(view);
  Land->Update_Patches(Camera, 1);
  int visible = 0;
  for (LandPatchClass* p : Land->Patches) visible += p->Visible ? 1 : 0;
  ASSERT_GT(visible, 0);

  plat::d3d8::Enable_Call_Log(DX8Wrapper::_Get_D3D_Device8(), true);
  ASSERT_EQ(QF3D::Begin_Render(true, true, Vector3(0.0f, 0.0f, 0.0f)), 0);
  wrapper_log::Log()->Clear();
  {
    RenderContextClass context(*Camera);
    QF3D::Render(*Land, context);
  }
  ASSERT_TRUE(Frame.Read());
  const std::vector<std::string> calls = wrapper_log::Calls("DrawIndexedPrimitive");
  QF3D::End_Render(true);
  plat::d3d8::Enable_Call_Log(DX8Wrapper::_Get_D3D_Device8(), false);

  // The patch strips (type 5) level by level, each followed by the seams (type 4) of its finer
  // edges, then one sea list of the visible patches' quads and the skirt.
  int strips = 0;
  for (const std::string& c : calls) strips += c.rfind("DrawIndexedPrimitive(5,", 0) == 0 ? 1 : 0;
  EXPECT_EQ(strips, visible);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front().rfind("DrawIndexedPrimitive(5,", 0), 0u);
  const int sea_points = 4 * (visible + 10 * (4 * 4 + 4 * 10));
  EXPECT_NE(calls.back().find(", " + std::to_string(sea_points) + ", "), std::string::npos) << calls.back();
  EXPECT_EQ(calls.back().rfind("DrawIndexedPrimitive(4,", 0), 0u) << calls.back();

  pixels::Keep_Picture(Frame, PIXELS_WIDTH, PIXELS_HEIGHT, "land_hill_sea");

  // The pixel of a world point.
  auto at = [&](const Vector3& world) {
    Vector3 ndc;
    Camera->Project(ndc, world);
    const int x = std::clamp(int((ndc.x * 0.5f + 0.5f) * float(PIXELS_WIDTH)), 0, PIXELS_WIDTH - 1);
    const int y = std::clamp(int((0.5f - ndc.y * 0.5f) * float(PIXELS_HEIGHT)), 0, PIXELS_HEIGHT - 1);
    return Frame.At(x, y);
  };
  auto height = [&map](int i, int j) { return float(map.Get_Sample(i, j)) * map.HeightScale; };
  // Sample (i, j) lies at world ((i - 32), (j - 32)).
  const pixels::Rgb west_slope = at(Vector3(-8.0f, 0.0f, height(24, 32)));
  const pixels::Rgb east_slope = at(Vector3(8.0f, 0.0f, height(40, 32)));
  const pixels::Rgb water = at(Vector3(-26.0f, -20.0f, SEA_LEVEL));
  const pixels::Rgb skirt = at(Vector3(0.0f, -40.0f, SEA_LEVEL));
  EXPECT_GT(west_slope.g, west_slope.b + 60) << "green ground";
  EXPECT_GT(Land_Brightness(west_slope), Land_Brightness(east_slope) + 60) << "the slope facing the sun is lit";
  EXPECT_GT(water.b, water.g + 60) << "the low ground lies under the sea";
  EXPECT_GT(skirt.b, skirt.r + 60) << "the sea runs on past the land's edge";
}

TEST_F(LandPixels, ALoadedLandLitByItsOwnLightmapWithSea) {
  // The hill as a land file: a "P2" grey map, a green colour map, a sea at a quarter of the height.
  Folder.Write_Text("hill.pgm", landtest::Pgm_Text(LAND_WIDTH, [](int x, int y) { return int(Hill_Sample(x, y)); }));
  Folder.Write_Bytes("green.tga", landtest::Tga_Bytes(LAND_WIDTH, 24, [](int, int) {
                       return std::vector<uint8_t>{40, 200, 40};
                     }));
  Folder.Write_Text("land0002.ini",
                    "[GENERAL]\nHASSEA=1\n[SEA]\nSEA_LEVEL=4\n"
                    "[LAND]\nCOLOR_MAP=green.tga\nPatch_Grid_Width=4\n"
                    "[HEIGHTMAP]\nHEIGHT_MAP=hill.pgm\nHSCALE=64\nVSCALE=16\n");
  Land = LandClass::Create("land0002.ini", false);
  ASSERT_NE(Land, nullptr);
  ASSERT_TRUE(Land->HasSea);
  // No sea swatch among the test's files: the sea gets a blue pass of the test's own.
  Land->SeaPassCount = 1;
  Land->SeaTextures[0][0] = Land_Pixel_Texture(8, [](int, int) { return 0xFF1030C0u; });
  ShaderClass sea;
  sea.Set_Primary_Gradient(0);
  sea.Set_Texturing(1);
  Land->SeaShaders[0] = sea;

  // A sun low in the west (-x).
  LandLightStruct sun;
  sun.SunRed = sun.SunGreen = sun.SunBlue = 1.0f;
  sun.SunDirection = Vector3(-0.8f, 0.0f, 0.6f);
  sun.SunElevation = std::asin(0.6f);
  sun.AmbientRed = sun.AmbientGreen = sun.AmbientBlue = 0.15f;
  Land->Update_Lightmap(sun);

  Matrix3x4 view;
  view.Camera_Look_At(Vector3(0.0f, -60.0f, 55.0f), Vector3(0.0f, 0.0f, 4.0f), 0.0f);
  Camera->Set_Transform(view);
  Land->Update_Patches(Camera, 1);
  int visible = 0;
  for (LandPatchClass* p : Land->Patches) visible += p->Visible ? 1 : 0;

  plat::d3d8::Enable_Call_Log(DX8Wrapper::_Get_D3D_Device8(), true);
  ASSERT_EQ(QF3D::Begin_Render(true, true, Vector3(0.0f, 0.0f, 0.0f)), 0);
  wrapper_log::Log()->Clear();
  {
    RenderContextClass context(*Camera);
    QF3D::Render(*Land, context);
  }
  ASSERT_TRUE(Frame.Read());
  const std::vector<std::string> calls = wrapper_log::Calls("DrawIndexedPrimitive");
  QF3D::End_Render(true);
  plat::d3d8::Enable_Call_Log(DX8Wrapper::_Get_D3D_Device8(), false);
  int strips = 0;
  for (const std::string& c : calls) strips += c.rfind("DrawIndexedPrimitive(5,", 0) == 0 ? 1 : 0;
  EXPECT_EQ(strips, visible);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().rfind("DrawIndexedPrimitive(4,", 0), 0u) << "the sea last";

  pixels::Keep_Picture(Frame, PIXELS_WIDTH, PIXELS_HEIGHT, "land_loaded_hill_sea");

  auto at = [&](const Vector3& world) {
    Vector3 ndc;
    Camera->Project(ndc, world);
    const int x = std::clamp(int((ndc.x * 0.5f + 0.5f) * float(PIXELS_WIDTH)), 0, PIXELS_WIDTH - 1);
    const int y = std::clamp(int((0.5f - ndc.y * 0.5f) * float(PIXELS_HEIGHT)), 0, PIXELS_HEIGHT - 1);
    return Frame.At(x, y);
  };
  const HeightMapClass& map = *Land->Peek_Height_Map();
  const pixels::Rgb west_slope = at(Vector3(-8.0f, 0.0f, map.Get_Height(-8.0f, 0.0f)));
  const pixels::Rgb east_slope = at(Vector3(8.0f, 0.0f, map.Get_Height(8.0f, 0.0f)));
  const pixels::Rgb water = at(Vector3(-26.0f, -20.0f, 4.0f));
  EXPECT_GT(west_slope.g, west_slope.b + 40) << "green ground";
  EXPECT_GT(Land_Brightness(west_slope), Land_Brightness(east_slope) + 40) << "the slope facing the sun is lit";
  EXPECT_GT(water.b, water.g + 60) << "the low ground lies under the sea";
}
