/*
 * Makes a one-level managed texture and fills it through a lock, converting the ARGB pixels to the
 * requested format.
 */
#include "d3d8_test_util.h"

#include <cstring>

#include "platform/d3d8/d3d8_formats.h"

namespace d3d8_test {

IDirect3DTexture8* GLDeviceTest::Texture(UINT w, UINT h, D3DFORMAT f, const std::vector<uint32_t>& argb) {
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, f, D3DPOOL_MANAGED, &t), D3D_OK);
  if (!t) return nullptr;
  D3DLOCKED_RECT lr;
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  EXPECT_TRUE(plat::d3d8::Convert_From_ARGB(f, argb.data(), w, h, static_cast<uint8_t*>(lr.pBits), UINT(lr.Pitch)));
  EXPECT_EQ(t->UnlockRect(0), D3D_OK);
  // TearDown releases what is in this list, so a caller must not release the texture.
  owned.push_back(t);
  return t;
}

}  // namespace d3d8_test
