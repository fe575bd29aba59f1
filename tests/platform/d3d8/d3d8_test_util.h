#pragma once
// Helpers shared by the 3D device tests: a small OpenGL device, vertex records, matrices and
// read-back pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/d3d8/d3d8.h"

namespace d3d8_test {

constexpr UINT kW = 64, kH = 64;

struct VtxC {  // 0x42: position, diffuse
  float x, y, z;
  D3DCOLOR c;
};
struct VtxNC {  // 0x52: position, normal, diffuse
  float x, y, z, nx, ny, nz;
  D3DCOLOR c;
};
struct VtxCT {  // 0x142: position, diffuse, one coordinate set
  float x, y, z;
  D3DCOLOR c;
  float u, v;
};
struct VtxNCT2 {  // 0x252: position, normal, diffuse, two coordinate sets
  float x, y, z, nx, ny, nz;
  D3DCOLOR c;
  float u0, v0, u1, v1;
};

inline D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Left-handed perspective projection with depth 0..1.
inline D3DMATRIX Perspective(float fovy, float aspect, float zn, float zf) {
  D3DMATRIX m{};
  const float ys = 1.0f / std::tan(fovy / 2), xs = ys / aspect;
  m._11 = xs;
  m._22 = ys;
  m._33 = zf / (zf - zn);
  m._34 = 1.0f;
  m._43 = -zn * zf / (zf - zn);
  return m;
}

inline int Chan(uint32_t c, int shift) { return int((c >> shift) & 0xFF); }

// True when every channel (alpha excluded unless asked) is within tol.
inline bool Near(uint32_t got, uint32_t want, int tol, bool alpha = false) {
  for (int s : {0, 8, 16, 24}) {
    if (s == 24 && !alpha) continue;
    if (std::abs(Chan(got, s) - Chan(want, s)) > tol) return false;
  }
  return true;
}

// Presentation parameters of a windowed device with a w x h back buffer; a depth format other than
// D3DFMT_UNKNOWN asks for an automatic depth buffer.
inline D3DPRESENT_PARAMETERS Windowed_Params(UINT w, UINT h, D3DFORMAT back, D3DFORMAT depth = D3DFMT_UNKNOWN,
                                             D3DSWAPEFFECT effect = D3DSWAPEFFECT_DISCARD) {
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = w;
  pp.BackBufferHeight = h;
  pp.BackBufferFormat = back;
  pp.Windowed = TRUE;
  pp.SwapEffect = effect;
  pp.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
  pp.AutoDepthStencilFormat = depth;
  return pp;
}

class GLDeviceTest : public ::testing::Test {
 protected:
  // The device's presentation parameters: a kW x kH back buffer with depth and stencil, presented
  // with `Effect`.
  D3DPRESENT_PARAMETERS Params() const {
    D3DPRESENT_PARAMETERS pp = Windowed_Params(kW, kH, D3DFMT_X8R8G8B8, D3DFMT_D24S8, Effect);
    pp.BackBufferCount = 1;
    return pp;
  }
  void SetUp() override {
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp = Params();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &dev), D3D_OK);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  }
  void TearDown() override {
    for (auto* t : owned) t->Release();
    if (dev) {
      EXPECT_EQ(dev->Release(), 0u);
    }
    if (d3d) d3d->Release();
  }

  std::vector<uint32_t> Read() {
    std::vector<uint32_t> px(kW * kH);
    EXPECT_TRUE(plat::d3d8::Read_Back_Buffer(dev, px.data(), kW, kH));
    return px;
  }
  uint32_t At(int x, int y) { return Read()[size_t(y) * kW + x]; }

  // A quad covering clip-space x0..x1, y0..y1 (y up) at depth z, one colour.
  void Quad(float x0, float y0, float x1, float y1, float z, D3DCOLOR c) {
    const VtxC v[4] = {{x0, y1, z, c}, {x1, y1, z, c}, {x0, y0, z, c}, {x1, y0, z, c}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxC)), D3D_OK);
  }
  void Full(D3DCOLOR c, float z = 0.5f) { Quad(-1, -1, 1, 1, z, c); }

  // A texture of one format filled from 0xAARRGGBB pixels through a lock.
  IDirect3DTexture8* Texture(UINT w, UINT h, D3DFORMAT f, const std::vector<uint32_t>& argb);

  // A textured full-screen quad with coordinates 0..1.
  void Textured_Quad(D3DCOLOR diffuse = 0xFFFFFFFF) {
    const VtxCT v[4] = {{-1, 1, 0.5f, diffuse, 0, 0}, {1, 1, 0.5f, diffuse, 1, 0},
                        {-1, -1, 0.5f, diffuse, 0, 1}, {1, -1, 0.5f, diffuse, 1, 1}};
    dev->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(VtxCT)), D3D_OK);
  }

  D3DSWAPEFFECT Effect = D3DSWAPEFFECT_DISCARD;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* dev = nullptr;
  std::vector<IUnknown8*> owned;
};

}  // namespace d3d8_test
