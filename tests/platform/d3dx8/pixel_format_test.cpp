// Format conversion through D3DXLoadSurfaceFromSurface: stored values, round trips, DXT blocks.

#include <algorithm>
#include <cmath>
#include <random>

#include "d3dx8_test_support.h"

using namespace d3dx8_test;

namespace {

HRESULT Copy(MemSurface& dst, MemSurface& src, DWORD filter = D3DX_FILTER_NONE) {
  return D3DXLoadSurfaceFromSurface(&dst, nullptr, nullptr, &src, nullptr, nullptr, filter, 0);
}

uint32_t Stored(MemSurface& s, UINT x) {
  const size_t bpp = s.RowBytes / s.Width;
  uint32_t v = 0;
  for (size_t i = 0; i < bpp; ++i) v |= uint32_t(s.Row(0)[x * bpp + i]) << (8 * i);
  return v;
}

}  // namespace

// One colour written from A8R8G8B8 into each format: the bytes stored and the colour read back.
TEST(PixelFormat, StoredValuesAndReadBack) {
  struct Case {
    D3DFORMAT Format;
    uint32_t In, Stored, Back;
  };
  const Case cases[] = {
      {D3DFMT_A8R8G8B8, 0x80FF8040, 0x80FF8040, 0x80FF8040},
      {D3DFMT_X8R8G8B8, 0x80FF8040, 0xFFFF8040, 0xFFFF8040},
      {D3DFMT_R8G8B8, 0x80FF8040, 0xFF8040, 0xFFFF8040},
      // red 255 -> 31, green 128 -> 32, blue 64 -> 8; read back by repeating the top bits
      {D3DFMT_R5G6B5, 0x80FF8040, 0xFC08, 0xFFFF8242},
      {D3DFMT_X1R5G5B5, 0x00FF8040, 0xFE08, 0xFFFF8442},
      {D3DFMT_A1R5G5B5, 0x80FF8040, 0xFE08, 0xFFFF8442},
      {D3DFMT_A1R5G5B5, 0x7FFF8040, 0x7E08, 0x00FF8442},
      {D3DFMT_A4R4G4B4, 0x80FF8040, 0x8F84, 0x88FF8844},
      {D3DFMT_A8, 0x80FF8040, 0x80, 0x80000000},
      // luminance (77 * 255 + 150 * 128 + 29 * 64 + 128) / 256 = 159
      {D3DFMT_L8, 0x80FF8040, 159, 0xFF9F9F9F},
      {D3DFMT_A8L8, 0x80FF8040, 0x809F, 0x809F9F9F},
      // red and green carry U and V biased by 128
      {D3DFMT_V8U8, 0x80FF8040, 0x007F, 0xFFFF8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.Format << " in " << std::hex << c.In);
    MemSurface src(D3DFMT_A8R8G8B8, 1, 1), mid(c.Format, 1, 1), back(D3DFMT_A8R8G8B8, 1, 1);
    src.Set({c.In});
    ASSERT_EQ(Copy(mid, src), D3D_OK);
    EXPECT_EQ(Stored(mid, 0), c.Stored);
    ASSERT_EQ(Copy(back, mid), D3D_OK);
    EXPECT_EQ(back.At(0, 0), c.Back);
    EXPECT_TRUE(mid.Guards_Intact());
  }
}

// Every value a format of up to 16 bits can store survives the trip to A8R8G8B8 and back
// (the unused bit of X1R5G5B5 comes back set).
TEST(PixelFormat, EveryStoredValueRoundTrips) {
  struct Case {
    D3DFORMAT Format;
    uint32_t Values;
    uint32_t ForcedBits;
  };
  const Case cases[] = {
      {D3DFMT_R5G6B5, 65536, 0},  {D3DFMT_X1R5G5B5, 65536, 0x8000}, {D3DFMT_A1R5G5B5, 65536, 0},
      {D3DFMT_A4R4G4B4, 65536, 0}, {D3DFMT_A8L8, 65536, 0},         {D3DFMT_V8U8, 65536, 0},
      {D3DFMT_A8, 256, 0},         {D3DFMT_L8, 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.Format);
    const UINT w = 256, h = c.Values / 256;
    MemSurface src(c.Format, w, h), wide(D3DFMT_A8R8G8B8, w, h), back(c.Format, w, h);
    const size_t bpp = src.RowBytes / w;
    for (uint32_t v = 0; v < c.Values; ++v)
      for (size_t i = 0; i < bpp; ++i) src.Row(v / w)[(v % w) * bpp + i] = uint8_t(v >> (8 * i));
    ASSERT_EQ(Copy(wide, src), D3D_OK);
    ASSERT_EQ(Copy(back, wide), D3D_OK);
    int wrong = 0;
    for (uint32_t v = 0; v < c.Values && wrong < 5; ++v) {
      uint32_t got = 0;
      for (size_t i = 0; i < bpp; ++i) got |= uint32_t(back.Row(v / w)[(v % w) * bpp + i]) << (8 * i);
      if (got != (v | c.ForcedBits)) {
        ADD_FAILURE() << std::hex << "value " << v << " came back as " << got;
        ++wrong;
      }
    }
  }
}

// Conversions between formats other than A8R8G8B8.
TEST(PixelFormat, CrossFormatConversions) {
  struct Case {
    D3DFORMAT From;
    uint32_t In;  // 0xAARRGGBB, exactly representable in From
    D3DFORMAT To;
    uint32_t Out;  // 0xAARRGGBB read back from To
  };
  const Case cases[] = {
      {D3DFMT_L8, 0xFF808080, D3DFMT_R5G6B5, 0xFF848284},
      {D3DFMT_A8, 0x40000000, D3DFMT_A4R4G4B4, 0x44000000},
      {D3DFMT_A4R4G4B4, 0x88FF0000, D3DFMT_A1R5G5B5, 0xFFFF0000},
      {D3DFMT_A4R4G4B4, 0x77FF0000, D3DFMT_A1R5G5B5, 0x00FF0000},
      {D3DFMT_R5G6B5, 0xFFFFFFFF, D3DFMT_L8, 0xFFFFFFFF},
      {D3DFMT_A8L8, 0x10202020, D3DFMT_A8, 0x10000000},
      {D3DFMT_X1R5G5B5, 0xFF0000FF, D3DFMT_A8L8, 0xFF1D1D1D},
      {D3DFMT_V8U8, 0xFF7F8100, D3DFMT_X8R8G8B8, 0xFF7F8100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
    MemSurface a(c.From, 2, 1), b(c.To, 2, 1), back(D3DFMT_A8R8G8B8, 2, 1);
    a.Set({c.In, c.In});
    ASSERT_EQ(a.At(0, 0), c.In);  // the fixture value is representable
    ASSERT_EQ(Copy(b, a), D3D_OK);
    ASSERT_EQ(Copy(back, b), D3D_OK);
    EXPECT_EQ(back.At(1, 0), c.Out);
  }
}

// Blocks of one colour that R5G6B5 can hold, with alpha each format can hold, come back exactly.
TEST(PixelFormat, DxtSolidBlocksAreExact) {
  const D3DFORMAT formats[] = {D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
  for (D3DFORMAT f : formats) {
    SCOPED_TRACE(testing::Message() << "format " << f);
    const uint32_t colour = 0xFF84C710;  // R5G6B5 holds it: red 16, green 49, blue 2
    MemSurface src(D3DFMT_A8R8G8B8, 8, 8), dxt(f, 8, 8), back(D3DFMT_A8R8G8B8, 8, 8);
    src.Set(std::vector<uint32_t>(64, colour));
    ASSERT_EQ(src.At(0, 0), colour);
    ASSERT_EQ(Copy(dxt, src), D3D_OK);
    ASSERT_EQ(Copy(back, dxt), D3D_OK);
    for (uint32_t px : back.Get()) ASSERT_EQ(px, colour);
  }
  // Explicit alpha (DXT3) holds multiples of 17; interpolated alpha (DXT5) any single value.
  for (auto [f, a] : {std::pair{D3DFMT_DXT3, 0x33u}, std::pair{D3DFMT_DXT5, 0x5Bu}}) {
    MemSurface src(D3DFMT_A8R8G8B8, 4, 4), dxt(f, 4, 4), back(D3DFMT_A8R8G8B8, 4, 4);
    src.Set(std::vector<uint32_t>(16, (a << 24) | 0x84C710));
    ASSERT_EQ(Copy(dxt, src), D3D_OK);
    ASSERT_EQ(Copy(back, dxt), D3D_OK);
    for (uint32_t px : back.Get()) EXPECT_EQ(px, (a << 24) | 0x84C710);
  }
}

// Colours along a line in each block stay close after compression; alpha ramps keep their ends and order.
TEST(PixelFormat, DxtGradientsStayClose) {
  const D3DFORMAT formats[] = {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5};
  std::vector<uint32_t> px(16 * 16);
  for (UINT y = 0; y < 16; ++y)
    for (UINT x = 0; x < 16; ++x)
      px[y * 16 + x] = 0xFF000000u | ((x * 16) << 16) | ((x % 4 * 12 + y / 4 * 32) << 8) | (255 - x * 8);
  for (D3DFORMAT f : formats) {
    SCOPED_TRACE(testing::Message() << "format " << f);
    MemSurface src(D3DFMT_A8R8G8B8, 16, 16), dxt(f, 16, 16), back(D3DFMT_A8R8G8B8, 16, 16);
    src.Set(px);
    ASSERT_EQ(Copy(dxt, src), D3D_OK);
    ASSERT_EQ(Copy(back, dxt), D3D_OK);
    const auto got = back.Get();
    for (size_t i = 0; i < px.size(); ++i) ASSERT_TRUE(Near(got[i], px[i], 10)) << i << std::hex << " " << got[i];
  }
  // DXT5 alpha: a ramp 0..240 across each block row.
  MemSurface src(D3DFMT_A8R8G8B8, 16, 4), dxt(D3DFMT_DXT5, 16, 4), back(D3DFMT_A8R8G8B8, 16, 4);
  std::vector<uint32_t> ramp(64);
  for (UINT i = 0; i < 64; ++i) ramp[i] = ((i % 16) * 16u << 24) | 0xFFFFFF;
  src.Set(ramp);
  ASSERT_EQ(Copy(dxt, src), D3D_OK);
  ASSERT_EQ(Copy(back, dxt), D3D_OK);
  const auto got = back.Get();
  for (UINT i = 0; i < 64; ++i) EXPECT_NEAR(int(got[i] >> 24), int(ramp[i] >> 24), 5) << i;
}

// DXT1 keeps transparent pixels (alpha below 128) as transparent black, and the others opaque.
TEST(PixelFormat, Dxt1Transparency) {
  MemSurface src(D3DFMT_A8R8G8B8, 4, 4), dxt(D3DFMT_DXT1, 4, 4), back(D3DFMT_A8R8G8B8, 4, 4);
  std::vector<uint32_t> px(16, 0xFF84C710);
  px[5] = 0x7F84C710;
  px[10] = 0x00FFFFFF;
  px[15] = 0x80FF0000;
  src.Set(px);
  ASSERT_EQ(Copy(dxt, src), D3D_OK);
  ASSERT_EQ(Copy(back, dxt), D3D_OK);
  const auto got = back.Get();
  EXPECT_EQ(got[5], 0u);
  EXPECT_EQ(got[10], 0u);
  EXPECT_EQ(got[15], 0xFFFF0000u);
  EXPECT_EQ(got[0], 0xFF84C710u);
}

// DXT2 and DXT4 store colours premultiplied by alpha and give them back divided.
TEST(PixelFormat, PremultipliedDxt) {
  for (D3DFORMAT f : {D3DFMT_DXT2, D3DFMT_DXT4}) {
    SCOPED_TRACE(testing::Message() << "format " << f);
    MemSurface src(D3DFMT_A8R8G8B8, 4, 4), dxt(f, 4, 4), back(D3DFMT_A8R8G8B8, 4, 4);
    src.Set(std::vector<uint32_t>(16, 0x88FF0000));  // alpha 136 (DXT2: 8 * 17)
    ASSERT_EQ(Copy(dxt, src), D3D_OK);
    // Colour half: red 255 x 136 / 255 = 136 -> 5-bit 17 in both endpoints.
    const uint8_t* block = dxt.Row(0);
    EXPECT_EQ((block[9] >> 3), 17);
    ASSERT_EQ(Copy(back, dxt), D3D_OK);
    for (uint32_t px : back.Get()) EXPECT_TRUE(Near(px, 0x88FF0000, 3)) << std::hex << px;
  }
}

// Pixels outside a surface that is not a whole number of blocks take no part in the colours.
TEST(PixelFormat, DxtEdgeBlocksOfOddSizes) {
  MemSurface src(D3DFMT_A8R8G8B8, 6, 6), dxt(D3DFMT_DXT1, 6, 6), back(D3DFMT_A8R8G8B8, 6, 6);
  std::vector<uint32_t> px(36);
  for (UINT y = 0; y < 6; ++y)
    for (UINT x = 0; x < 6; ++x) px[y * 6 + x] = (x < 4 && y < 4) ? 0xFF84C710 : 0xFF0000FF;
  src.Set(px);
  ASSERT_EQ(Copy(dxt, src), D3D_OK);
  ASSERT_EQ(Copy(back, dxt), D3D_OK);
  EXPECT_EQ(back.Get(), px);
  EXPECT_TRUE(dxt.Guards_Intact());
}

// Writing part of a block keeps the block's other pixels.
TEST(PixelFormat, DxtPartialBlockWriteKeepsNeighbours) {
  MemSurface base(D3DFMT_A8R8G8B8, 8, 8), dxt(D3DFMT_DXT5, 8, 8), dot(D3DFMT_A8R8G8B8, 1, 1), back(D3DFMT_A8R8G8B8, 8, 8);
  base.Set(std::vector<uint32_t>(64, 0xFF84C710));
  ASSERT_EQ(Copy(dxt, base), D3D_OK);
  dot.Set({0x40FF0000});
  const RECT at{5, 2, 6, 3};
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(&dxt, nullptr, &at, &dot, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  ASSERT_EQ(Copy(back, dxt), D3D_OK);
  for (UINT y = 0; y < 8; ++y)
    for (UINT x = 0; x < 8; ++x) EXPECT_EQ(back.At(x, y), (x == 5 && y == 2) ? 0x40FF0000u : 0xFF84C710u) << x << "," << y;
}

// Same-format copies without scaling keep the stored bytes, also for DXT blocks.
TEST(PixelFormat, SameFormatCopyKeepsBytes) {
  std::mt19937 rng(7);
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT2, D3DFMT_X1R5G5B5}) {
    SCOPED_TRACE(testing::Message() << "format " << f);
    MemSurface a(f, 8, 8), b(f, 8, 8);
    for (UINT r = 0; r < a.Rows; ++r)
      for (size_t i = 0; i < a.RowBytes; ++i) a.Row(r)[i] = uint8_t(rng());
    for (DWORD filter : {D3DX_FILTER_NONE, D3DX_FILTER_BOX, D3DX_FILTER_TRIANGLE}) {
      ASSERT_EQ(Copy(b, a, filter), D3D_OK);
      for (UINT r = 0; r < a.Rows; ++r) EXPECT_EQ(std::memcmp(a.Row(r), b.Row(r), a.RowBytes), 0);
    }
  }
}

// Blocks of noisy colour ramps in every direction: the compressor's error stays small.
TEST(PixelFormat, DxtNoisyBlocksStayClose) {
  std::mt19937 rng(3);
  double squared = 0;
  int count = 0;
  for (int b = 0; b < 2000; ++b) {
    uint32_t px[16], out[16];
    uint8_t block[8];
    const int r0 = int(rng() % 256), g0 = int(rng() % 256), b0 = int(rng() % 256);
    const int dr = int(rng() % 41) - 20, dg = int(rng() % 41) - 20, db = int(rng() % 41) - 20;
    for (int i = 0; i < 16; ++i) {
      const int x = i % 4, y = i / 4;
      auto ch = [&](int base, int d, int e) { return uint32_t(std::clamp(base + d * x + e * y + int(rng() % 9) - 4, 0, 255)); };
      px[i] = 0xFF000000u | (ch(r0, dr, dg) << 16) | (ch(g0, dg, db) << 8) | ch(b0, db, dr);
    }
    plat::d3dx8::Encode_Block(D3DFMT_DXT1, px, 0xFFFF, block);
    plat::d3dx8::Decode_Block(D3DFMT_DXT1, block, out);
    for (int i = 0; i < 16; ++i) {
      for (int s : {0, 8, 16}) {
        const int d = int(Ch(px[i], s)) - int(Ch(out[i], s));
        squared += d * d;
        ++count;
      }
    }
  }
  EXPECT_LT(std::sqrt(squared / count), 11.0);
}
