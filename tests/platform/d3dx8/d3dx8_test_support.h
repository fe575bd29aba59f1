#pragma once
// Helpers of the helper-library tests: a surface in plain memory with guard bytes around every
// row (so that a write outside the surface is seen), and a recording device.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8.h"
#include "platform/d3dx8/pixel_codec.h"

namespace d3dx8_test {

constexpr uint8_t kGuard = 0xCD;
constexpr size_t kPad = 16;  // guard bytes after each row and before the first

class MemSurface final : public IDirect3DSurface8 {
 public:
  MemSurface(D3DFORMAT f, UINT w, UINT h) : Format(f), Width(w), Height(h) {
    RowBytes = plat::d3dx8::Row_Bytes(f, w);
    Rows = plat::d3dx8::Row_Count(f, h);
    Pitch = RowBytes + kPad;
    Mem.assign(kPad + Pitch * Rows, kGuard);
    for (UINT r = 0; r < Rows; ++r) std::memset(Row(r), 0, RowBytes);
  }
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override { return --Refs; }  // owned by the test
  HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDesc(D3DSURFACE_DESC* d) override {
    *d = {Format, D3DRTYPE_SURFACE, 0, D3DPOOL_SYSTEMMEM, UINT(RowBytes * Rows), D3DMULTISAMPLE_NONE, Width, Height};
    return D3D_OK;
  }
  HRESULT LockRect(D3DLOCKED_RECT* lr, const RECT* r, DWORD flags) override {
    if (Locked || r || FailLocks) return D3DERR_INVALIDCALL;  // the helpers lock whole surfaces
    Locked = true;
    LastFlags = flags;
    ++LockCount;
    lr->pBits = Row(0);
    lr->Pitch = INT(Pitch);
    return D3D_OK;
  }
  HRESULT UnlockRect() override {
    if (!Locked) return D3DERR_INVALIDCALL;
    Locked = false;
    return D3D_OK;
  }

  uint8_t* Row(UINT r) { return Mem.data() + kPad + r * Pitch; }
  // True when no byte outside the pixel rows changed.
  bool Guards_Intact() const {
    for (size_t i = 0; i < kPad; ++i)
      if (Mem[i] != kGuard) return false;
    for (UINT r = 0; r < Rows; ++r)
      for (size_t i = 0; i < kPad; ++i)
        if (Mem[kPad + r * Pitch + RowBytes + i] != kGuard) return false;
    return true;
  }
  // Pixels as 0xAARRGGBB, and back.
  std::vector<uint32_t> Get() {
    std::vector<uint32_t> px(size_t(Width) * Height);
    plat::d3dx8::Decode_Rect(Format, Row(0), Pitch, Width, Height, 0, 0, Width, Height, px.data());
    return px;
  }
  void Set(const std::vector<uint32_t>& px) {
    plat::d3dx8::Encode_Rect(Format, Row(0), Pitch, Width, Height, 0, 0, Width, Height, px.data());
  }
  uint32_t At(UINT x, UINT y) { return Get()[size_t(y) * Width + x]; }

  D3DFORMAT Format;
  UINT Width, Height;
  size_t RowBytes, Rows, Pitch;
  std::vector<uint8_t> Mem;
  ULONG Refs = 1;
  bool Locked = false, FailLocks = false;
  DWORD LastFlags = 0;
  int LockCount = 0;
};

inline uint32_t Ch(uint32_t c, int shift) { return (c >> shift) & 0xFF; }
inline bool Near(uint32_t a, uint32_t b, int tol) {
  for (int s : {0, 8, 16, 24}) {
    const int d = int(Ch(a, s)) - int(Ch(b, s));
    if (d > tol || d < -tol) return false;
  }
  return true;
}

// A recording device (no drawing; resources in memory) with a windowed 32-bit back buffer.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d = plat::d3d8::Create_Recording_Direct3D8();
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
  }
  void TearDown() override {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
  }
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
};

}  // namespace d3dx8_test
