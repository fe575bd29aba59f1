// 2D bitmaps: screen mapping, shader choice, tiling of pictures, and one drawn on the OpenGL device.

#include "engine/core/bitmap2d.h"

#include <gtest/gtest.h>

#include <vector>

#include "core_test_util.h"
#include "engine/core/camera.h"
#include "engine/core/rinfo.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"

namespace {

// The caller owns the returned surface and must release it.
SurfaceClass* Solid_Picture(unsigned w, unsigned h, uint32_t argb) {
  SurfaceClass* s = new SurfaceClass(w, h, TF_A8R8G8B8);
  int pitch = 0;
  auto* bits = static_cast<uint8_t*>(s->Lock(&pitch));
  for (unsigned y = 0; bits && y < h; ++y) {
    // Rows are stepped by the pitch in bytes, since a locked row may be longer than w * 4 bytes.
    auto* row = reinterpret_cast<uint32_t*>(bits + size_t(y) * pitch);
    for (unsigned x = 0; x < w; ++x) row[x] = argb;
  }
  s->Unlock();
  return s;
}

// The fetch hook receives nothing but a name, so the size of the picture travels through these
// globals. They must be set before a bitmap is built from a name.
unsigned PictureW = 0, PictureH = 0;
TextureClass* Fetch_Picture(const char*) {
  // Opaque red in A8R8G8B8, the colour that the pixel test looks for.
  SurfaceClass* s = Solid_Picture(PictureW, PictureH, 0xFFFF0000);
  TextureClass* t = new TextureClass(s, 1);
  s->Release_Ref();
  return t;
}

class Bitmap2DTest : public coretest::RecordingEngine {
 protected:
  void TearDown() override {
    // The hook is static and would otherwise stay set for tests that run later.
    Bitmap2DObjClass::Fetch_Texture = nullptr;
    coretest::RecordingEngine::TearDown();
  }
};

}  // namespace

TEST_F(Bitmap2DTest, ScreenMappingAndShaders) {
  DynamicScreenMeshClass mesh(2, 8);
  mesh.Location(0, 0);
  // The aspect scales only y, and only for vertices placed after it. Vertex 0 keeps y = 1, while
  // screen y 0 and 1 now map to 0.75 and -0.75. x is untouched: 0.5 still gives 0.
  mesh.Set_Aspect(0.75f);
  mesh.Location(1, 0);
  mesh.Location(0.5f, 1);
  EXPECT_FLOAT_EQ(mesh.Peek_Position(0).x, -1.0f);
  EXPECT_FLOAT_EQ(mesh.Peek_Position(0).y, 1.0f);
  EXPECT_FLOAT_EQ(mesh.Peek_Position(1).y, 0.75f);
  EXPECT_FLOAT_EQ(mesh.Peek_Position(2).y, -0.75f);
  EXPECT_FLOAT_EQ(mesh.Peek_Position(2).x, 0.0f);
  EXPECT_EQ(mesh.Get_Num_Polys(), 1);
  mesh.Reset();
  EXPECT_EQ(mesh.Get_Vertex_Count(), 0);

  EXPECT_EQ(Bitmap2DObjClass::Choose_Shader(TF_A8R8G8B8, false, false), 0x000980B7u);
  // With the last flag set, a format with alpha gets the same shader as R8G8B8 without it.
  EXPECT_EQ(Bitmap2DObjClass::Choose_Shader(TF_A8R8G8B8, false, true), 0x00094017u);
  EXPECT_EQ(Bitmap2DObjClass::Choose_Shader(TF_R8G8B8, false, false), 0x00094017u);
  EXPECT_EQ(Bitmap2DObjClass::Choose_Shader(TF_R8G8B8, true, false), 0x00094037u);
  EXPECT_EQ(Bitmap2DObjClass::Choose_Shader(TextureFormat(24), false, false), 0x000980B7u);  // DXT5
}

TEST_F(Bitmap2DTest, OneQuadFromATexture) {
  SurfaceClass* s = Solid_Picture(400, 300, 0xFF00FF00);
  TextureClass* t = new TextureClass(s, 1);
  s->Release_Ref();
  // On an 800 x 600 display 400 x 300 pixels are half the screen each way, so centring on (0.5,
  // 0.5) puts the first corner at 0.25. That maps to x = 2 * 0.25 - 1 = -0.5 and y = 1 - 2 * 0.25
  // = 0.5.
  Bitmap2DObjClass centred(t, 0.5f, 0.5f, true, false);
  EXPECT_EQ(centred.Class_ID(), RenderObjClass::CLASSID_BITMAP2D);
  ASSERT_EQ(centred.Get_Vertex_Count(), 4);
  EXPECT_FLOAT_EQ(centred.Peek_Position(0).x, -0.5f);  // screen (0.25, 0.25)
  EXPECT_FLOAT_EQ(centred.Peek_Position(0).y, 0.5f);
  EXPECT_FLOAT_EQ(centred.Peek_UV(3).x, 1.0f);
  EXPECT_EQ(centred.Get_Shader(), 0x000980B7u);
  EXPECT_FALSE(centred.Is_Sorted());
  // The final flag changes only how the vertex colour enters the shader, so the test picks out
  // that field by mask and shift instead of comparing the whole value.
  Bitmap2DObjClass tinted(t, 0, 0, false, false, true);
  EXPECT_EQ((tinted.Get_Shader() & DynamicScreenMeshClass::PRIMARY_GRADIENT_MASK) >>
                DynamicScreenMeshClass::PRIMARY_GRADIENT_SHIFT,
            1u);
  RenderObjClass* copy = centred.Clone();
  EXPECT_EQ(dynamic_cast<Bitmap2DObjClass*>(copy)->Get_Vertex_Count(), 4);
  copy->Release_Ref();
  t->Release_Ref();
}

TEST_F(Bitmap2DTest, PicturesAreCutIntoTiles) {
  Bitmap2DObjClass::Fetch_Texture = &Fetch_Picture;
  // The tile is a power of two that can exceed the shorter side, as 128 does for 100, but large
  // pictures are held at 256.
  EXPECT_EQ(Bitmap2DObjClass::Tile_Size(300, 100), 128);
  EXPECT_EQ(Bitmap2DObjClass::Tile_Size(1024, 1024), 256);
  // The picture's texture is made with power-of-two sides, so the size is given.
  PictureW = 300;
  PictureH = 100;
  Bitmap2DObjClass strip("strip.tga", 0, 0, false, false, false, 300, 100);
  ASSERT_EQ(strip.Get_Strip_Count(), 3);
  EXPECT_TRUE(strip.Is_Sorted());
  // Widths 128, 128 and 44 pixels of an 800 x 600 display; the last tile in a 128 texture.
  EXPECT_FLOAT_EQ(strip.Peek_Position(4).x, 2.0f * 128.0f / 800.0f - 1.0f);
  EXPECT_FLOAT_EQ(strip.Peek_Position(9).x, 2.0f * 300.0f / 800.0f - 1.0f);
  // The last tile fills only part of its texture: 44 of 128 texels across (0.34375) and 100 of 128
  // down (0.78125).
  EXPECT_FLOAT_EQ(strip.Peek_UV(9).x, 44.0f / 128.0f);
  EXPECT_FLOAT_EQ(strip.Peek_UV(11).y, 100.0f / 128.0f);
  ASSERT_NE(strip.Peek_Strip_Texture(2), nullptr);
  EXPECT_EQ(strip.Peek_Strip_Texture(2)->Get_Width(), 128);
  // Clamping keeps filtering at a tile's edge from blending in texels of the opposite edge, which
  // would show as seams.
  EXPECT_EQ(strip.Peek_Strip_Texture(2)->Get_U_Addr_Mode(), unsigned(TextureClass::ADDRESS_CLAMP));

  PictureW = PictureH = 1024;
  // No size is given, so it comes from the texture: 1024 / 256 is 4 tiles each way, 16 in all, and
  // strip 15 is the last.
  Bitmap2DObjClass big("big.tga", 0, 0, false, false);
  EXPECT_EQ(big.Get_Strip_Count(), 16);
  EXPECT_EQ(big.Peek_Strip_Texture(15)->Get_Width(), 256);
}

// ---- pixels on the OpenGL device --------------------------------------------------------------

namespace {

// Ignores the requested shader and passes the texture's colour through unlit, unblended and
// without depth test, so the pixels read back equal the picture exactly.
void Apply_Bitmap_Shader(uint32_t) {
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ZENABLE, D3DZB_FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_LIGHTING, FALSE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_CULLMODE, D3DCULL_NONE);
  DX8Wrapper::Set_DX8_Render_State(D3DRS_ALPHABLENDENABLE, FALSE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  DX8Wrapper::Set_DX8_Texture_Stage_State(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

}  // namespace

TEST(Bitmap2DPixels, ATiledPictureShowsWhereItWasPlaced) {
  coretest::Ensure_Math();
  DX8Hooks = DX8DeviceHooks{};
  QF3DHooks = QF3DEngineHooks{};
  DX8Hooks.Apply_Shader = &Apply_Bitmap_Shader;
  DX8Wrapper::Set_Direct3D_Create_Function(&Direct3DCreate8);
  ASSERT_EQ(QF3D::Init(nullptr), 0);
  // The resolution must be set before the bitmap is built, because its corners are computed from
  // the display size. At 320 x 240 the position (0.25, 0.25) is pixel (80, 60).
  ASSERT_EQ(QF3D::Set_Device_Resolution(0, 320, 240, 32, 1), 0);
  Bitmap2DObjClass::Fetch_Texture = &Fetch_Picture;
  PictureW = 160;  // tiles of 64: 64, 64 and 32 pixels across, one row of 48
  PictureH = 48;
  auto* bitmap = new Bitmap2DObjClass("pic.tga", 0.25f, 0.25f, false, false, false, 160, 48);
  EXPECT_EQ(bitmap->Get_Strip_Count(), 3);

  CameraClass* camera = new CameraClass;
  camera->Set_Projection_Type(CameraClass::ORTHO);
  // An orthographic view from -1 to 1 matches the range the bitmap's vertices are mapped to, so
  // the edges of the view are the edges of the screen.
  camera->Set_View_Plane(Vector2(-1, -1), Vector2(1, 1));
  camera->Set_Clip_Planes(0.1f, 10.0f);
  camera->Set_Position(Vector3(0, 0, 1));
  DX8Wrapper::Begin_Scene();
  // Blue marks every pixel the bitmap does not cover, which the second set of samples relies on.
  DX8Wrapper::Clear(true, true, Vector3(0, 0, 1));
  camera->Apply();
  RenderContextClass context(*camera);
  bitmap->Render(context);
  std::vector<uint32_t> px(320 * 240);
  // Read before End_Scene, while the drawn picture is still in the back buffer.
  ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(DX8Wrapper::_Get_D3D_Device8(), px.data(), 320, 240));
  auto at = [&](int x, int y) { return px[y * 320 + x] & 0xFFFFFF; };
  // The picture covers x 80..239 and y 60..107.
  for (int x : {82, 120, 150, 200, 237})
    for (int y : {62, 84, 105}) EXPECT_EQ(at(x, y), 0xFF0000u) << x << "," << y;
  // One point about three pixels outside each side: left, right, above and below.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{77, 80}, {242, 80}, {150, 57}, {150, 110}})
    EXPECT_EQ(at(x, y), 0x0000FFu) << x << "," << y;
  DX8Wrapper::End_Scene(true);
  // The bitmap and the camera are released before Shutdown, while the device behind the bitmap's
  // textures still exists.
  bitmap->Release_Ref();
  camera->Release_Ref();
  Bitmap2DObjClass::Fetch_Texture = nullptr;
  QF3D::Shutdown();
  DX8Hooks = DX8DeviceHooks{};
  QF3DHooks = QF3DEngineHooks{};
}
