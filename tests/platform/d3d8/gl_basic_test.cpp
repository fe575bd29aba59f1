#include "d3d8_test_util.h"

namespace d3d8_test {
namespace {

TEST_F(GLDeviceTest, ClearFillsTheViewportWithTheColour) {
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00336699, 1.0f, 0), D3D_OK);
  EXPECT_TRUE(Near(At(0, 0), 0x336699, 0));
  EXPECT_TRUE(Near(At(63, 63), 0x336699, 0));
  // A smaller viewport limits the clear.
  D3DVIEWPORT8 vp{16, 8, 16, 16, 0, 1};
  ASSERT_EQ(dev->SetViewport(&vp), D3D_OK);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FF0000, 1.0f, 0), D3D_OK);
  auto px = Read();
  EXPECT_TRUE(Near(px[8 * kW + 16], 0xFF0000, 0));   // top-left corner of the viewport
  EXPECT_TRUE(Near(px[7 * kW + 16], 0x336699, 0));   // the row above it
  EXPECT_TRUE(Near(px[23 * kW + 31], 0xFF0000, 0));
  EXPECT_TRUE(Near(px[24 * kW + 31], 0x336699, 0));
}

TEST_F(GLDeviceTest, QuadInUpperHalfLandsInTopRows) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  Quad(-1, 0, 1, 1, 0.5f, 0xFF00FF00);
  auto px = Read();
  EXPECT_TRUE(Near(px[2 * kW + 10], 0x00FF00, 0));
  EXPECT_TRUE(Near(px[60 * kW + 10], 0x000000, 0));
}

}  // namespace
}  // namespace d3d8_test

namespace d3d8_test {
namespace {

TEST_F(GLDeviceTest, DrawsAgainAfterLossAndReset) {
  IDirect3DTexture8* t = Texture(2, 2, D3DFMT_A8R8G8B8, std::vector<uint32_t>(4, 0xFF00FF00));
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::Lost);
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  plat::d3d8::Force_Device_State(dev, plat::d3d8::LossState::NotReset);
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 32;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  ASSERT_EQ(dev->Reset(&pp), D3D_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0),
            D3DERR_INVALIDCALL);  // the new depth buffer has no stencil
  ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
  dev->SetTexture(0, t);  // the managed texture kept its pixels
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Textured_Quad();
  std::vector<uint32_t> px(32 * 32);
  ASSERT_TRUE(plat::d3d8::Read_Back_Buffer(dev, px.data(), 32, 32));
  EXPECT_TRUE(Near(px[16 * 32 + 16], 0x00FF00, 0));
  EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

}  // namespace
}  // namespace d3d8_test
