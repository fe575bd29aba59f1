// D3DXLoadSurfaceFromSurface: filters, rectangles, clipping and failures.

#include "d3dx8_test_support.h"

using namespace d3dx8_test;

namespace {

// A grey value as an opaque A8R8G8B8 pixel, and the grey level of a pixel.
uint32_t Grey(uint32_t v) { return 0xFF000000u | v * 0x010101u; }
uint32_t Level(uint32_t c) { return c & 0xFF; }

std::vector<uint32_t> Levels(MemSurface& s) {
  std::vector<uint32_t> out;
  for (uint32_t c : s.Get()) out.push_back(Level(c));
  return out;
}

void Fill_Grey(MemSurface& s, const std::vector<uint32_t>& levels) {
  std::vector<uint32_t> px;
  for (uint32_t v : levels) px.push_back(Grey(v));
  s.Set(px);
}

HRESULT Load(MemSurface& dst, const RECT* dr, MemSurface& src, const RECT* sr, DWORD filter) {
  return D3DXLoadSurfaceFromSurface(&dst, nullptr, dr, &src, nullptr, sr, filter, 0);
}

}  // namespace

// Known values through each filter, one row at a time.
TEST(LoadSurface, FilterValuesAlongOneRow) {
  struct Case {
    const char* Name;
    DWORD Filter;
    std::vector<uint32_t> In;
    std::vector<uint32_t> Out;
  };
  const Case cases[] = {
      // Halving: pairs averaged (rounded half up) by the box; the point filter takes the
      // second pixel of each pair (the one under the centre).
      {"box half", D3DX_FILTER_BOX, {10, 21, 100, 200}, {16, 150}},
      {"point half", D3DX_FILTER_POINT, {10, 21, 100, 200}, {21, 200}},
      // Triangle over twice the pixel width: weights 3/4, 3/4, 1/4 at the edges.
      {"triangle half", D3DX_FILTER_TRIANGLE, {0, 0, 255, 255}, {36, 219}},
      // Three into two: the box weighs 1 and 1/2.
      {"box 3 to 2", D3DX_FILTER_BOX, {0, 90, 180}, {30, 150}},
      // Doubling.
      {"point double", D3DX_FILTER_POINT, {0, 255}, {0, 0, 255, 255}},
      {"box double", D3DX_FILTER_BOX, {0, 255}, {0, 0, 255, 255}},
      {"linear double", D3DX_FILTER_LINEAR, {0, 255}, {0, 64, 191, 255}},
      {"triangle double", D3DX_FILTER_TRIANGLE, {0, 255}, {0, 64, 191, 255}},
      // No filter: no scaling; what lies beyond the source is transparent black.
      {"none wider", D3DX_FILTER_NONE, {7, 8}, {7, 8, 0, 0}},
      {"none narrower", D3DX_FILTER_NONE, {7, 8, 9, 10}, {7, 8}},
      // Same size: every filter copies.
      {"triangle same", D3DX_FILTER_TRIANGLE, {1, 50, 3}, {1, 50, 3}},
      {"box same", D3DX_FILTER_BOX, {1, 50, 3}, {1, 50, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MemSurface src(D3DFMT_X8R8G8B8, UINT(c.In.size()), 1), dst(D3DFMT_A8R8G8B8, UINT(c.Out.size()), 1);
    Fill_Grey(src, c.In);
    ASSERT_EQ(Load(dst, nullptr, src, nullptr, c.Filter), D3D_OK);
    EXPECT_EQ(Levels(dst), c.Out);
    EXPECT_TRUE(dst.Guards_Intact());
  }
}

// The filters are separable: a 4 x 4 picture halved in both directions.
TEST(LoadSurface, BoxHalvesInBothDirections) {
  MemSurface src(D3DFMT_A8R8G8B8, 4, 4), dst(D3DFMT_A8R8G8B8, 2, 2);
  std::vector<uint32_t> px(16);
  for (UINT i = 0; i < 16; ++i) px[i] = ((i * 16) << 24) | ((i * 10) << 16) | ((255 - i) << 8) | (i & 1 ? 255 : 0);
  src.Set(px);
  ASSERT_EQ(Load(dst, nullptr, src, nullptr, D3DX_FILTER_BOX), D3D_OK);
  const auto got = dst.Get();
  for (UINT y = 0; y < 2; ++y) {
    for (UINT x = 0; x < 2; ++x) {
      const UINT i = y * 8 + x * 2;
      for (int s : {0, 8, 16, 24}) {
        const uint32_t sum = Ch(px[i], s) + Ch(px[i + 1], s) + Ch(px[i + 4], s) + Ch(px[i + 5], s);
        EXPECT_EQ(Ch(got[y * 2 + x], s), (sum + 2) / 4) << x << "," << y << " channel " << s;
      }
    }
  }
}

// Rectangles: only the destination rectangle changes; the source rectangle is what is read.
TEST(LoadSurface, RectanglesPickWhatIsReadAndWritten) {
  MemSurface src(D3DFMT_L8, 4, 4), dst(D3DFMT_L8, 6, 6);
  std::vector<uint32_t> lv(16);
  for (UINT i = 0; i < 16; ++i) lv[i] = 10 + i;
  Fill_Grey(src, lv);
  Fill_Grey(dst, std::vector<uint32_t>(36, 1));
  const RECT sr{1, 1, 3, 3}, dr{3, 2, 5, 4};
  ASSERT_EQ(Load(dst, &dr, src, &sr, D3DX_FILTER_NONE), D3D_OK);
  for (UINT y = 0; y < 6; ++y) {
    for (UINT x = 0; x < 6; ++x) {
      const bool inside = x >= 3 && x < 5 && y >= 2 && y < 4;
      const uint32_t want = inside ? 10 + (y - 2 + 1) * 4 + (x - 3 + 1) : 1;
      EXPECT_EQ(Level(dst.At(x, y)), want) << x << "," << y;
    }
  }
}

// Rectangles that reach outside their surfaces are clipped without changing the scale.
TEST(LoadSurface, ClippingKeepsTheScale) {
  MemSurface src(D3DFMT_L8, 4, 1), dst(D3DFMT_L8, 4, 1);
  Fill_Grey(src, {10, 20, 30, 40});
  struct Case {
    const char* Name;
    RECT Dst, Src;
    DWORD Filter;
    std::vector<uint32_t> Out;
  };
  const Case cases[] = {
      // Destination starts two pixels left of the surface: its pixels 0 and 1 are the
      // rectangle's pixels 2 and 3.
      {"destination left", {-2, 0, 2, 1}, {0, 0, 4, 1}, D3DX_FILTER_POINT, {30, 40, 5, 5}},
      // Destination twice as wide as the source rectangle, reaching past the right edge.
      {"destination right", {2, 0, 10, 1}, {0, 0, 4, 1}, D3DX_FILTER_POINT, {5, 5, 10, 10}},
      // Source rectangle past the right edge: no filter gives transparent black there, a
      // filter the nearest readable pixel.
      {"source right none", {0, 0, 4, 1}, {2, 0, 6, 1}, D3DX_FILTER_NONE, {30, 40, 0, 0}},
      {"source right point", {0, 0, 4, 1}, {2, 0, 6, 1}, D3DX_FILTER_POINT, {30, 40, 40, 40}},
      {"source left box", {0, 0, 2, 1}, {-2, 0, 2, 1}, D3DX_FILTER_BOX, {10, 15, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fill_Grey(dst, {5, 5, 5, 5});
    ASSERT_EQ(Load(dst, &c.Dst, src, &c.Src, c.Filter), D3D_OK);
    EXPECT_EQ(Levels(dst), c.Out);
    EXPECT_TRUE(dst.Guards_Intact());
  }
}

// Requests that cannot be served fail and change nothing.
TEST(LoadSurface, BadRequestsFail) {
  MemSurface src(D3DFMT_A8R8G8B8, 4, 4), dst(D3DFMT_A8R8G8B8, 4, 4), pal(D3DFMT_P8, 4, 4);
  dst.Set(std::vector<uint32_t>(16, 0x12345678));
  const RECT inverted{3, 0, 1, 4}, empty{1, 1, 1, 2}, outside{4, 0, 8, 4}, negative{-8, -8, -1, -1};
  struct Case {
    const char* Name;
    IDirect3DSurface8* Dst;
    const RECT* Dr;
    IDirect3DSurface8* Src;
    const RECT* Sr;
    DWORD Filter;
  };
  const Case cases[] = {
      {"null destination", nullptr, nullptr, &src, nullptr, D3DX_FILTER_NONE},
      {"null source", &dst, nullptr, nullptr, nullptr, D3DX_FILTER_NONE},
      {"inverted source", &dst, nullptr, &src, &inverted, D3DX_FILTER_NONE},
      {"empty destination", &dst, &empty, &src, nullptr, D3DX_FILTER_NONE},
      {"source outside", &dst, nullptr, &src, &outside, D3DX_FILTER_NONE},
      {"destination outside", &dst, &negative, &src, nullptr, D3DX_FILTER_NONE},
      {"filter 0", &dst, nullptr, &src, nullptr, 0},
      {"filter 6", &dst, nullptr, &src, nullptr, 6},
      {"palettized source", &dst, nullptr, &pal, nullptr, D3DX_FILTER_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(c.Dst, nullptr, c.Dr, c.Src, nullptr, c.Sr, c.Filter, 0), D3DERR_INVALIDCALL);
    for (uint32_t px : dst.Get()) ASSERT_EQ(px, 0x12345678u);
  }
  // A destination that cannot be locked gives the lock's failure and leaves the source unlocked.
  dst.FailLocks = true;
  EXPECT_EQ(Load(dst, nullptr, src, nullptr, D3DX_FILTER_NONE), D3DERR_INVALIDCALL);
  EXPECT_FALSE(src.Locked);
}

// The source is locked read-only and both surfaces are unlocked afterwards.
TEST(LoadSurface, LocksAreBalanced) {
  MemSurface src(D3DFMT_R5G6B5, 4, 4), dst(D3DFMT_A8R8G8B8, 2, 2);
  ASSERT_EQ(Load(dst, nullptr, src, nullptr, D3DX_FILTER_TRIANGLE), D3D_OK);
  EXPECT_EQ(src.LastFlags & D3DLOCK_READONLY, D3DLOCK_READONLY);
  EXPECT_FALSE(src.Locked);
  EXPECT_FALSE(dst.Locked);
}

// A colour key turns exactly matching source pixels transparent black.
TEST(LoadSurface, ColorKey) {
  MemSurface src(D3DFMT_A8R8G8B8, 3, 1), dst(D3DFMT_A8R8G8B8, 3, 1);
  src.Set({0xFFFF00FF, 0x80FF00FF, 0xFF00FF00});
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(&dst, nullptr, nullptr, &src, nullptr, nullptr, D3DX_FILTER_NONE, 0xFFFF00FF),
            D3D_OK);
  EXPECT_EQ(dst.Get(), (std::vector<uint32_t>{0, 0x80FF00FF, 0xFF00FF00}));
}

// One surface as source and destination: the left half copied onto the right half.
TEST(LoadSurface, SameSurface) {
  MemSurface s(D3DFMT_A8R8G8B8, 4, 1);
  s.Set({1, 2, 3, 4});
  const RECT left{0, 0, 2, 1}, right{2, 0, 4, 1};
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(&s, nullptr, &right, &s, nullptr, &left, D3DX_FILTER_NONE, 0), D3D_OK);
  EXPECT_EQ(s.Get(), (std::vector<uint32_t>{1, 2, 1, 2}));
  // With a conversion in between (stretching), too.
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(&s, nullptr, &right, &s, nullptr, nullptr, D3DX_FILTER_POINT, 0), D3D_OK);
  EXPECT_EQ(s.Get(), (std::vector<uint32_t>{1, 2, 2, 2}));
  EXPECT_FALSE(s.Locked);
}

// Device surfaces: texture levels of the recording device.
class LoadSurfaceDevice : public DeviceTest {};

TEST_F(LoadSurfaceDevice, TextureLevelsConvert) {
  IDirect3DTexture8* a = nullptr;
  IDirect3DTexture8* b = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a), D3D_OK);
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &b), D3D_OK);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(a->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < 8; ++y)
    for (UINT x = 0; x < 8; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0xFFFF0000;
  a->UnlockRect(0);
  IDirect3DSurface8* sa = nullptr;
  IDirect3DSurface8* sb = nullptr;
  ASSERT_EQ(a->GetSurfaceLevel(0, &sa), D3D_OK);
  ASSERT_EQ(b->GetSurfaceLevel(0, &sb), D3D_OK);
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(sb, nullptr, nullptr, sa, nullptr, nullptr, D3DX_FILTER_BOX, 0), D3D_OK);
  ASSERT_EQ(b->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (UINT y = 0; y < 4; ++y)
    for (UINT x = 0; x < 4; ++x)
      EXPECT_EQ(reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x], 0xF800);
  b->UnlockRect(0);
  sa->Release();
  sb->Release();
  a->Release();
  b->Release();
}
