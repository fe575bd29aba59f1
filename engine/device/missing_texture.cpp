/*
 * Draws a check pattern in memory once and serves it as a shared texture, as raw texels or as a
 * fresh surface. Create_Missing_Texture uploads the pattern and filters the smaller levels; the
 * Get and Peek calls return null until it has succeeded. Create_Missing_Surface also works without
 * the texture, by copying the pattern straight from memory.
 */
#include "engine/device/missing_texture.h"

#include <cstring>

#include "engine/device/dx8wrapper.h"
#include "platform/d3dx8/d3dx8.h"

namespace {

IDirect3DTexture8* MissingTexture = nullptr;

// A check of magenta and dark grey squares of 16 texels, crossed by a white diagonal.
struct Picture {
  uint32_t Texels[MISSING_TEXTURE_SIZE * MISSING_TEXTURE_SIZE];
  Picture() {
    for (unsigned y = 0; y < MISSING_TEXTURE_SIZE; ++y) {
      for (unsigned x = 0; x < MISSING_TEXTURE_SIZE; ++x) {
        // Squares alternate with the parity of the two square indices: texel (16, 0) gives 1 and
        // is magenta, while (16, 16) gives 2 and is grey.
        uint32_t c = ((x / 16 + y / 16) & 1) ? 0x00FF00FFu : 0x00202020u;
        // The line from the top left is two texels thick; the one from the top right, where x + y
        // is 127, is one texel thick.
        if (x == y || x + 1 == y || x + y == MISSING_TEXTURE_SIZE - 1) c = 0x00FFFFFFu;
        Texels[y * MISSING_TEXTURE_SIZE + x] = c;
      }
    }
  }
};

}  // namespace

const uint32_t* Missing_Texture_Picture() {
  // Built on the first call and kept for the rest of the run, so the returned pointer stays valid.
  static const Picture picture;
  return picture.Texels;
}

void Create_Missing_Texture() {
  // A second call keeps the existing texture; after Release_Missing_Texture a new one can be made.
  if (MissingTexture) return;
  IDirect3DTexture8* texture = DX8Wrapper::Create_DX8_Texture(MISSING_TEXTURE_SIZE, MISSING_TEXTURE_SIZE,
                                                              TF_A8R8G8B8, 0, D3DPOOL_MANAGED);
  if (!texture) return;
  D3DLOCKED_RECT locked{};
  HRESULT hr = texture->LockRect(0, &locked, nullptr, 0);
  if (SUCCEEDED(hr)) {
    const uint32_t* src = Missing_Texture_Picture();
    // Rows are copied one by one because the surface's pitch may be larger than the 512 bytes of a
    // picture row.
    for (unsigned y = 0; y < MISSING_TEXTURE_SIZE; ++y)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch),
                  src + y * MISSING_TEXTURE_SIZE, MISSING_TEXTURE_SIZE * 4);
    texture->UnlockRect(0);
  } else {
    DX8Wrapper::Report_DX8_Error("LockRect", hr);
  }
  // Each level is filtered from the one above it, so the levels must be filled in rising order.
  for (DWORD level = 1; level < texture->GetLevelCount(); ++level) {
    IDirect3DSurface8 *upper = nullptr, *lower = nullptr;
    if (SUCCEEDED(texture->GetSurfaceLevel(level - 1, &upper)) && SUCCEEDED(texture->GetSurfaceLevel(level, &lower))) {
      hr = D3DXLoadSurfaceFromSurface(lower, nullptr, nullptr, upper, nullptr, nullptr, D3DX_FILTER_BOX, 0);
      if (FAILED(hr)) DX8Wrapper::Report_DX8_Error("D3DXLoadSurfaceFromSurface", hr);
    }
    // Released outside the success branch, because the first surface may have been obtained when
    // the second was not.
    if (upper) upper->Release();
    if (lower) lower->Release();
  }
  MissingTexture = texture;
}

void Release_Missing_Texture() {
  // This gives up the module's own reference; holders of one from Get_Missing_Texture keep the
  // texture alive.
  if (MissingTexture) MissingTexture->Release();
  MissingTexture = nullptr;
}

IDirect3DTexture8* Get_Missing_Texture() {
  if (MissingTexture) MissingTexture->AddRef();
  return MissingTexture;
}

IDirect3DTexture8* Peek_Missing_Texture() { return MissingTexture; }

IDirect3DSurface8* Create_Missing_Surface() {
  IDirect3DSurface8* surface = DX8Wrapper::Create_Surface(MISSING_TEXTURE_SIZE, MISSING_TEXTURE_SIZE, TF_A8R8G8B8);
  if (!surface) return nullptr;
  IDirect3DSurface8* level0 = nullptr;
  if (MissingTexture && SUCCEEDED(MissingTexture->GetSurfaceLevel(0, &level0))) {
    // CopyRects neither converts nor stretches, so the surface is created with the texture's size
    // and format.
    const HRESULT hr = DX8Wrapper::_Get_D3D_Device8()->CopyRects(level0, nullptr, 0, surface, nullptr);
    DX8Wrapper::Count_Device_Call();
    if (FAILED(hr)) DX8Wrapper::Report_DX8_Error("CopyRects", hr);
    level0->Release();
    return surface;
  }
  // No placeholder texture (no device texture yet): the picture straight into the surface.
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(surface->LockRect(&locked, nullptr, 0))) {
    const uint32_t* src = Missing_Texture_Picture();
    for (unsigned y = 0; y < MISSING_TEXTURE_SIZE; ++y)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch),
                  src + y * MISSING_TEXTURE_SIZE, MISSING_TEXTURE_SIZE * 4);
    surface->UnlockRect();
  }
  return surface;
}
