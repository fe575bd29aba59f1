// D3DXCreateTexture and D3DXFilterTexture on the recording device.

#include "d3dx8_test_support.h"

using namespace d3dx8_test;

namespace {

// Tests state pixels as 0xAARRGGBB whatever the texture's format: Put encodes them into a locked
// level and Get decodes a level back. The Face pack is empty for a plain texture and holds one
// D3DCUBEMAP_FACES value for a cube texture, so one pair of helpers serves both.
class Texture : public DeviceTest {
 protected:
  // Writes 0xAARRGGBB pixels into a level through a lock.
  template <class Tex, class... Face>
  void Put(Tex* t, UINT level, const std::vector<uint32_t>& px, Face... face) {
    D3DSURFACE_DESC d{};
    ASSERT_EQ(t->GetLevelDesc(level, &d), D3D_OK);
    D3DLOCKED_RECT lr{};
    // The pack expands ahead of the level because a cube texture's LockRect takes the face first;
    // with an empty pack the call starts at the level. A failed ASSERT leaves only this helper,
    // not the test that called it.
    ASSERT_EQ(t->LockRect(face..., level, &lr, nullptr, 0), D3D_OK);
    // Only the pointer of px is passed, so the caller must supply Width * Height pixels for this
    // level, row after row with no padding. The padding of the locked rows is covered by lr.Pitch.
    plat::d3dx8::Encode_Rect(d.Format, static_cast<uint8_t*>(lr.pBits), size_t(lr.Pitch), d.Width, d.Height, 0, 0,
                             d.Width, d.Height, px.data());
    t->UnlockRect(face..., level);
  }
  template <class Tex, class... Face>
  std::vector<uint32_t> Get(Tex* t, UINT level, Face... face) {
    D3DSURFACE_DESC d{};
    EXPECT_EQ(t->GetLevelDesc(level, &d), D3D_OK);
    D3DLOCKED_RECT lr{};
    // EXPECT is used here, unlike in Put, because gtest's ASSERT macros can return only from
    // functions whose result is void.
    EXPECT_EQ(t->LockRect(face..., level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<uint32_t> px(size_t(d.Width) * d.Height);
    plat::d3dx8::Decode_Rect(d.Format, static_cast<const uint8_t*>(lr.pBits), size_t(lr.Pitch), d.Width, d.Height, 0,
                             0, d.Width, d.Height, px.data());
    t->UnlockRect(face..., level);
    return px;
  }
};

}  // namespace

// Size, level count and format are fitted to what the device takes.
TEST_F(Texture, CreateFitsTheRequest) {
  struct Case {
    UINT W, H, Levels;
    DWORD Usage;
    D3DFORMAT Format;
    D3DPOOL Pool;
    UINT WantW, WantH, WantLevels;
    D3DFORMAT WantFormat;
  };
  // Sides go up to a power of two (300x200 gives 512x256), 3000 comes down to 2048, and a side of
  // 0 becomes 256. DXT sides are at least one block, so 1x2 gives 4x4. Levels of 0 or D3DX_DEFAULT
  // ask for the full chain: 512 halves down to 1 in 10 levels. A count that is too large is cut to
  // the chain, so 99 becomes 7 for 64x32.
  const Case cases[] = {
      {300, 200, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 512, 256, 10, D3DFMT_A8R8G8B8},
      {3000, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, 2048, 16, 1, D3DFMT_X8R8G8B8},
      {0, 0, D3DX_DEFAULT, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, 256, 256, 9, D3DFMT_A8R8G8B8},
      {6, 6, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, 8, 8, 1, D3DFMT_DXT1},
      {1, 2, 0, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, 4, 4, 3, D3DFMT_DXT5},
      {64, 64, 3, 0, D3DFMT_L8, D3DPOOL_MANAGED, 64, 64, 3, D3DFMT_L8},
      {64, 32, 99, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, 64, 32, 7, D3DFMT_A4R4G4B4},
      {16, 16, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, 16, 16, 1, D3DFMT_X8R8G8B8},
      {16, 16, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 16, 16, 1, D3DFMT_A8R8G8B8},
      {128, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_L8, D3DPOOL_DEFAULT, 128, 128, 1, D3DFMT_X8R8G8B8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " levels " << c.Levels << " format " << c.Format);
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(D3DXCreateTexture(dev, c.W, c.H, c.Levels, c.Usage, c.Format, c.Pool, &t), D3D_OK);
    ASSERT_NE(t, nullptr);
    D3DSURFACE_DESC d{};
    ASSERT_EQ(t->GetLevelDesc(0, &d), D3D_OK);
    EXPECT_EQ(d.Width, c.WantW);
    EXPECT_EQ(d.Height, c.WantH);
    EXPECT_EQ(d.Format, c.WantFormat);
    EXPECT_EQ(t->GetLevelCount(), c.WantLevels);
    t->Release();
  }
}

TEST_F(Texture, CreateFailures) {
  // Starts as a non-null pointer that is never followed, so the null check after the first call
  // proves that the failing call itself cleared it.
  IDirect3DTexture8* t = reinterpret_cast<IDirect3DTexture8*>(this);
  EXPECT_EQ(D3DXCreateTexture(nullptr, 16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(D3DXCreateTexture(dev, 16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr), D3DERR_INVALIDCALL);
  // Formats the device has nothing near to.
  EXPECT_EQ(D3DXCreateTexture(dev, 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_V8U8, D3DPOOL_DEFAULT, &t),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(D3DXCreateTexture(dev, 16, 16, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED, &t), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(t, nullptr);
}

// Every level is the box average of the one above: values chosen so that each average is whole.
TEST_F(Texture, FilterBuildsTheMipChain) {
  for (D3DFORMAT f : {D3DFMT_L8, D3DFMT_A8R8G8B8}) {
    SCOPED_TRACE(testing::Message() << "format " << f);
    IDirect3DTexture8* t = nullptr;
    // A level count of 0 asks for the whole chain, here 4x4, 2x2 and 1x1.
    ASSERT_EQ(D3DXCreateTexture(dev, 4, 4, 0, 0, f, D3DPOOL_MANAGED, &t), D3D_OK);
    ASSERT_EQ(t->GetLevelCount(), 3u);
    // Each pixel is a grey of 16x + 64y, at most 48 + 192 = 240, so nothing overflows into the
    // next channel. Equal channels let L8 hold the same picture as A8R8G8B8 without loss.
    std::vector<uint32_t> px(16);
    for (UINT y = 0; y < 4; ++y)
      for (UINT x = 0; x < 4; ++x) px[y * 4 + x] = 0xFF000000u | (16 * x + 64 * y) * 0x010101u;
    Put(t, 0, px);
    ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
    std::vector<uint32_t> want1;
    // A 2x2 group averages to 32i + 128j + 40. The first one holds 0, 16, 64 and 80, which sum to
    // 160 and give 40.
    for (UINT j = 0; j < 2; ++j)
      for (UINT i = 0; i < 2; ++i) want1.push_back(0xFF000000u | (32 * i + 128 * j + 40) * 0x010101u);
    EXPECT_EQ(Get(t, 1), want1);
    // The last level averages 40, 72, 168 and 200: 480 / 4 = 120.
    EXPECT_EQ(Get(t, 2), std::vector<uint32_t>{0xFF000000u | 120 * 0x010101u});
    EXPECT_EQ(Get(t, 0), px);  // the source level is not touched
    t->Release();
  }
}

// Narrow textures: one side reaches 1 before the other.
TEST_F(Texture, FilterNonSquare) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 4, 1, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  ASSERT_EQ(t->GetLevelCount(), 3u);
  // The blue values are 0, 100, 200 and 250. With a single row, only horizontal neighbours are
  // averaged, giving 50 and 225 in the 2x1 level.
  Put(t, 0, {0xFF000000, 0xFF000064, 0xFF0000C8, 0xFF0000FA});
  // D3DX_DEFAULT for the source level must start at level 0, and as the filter it must give the
  // same averages as a box here.
  ASSERT_EQ(D3DXFilterTexture(t, nullptr, D3DX_DEFAULT, D3DX_DEFAULT), D3D_OK);
  EXPECT_EQ(Get(t, 1), (std::vector<uint32_t>{0xFF000032, 0xFF0000E1}));
  EXPECT_EQ(Get(t, 2), (std::vector<uint32_t>{0xFF00008A}));  // (50 + 225) / 2 = 137.5, rounded up
  t->Release();
}

// Starting from a lower level leaves the levels above it alone.
TEST_F(Texture, FilterFromALowerLevel) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  Put(t, 0, std::vector<uint32_t>(16, 0xFF111111));
  // Level 1 deliberately disagrees with level 0. If filtering started at the top, level 2 would
  // come out as 0x111111 grey instead of the mean of 0, 0, 255 and 255, which is 127.5 and rounds
  // up to 0x80.
  Put(t, 1, {0xFF000000, 0xFF000000, 0xFF0000FF, 0xFF0000FF});
  ASSERT_EQ(D3DXFilterTexture(t, nullptr, 1, D3DX_FILTER_BOX), D3D_OK);
  EXPECT_EQ(Get(t, 0), std::vector<uint32_t>(16, 0xFF111111));
  EXPECT_EQ(Get(t, 2), std::vector<uint32_t>{0xFF000080});
  // The chain has levels 0 to 2, so 3 is the first source level out of range. The two calls after
  // it cover a filter value that is refused and a null texture.
  EXPECT_EQ(D3DXFilterTexture(t, nullptr, 3, D3DX_FILTER_BOX), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXFilterTexture(t, nullptr, 0, 9), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXFilterTexture(nullptr, nullptr, 0, D3DX_FILTER_BOX), D3DERR_INVALIDCALL);
  t->Release();
}

// Compressed textures and cube textures are filtered level by level, face by face.
TEST_F(Texture, FilterDxtAndCubeFaces) {
  IDirect3DTexture8* t = nullptr;
  ASSERT_EQ(D3DXCreateTexture(dev, 16, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t), D3D_OK);
  ASSERT_EQ(t->GetLevelCount(), 5u);
  // The averages of a single colour are that colour, so any difference further down comes from the
  // block coding. The 2x2 and 1x1 levels are smaller than a block and must still decode exactly.
  Put(t, 0, std::vector<uint32_t>(256, 0xFF84C710));
  ASSERT_EQ(D3DXFilterTexture(t, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
  for (UINT l = 1; l < 5; ++l)
    for (uint32_t c : Get(t, l)) ASSERT_EQ(c, 0xFF84C710u) << "level " << l;
  t->Release();

  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(dev->CreateCubeTexture(4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  // Each face gets its own blue value, 0 to 200 in steps of 40, so a face filtered from another
  // face's pixels would show up in the checks below.
  for (UINT f = 0; f < 6; ++f) Put(cube, 0, std::vector<uint32_t>(16, 0xFF000000u | (f * 40)), D3DCUBEMAP_FACES(f));
  ASSERT_EQ(D3DXFilterTexture(cube, nullptr, 0, D3DX_FILTER_BOX), D3D_OK);
  for (UINT f = 0; f < 6; ++f) {
    EXPECT_EQ(Get(cube, 1, D3DCUBEMAP_FACES(f)), std::vector<uint32_t>(4, 0xFF000000u | (f * 40)));
    EXPECT_EQ(Get(cube, 2, D3DCUBEMAP_FACES(f)), std::vector<uint32_t>(1, 0xFF000000u | (f * 40)));
  }
  cube->Release();
}
