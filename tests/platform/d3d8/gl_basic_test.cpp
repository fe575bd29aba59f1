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
