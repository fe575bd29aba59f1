// Textures, surfaces and render targets on the recording device (the loader thread is stopped
// first, so nothing here runs on a second thread).

#include "engine/device/texture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Qflib/chunkio.h"
#include "engine/device/missing_texture.h"
#include "engine/device/pixelconv.h"
#include "engine/device/surface.h"
#include "engine/device/textureloader.h"
#include "texture_test_util.h"
#include "tests/support/chunk_buffer.h"

namespace {

using devtest::Calls;
using textest::Data;
using textest::Slurp;

// Puts each test on the recording device with the loader thread stopped, so loads finish on the
// test's own thread and the recorded calls come in a fixed order.
class TextureTest : public textest::TextureDevice {
 protected:
  void SetUp() override {
    // The base comes first because it installs the hooks and creates the device that the loader
    // works for. Clearing the log last lets a test expect a count of zero without clearing it
    // again.
    textest::TextureDevice::SetUp();
    TextureLoader::Stop();
    devtest::Log()->Clear();
  }
};

// The expected sizes fit taking the smaller side and rounding it up to a power of two: 300 x 200
// gives 200, then 256. A height of 0 is not counted as a side, so 300 alone becomes 512.
TEST_F(TextureTest, RenderTargetsAreSquarePowersOfTwo) {
  TextureClass* rt = DX8Wrapper::Create_Render_Target(300, 200);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->Get_Width(), 256);
  EXPECT_EQ(rt->Get_Height(), 256);
  EXPECT_TRUE(rt->Is_Recreated());
  rt->Release_Ref();
  rt = DX8Wrapper::Create_Render_Target(300, 0, TF_A8R8G8B8);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->Get_Width(), 512);
  rt->Release_Ref();
  // A block-compressed format cannot be rendered to, so the request yields null, not a target in
  // some other format.
  EXPECT_EQ(DX8Wrapper::Create_Render_Target(64, 64, TF_DXT1), nullptr);
}

TEST_F(TextureTest, RenderTargetRedirection) {
  // No target is set yet, so asking for the back buffer again must cost no device call.
  DX8Wrapper::Set_Render_Target(nullptr, false);
  EXPECT_EQ(devtest::Log()->Count(), 0u);
  EXPECT_FALSE(DX8Wrapper::Is_Render_To_Texture());

  TextureClass* rt = DX8Wrapper::Create_Render_Target(64, 64);
  ASSERT_NE(rt, nullptr);
  IDirect3DSurface8* level = rt->Get_D3D_Surface_Level(0);
  devtest::Log()->Clear();
  DX8Wrapper::Set_Render_Target(level, true);
  // Setting the surface that is already the target is filtered out, which keeps the count at one.
  DX8Wrapper::Set_Render_Target(level, true);
  EXPECT_EQ(Calls("SetRenderTarget").size(), 1u);
  // The texture's level 0 is the surface already set, so this adds no device call either. It does
  // turn the render-to-texture state on. The second call counted below comes from the return to
  // the back buffer.
  DX8Wrapper::Set_Render_Target_With_Texture(rt);
  EXPECT_TRUE(DX8Wrapper::Is_Render_To_Texture());
  DX8Wrapper::Set_Render_Target(nullptr);
  EXPECT_EQ(Calls("SetRenderTarget").size(), 2u);  // back to the back buffer
  EXPECT_FALSE(DX8Wrapper::Is_Render_To_Texture());
  // The surface fetched from the texture carries its own reference, which has to be given back
  // besides the texture's.
  level->Release();
  rt->Release_Ref();
}

TEST_F(TextureTest, RenderTargetResolutionIsTheTargetsOwnSize) {
  int width = 0, height = 0, bits = 0, device_width = 0, device_height = 0;
  bool windowed = false;
  DX8Wrapper::Get_Device_Resolution(device_width, device_height, bits, windowed);
  TextureClass* rt = DX8Wrapper::Create_Render_Target(64, 64);
  ASSERT_NE(rt, nullptr);
  // Were the device 64 wide too, the checks below could not tell the target's size from the
  // device's.
  ASSERT_NE(device_width, 64);
  DX8Wrapper::Set_Render_Target_With_Texture(rt);
  DX8Wrapper::Get_Render_Target_Resolution(width, height, bits, windowed);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 64);
  DX8Wrapper::Set_Render_Target(nullptr);
  DX8Wrapper::Get_Render_Target_Resolution(width, height, bits, windowed);
  EXPECT_EQ(width, device_width);
  EXPECT_EQ(height, device_height);
  rt->Release_Ref();
}

TEST_F(TextureTest, SurfacesFromFiles) {
  // A Targa read top row first.
  SurfaceClass tga((Data() + "rgba32.tga").c_str());
  SurfaceClass::SurfaceDescription desc;
  tga.Get_Description(desc);
  ASSERT_EQ(desc.Width, 13u);
  ASSERT_EQ(desc.Height, 7u);
  // The reference picture is 13 x 7 with four bytes a texel, red first and top row first. Texel
  // (5, 3) is number 3 * 13 + 5 = 44 and starts at byte 176.
  const std::vector<uint8_t> src = Slurp(Data() + "src.rgba");
  Vector3 colour;
  // The samples take the first, a middle and the last row and column, so a flipped or shifted read
  // shows up.
  for (int y : {0, 3, 6}) {
    for (int x : {0, 5, 12}) {
      tga.Get_Pixel(colour, x, y);
      const uint8_t* s = &src[size_t(y * 13 + x) * 4];
      uint8_t bytes[4];
      // The reference texel goes through the surface's own format and back. Precision lost in a
      // narrower format then appears on both sides and does not count as an error.
      Encode_Texel(bytes, desc.Format, 0xFF000000u | s[0] << 16 | s[1] << 8 | s[2]);
      Vector3 want;
      Pixel_To_Color(want, desc.Format, bytes);
      EXPECT_FLOAT_EQ(colour.x, want.x) << x << "," << y;
      EXPECT_FLOAT_EQ(colour.z, want.z) << x << "," << y;
    }
  }
  // Beyond the picture: the bottom-right pixel.
  Vector3 corner, clamped;
  tga.Get_Pixel(corner, 12, 6);
  tga.Get_Pixel(clamped, 13 + 5, 7 + 5);
  EXPECT_EQ(corner.x, clamped.x);

  // A missing ".TGA" is read from the DDS beside it; with neither, the placeholder.
  const std::vector<uint8_t> dds = Slurp(Data() + "dxt1.dds");
  Put("pic.dds", std::string(dds.begin(), dds.end()));
  SurfaceClass from_dds(P("pic.TGA").c_str());
  from_dds.Get_Description(desc);
  EXPECT_EQ(desc.Width, 32u);
  SurfaceClass none(P("none.tga").c_str());
  none.Get_Description(desc);
  EXPECT_EQ(desc.Width, MISSING_TEXTURE_SIZE);
  // The DDS with the matching name is on disk, yet the expected result is the placeholder: a
  // second dot in the name keeps the lookup from reaching it.
  Put("two.dots.dds", std::string(dds.begin(), dds.end()));
  SurfaceClass dotted(P("two.dots.tga").c_str());  // the name's first dot is not the extension's
  dotted.Get_Description(desc);
  EXPECT_EQ(desc.Width, MISSING_TEXTURE_SIZE);
}

TEST_F(TextureTest, SurfaceOperations) {
  SurfaceClass a(4, 2, TF_A8R8G8B8), b(4, 2, TF_A8R8G8B8), c(8, 8, TF_A8R8G8B8);
  // Just two texels have any alpha: (1, 0) with 0x80 and (2, 1) with 0x01. The bounds and column
  // checks below rest on these positions.
  const uint32_t pixels[8] = {0, 0x80000001, 0, 0, 0, 0, 0x01000002, 0};
  a.Copy_From_Memory(reinterpret_cast<const uint8_t*>(pixels));
  unsigned w, h, bpp;
  // The last argument asks for the rows in reverse order. The array belongs to the caller and is
  // freed with delete[].
  uint8_t* copy = a.Create_Copy_Of_Pixels(w, h, bpp, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::memcmp(copy, pixels + 4, 16), 0);  // row 1 first
  delete[] copy;

  SurfaceClass::Point min{0, 0}, max{4, 2};
  // The corners go in as an exclusive range, 0 to 4 by 0 to 2, and come back as the inclusive box
  // (1, 0) to (2, 1). An alpha of 0x01 is enough to count as opaque.
  a.Find_Opaque_Bounds(min, max);
  EXPECT_EQ(min.X, 1);
  EXPECT_EQ(min.Y, 0);
  EXPECT_EQ(max.X, 2);
  EXPECT_EQ(max.Y, 1);
  EXPECT_TRUE(a.Is_Transparent_Column(0));
  EXPECT_FALSE(a.Is_Transparent_Column(1));
  SurfaceClass opaque(4, 4, TF_R5G6B5);
  min = {0, 0};
  max = {4, 4};
  opaque.Find_Opaque_Bounds(min, max);  // no alpha: the corners come back swapped
  EXPECT_EQ(min.X, 4);
  EXPECT_EQ(max.X, 0);

  devtest::Log()->Clear();
  // Size and format agree, so the device can copy the texels unchanged in one call.
  b.Copy(0, 0, 0, 0, 4, 2, &a);
  EXPECT_EQ(Calls("CopyRects").size(), 1u);
  c.Copy(0, 0, 0, 0, 4, 2, &a);  // another size: converted, no CopyRects
  EXPECT_EQ(Calls("CopyRects").size(), 1u);
  Vector3 colour;
  // Texel (1, 0) is 0x80000001, whose blue is 1. Reading 1/255 shows that the converting path
  // really moved the data.
  c.Get_Pixel(colour, 1, 0);
  EXPECT_FLOAT_EQ(colour.z, 1.0f / 255.0f);
}

TEST_F(TextureTest, TexturesFromSurfacesAndTheScreen) {
  SurfaceClass surface(8, 4, TF_A8R8G8B8);
  std::vector<uint32_t> pixels(32);
  // The factor gives each texel its own colour with no carry between channels: at i = 31 red is 31
  // * 7 = 217, still below 256.
  for (uint32_t i = 0; i < 32; ++i) pixels[i] = 0xFF000000u | i * 0x070503u;
  surface.Copy_From_Memory(reinterpret_cast<const uint8_t*>(pixels.data()));
  TextureClass texture(&surface, 0);
  ASSERT_NE(texture.Peek_D3D_Texture(), nullptr);
  EXPECT_TRUE(texture.Is_Initialized());
  EXPECT_TRUE(texture.Is_In_Memory());
  EXPECT_EQ(texture.Get_Width(), 8);
  EXPECT_EQ(texture.Get_Texture_Format(), surface.Get_Format());
  SurfaceClass* level0 = texture.Get_Surface_Level(0);
  ASSERT_NE(level0, nullptr);
  Vector3 a, b;
  // Texel (4, 2) is number 2 * 8 + 4 = 20, so its red is 140, green 100 and blue 60. Neither
  // coordinate is zero, so a wrong row pitch would show.
  level0->Get_Pixel(a, 4, 2);
  surface.Get_Pixel(b, 4, 2);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  level0->Release_Ref();
  texture.Invalidate();  // made in memory: kept
  EXPECT_NE(texture.Peek_D3D_Texture(), nullptr);

  // Setting up has already made calls this frame, so only the difference across the capture is
  // compared.
  const unsigned calls = DX8Wrapper::Get_Frame_DX8_Calls();
  IDirect3DSurface8* front = DX8Wrapper::Capture_Front_Buffer();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(DX8Wrapper::Get_Frame_DX8_Calls() - calls, 3u);
  front->Release();
  SurfaceClass* back = DX8Wrapper::Get_Back_Buffer();
  ASSERT_NE(back, nullptr);
  SurfaceClass::SurfaceDescription desc;
  back->Get_Description(desc);
  // 800 is the width the fixture gave the device.
  EXPECT_EQ(desc.Width, 800u);
  back->Release_Ref();
}

TEST_F(TextureTest, FileTexturesTakeTheirNameSettings) {
  // A plus sign before the extension selects the fast filters for the texture.
  TextureClass plus("rock+.tga", nullptr, 0);
  EXPECT_EQ(plus.Get_Min_Filter(), TextureClass::FILTER_FAST);
  EXPECT_EQ(plus.Get_Mip_Mapping(), TextureClass::FILTER_FAST);
  // With a single level there is nothing to filter between, so the level count overrides the plus
  // sign for mip mapping.
  TextureClass plus_one("rock+.tga", nullptr, 1);
  EXPECT_EQ(plus_one.Get_Mip_Mapping(), TextureClass::FILTER_NONE);
  TextureClass plain("rock.tga", nullptr, 0);
  EXPECT_EQ(plain.Get_Min_Filter(), TextureClass::FILTER_DEFAULT);
  EXPECT_EQ(plain.Get_Inactivation_Time(), 20000u);
  // Asking for a DXT format allows compression even though the last argument says false.
  TextureClass dxt("rock.tga", nullptr, 0, TF_DXT5, false);
  EXPECT_TRUE(dxt.Is_Compression_Allowed());
  // Identifiers belong to the objects: two textures of the same name still differ.
  EXPECT_NE(plain.Get_ID(), dxt.Get_ID());
}

TEST_F(TextureTest, FilterTablesByLevelAndStage) {
  TextureClass::Init_Filters(2);
  EXPECT_EQ(TextureClass::Get_Filter(0, 0, 2), DWORD(D3DTEXF_ANISOTROPIC));
  EXPECT_EQ(TextureClass::Get_Filter(0, 0, 3), DWORD(D3DTEXF_ANISOTROPIC));
  // Stage 1 gets linear for the setting that gives stage 0 anisotropic.
  EXPECT_EQ(TextureClass::Get_Filter(0, 1, 2), DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ(TextureClass::Get_Filter(2, 0, 0), DWORD(D3DTEXF_NONE));
  EXPECT_EQ(TextureClass::Get_Filter(0, 0, 1), DWORD(D3DTEXF_LINEAR));
  // The filter table is static, so this call replaces what the first one set, and the same lookup
  // drops from anisotropic to linear.
  TextureClass::Init_Filters(0);
  EXPECT_EQ(TextureClass::Get_Filter(0, 0, 2), DWORD(D3DTEXF_LINEAR));
  EXPECT_EQ(TextureClass::Get_Filter(2, 0, 2), DWORD(D3DTEXF_POINT));
}

TEST_F(TextureTest, ApplyBindsAndTheSwitchUnbinds) {
  TextureClass t(8, 8, TF_A8R8G8B8, 1);
  t.Set_U_Addr_Mode(TextureClass::ADDRESS_CLAMP);
  // Apply sends the address mode along with the texture, both to the stage it is given.
  t.Apply(2);
  EXPECT_EQ(DX8Wrapper::Get_DX8_Texture(2), t.Peek_D3D_Texture());
  EXPECT_EQ(DX8Wrapper::Get_DX8_Texture_Stage_State(2, D3DTSS_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
  TextureClass::Enable_Textures(false);
  // With textures off, Apply must clear the stage. Leaving it alone would keep the texture bound
  // above in use.
  t.Apply(2);
  EXPECT_EQ(DX8Wrapper::Get_DX8_Texture(2), nullptr);
  // The switch is static and outlives this test, so it is turned on again.
  TextureClass::Enable_Textures(true);
}

// At most two textures a frame start loading from Apply; the others show their thumbnails.
TEST_F(TextureTest, ThirdTextureInAFrameWaits) {
  TextureClass::Drop_Stale_Textures(0);  // a new frame
  std::vector<TextureClass*> textures;
  for (int i = 0; i < 3; ++i) textures.push_back(new TextureClass("none.tga", P("none.tga").c_str(), 0));
  for (TextureClass* t : textures) t->Apply(0);
  EXPECT_TRUE(textures[0]->Is_Initialized());  // missing file: the placeholder at once
  EXPECT_TRUE(textures[1]->Is_Initialized());
  EXPECT_FALSE(textures[2]->Is_Initialized());
  EXPECT_TRUE(textures[2]->Is_Missing_Texture());  // shown while it waits
  // The waiting texture has queued nothing. Its load starts from a later Apply, once a new frame
  // has allowed two more.
  EXPECT_EQ(textures[2]->BackgroundJob, nullptr);
  TextureClass::Drop_Stale_Textures(0);
  // The count reported is that of the frame just ended, which is why it is read after the call
  // that ends it.
  EXPECT_EQ(TextureClass::Get_Foreground_Load_Count(), 2u);
  textures[2]->Apply(0);
  EXPECT_TRUE(textures[2]->Is_Initialized());
  // Stage 0 still has the last applied texture bound, so it is cleared before the references are
  // dropped.
  DX8Wrapper::Set_DX8_Texture(0, nullptr);
  for (TextureClass* t : textures) t->Release_Ref();
}

// Time in milliseconds for the test below. It is a global because the clock is installed as a
// plain function pointer, which can carry no state.
uint32_t FakeNow = 1000;
uint32_t Fake_Clock() { return FakeNow; }

TEST_F(TextureTest, DroppedTexturesNeededSoonStayLonger) {
  TextureClass::Set_Clock(&Fake_Clock);
  FakeNow = 1000;
  auto* t = new TextureClass("none.tga", P("none.tga").c_str(), 0);
  TextureLoader::Request_Foreground_Loading(t);
  ASSERT_TRUE(t->Is_Initialized());
  // One millisecond more than the 20000 a file texture may stay unused by default.
  FakeNow += 20001;
  TextureClass::Drop_Stale_Textures(0);
  EXPECT_FALSE(t->Is_Initialized());
  FakeNow += 100;  // used again within its inactivation time
  // Coming back 100 ms after the drop marks the texture as dropped too early. It earns 60000 ms
  // extra, so it may now idle for 80000 ms in all.
  t->Init();
  EXPECT_EQ(t->Get_Extra_Inactivation_Time(), 60000u);
  TextureLoader::Request_Foreground_Loading(t);
  FakeNow += 70000;
  TextureClass::Drop_Stale_Textures(0);
  EXPECT_TRUE(t->Is_Initialized());  // 70 s idle, kept until 80 s
  // The idle time is now 70000 + 10001 = 80001 ms, just past the longer limit.
  FakeNow += 10001;
  TextureClass::Drop_Stale_Textures(0);
  EXPECT_FALSE(t->Is_Initialized());
  t->Release_Ref();
}

TEST_F(TextureTest, RecreatableTexturesComeBackAfterAReset) {
  TextureClass t(16, 16, TF_A8R8G8B8, 1, TextureClass::POOL_DEFAULT);
  ASSERT_NE(t.Peek_D3D_Texture(), nullptr);
  // Default-pool memory does not survive a device reset, so these textures are let go before one
  // and made again after it. The texture object itself stays valid throughout.
  TextureClass::Release_Recreatable_Textures();
  EXPECT_EQ(t.Peek_D3D_Texture(), nullptr);
  TextureClass::Recreate_Recreatable_Textures();
  ASSERT_NE(t.Peek_D3D_Texture(), nullptr);
  // One level of 16 x 16 texels at four bytes each, 1024 bytes, counted again after the texture is
  // remade.
  EXPECT_EQ(t.Get_Texture_Memory_Usage(), 16u * 16 * 4);
  // Without a pool argument the texture is a managed one, which Direct3D restores itself, so it
  // needs no place among the recreated.
  TextureClass managed(16, 16, TF_A8R8G8B8, 1);
  EXPECT_FALSE(managed.Is_Recreated());
}

TEST_F(TextureTest, TextureChunkOfAModelFile) {
  // Chunk 0x31 { 0x32 name, 0x33 info with attribute 0x0004 | 0x0008 }.
  auto chunk = [](uint32_t id, const Bytes& payload) {
    // A chunk starts with its id and its payload size, four bytes each in little-endian order. The
    // size leaves out these eight bytes.
    Bytes out = Le32(id);
    const Bytes size = Le32(uint32_t(payload.size()));
    out.insert(out.end(), size.begin(), size.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  };
  Bytes name = {'a', '.', 't', 'g', 'a', 0};
  Bytes info = Le32(0x0004 | 0x0008);
  // The attributes fill the first four bytes of the 12-byte record, and the rest stays zero.
  info.resize(12, 0);
  Bytes inner = chunk(0x32, name);
  const Bytes second = chunk(0x33, info);
  inner.insert(inner.end(), second.begin(), second.end());
  Bytes file = Le32(0x31);
  // The top bit of the size marks a chunk that holds other chunks. The inner length is (8 + 6) +
  // (8 + 12) = 34 bytes.
  const Bytes size = Le32(uint32_t(inner.size()) | 0x80000000u);
  file.insert(file.end(), size.begin(), size.end());
  file.insert(file.end(), inner.begin(), inner.end());
  MemoryFile memory(file);
  ChunkReaderClass reader(&memory);
  // Load_Texture expects the outer chunk to be open already and reads the chunks inside it.
  ASSERT_TRUE(reader.Open_Chunk());
  TextureClass* t = TextureClass::Load_Texture(reader);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->Get_Texture_Name(), "a.tga");
  // The two attribute bits ask for a single level and for clamping in U. No bit is set for V,
  // which therefore wraps.
  EXPECT_EQ(t->Get_Mip_Level_Count(), 1u);
  EXPECT_EQ(t->Get_Mip_Mapping(), TextureClass::FILTER_NONE);
  EXPECT_EQ(t->Get_U_Addr_Mode(), unsigned(TextureClass::ADDRESS_CLAMP));
  EXPECT_EQ(t->Get_V_Addr_Mode(), unsigned(TextureClass::ADDRESS_WRAP));
  t->Release_Ref();
}

}  // namespace
