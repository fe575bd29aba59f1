#pragma once
// Pieces shared by the helper library's texture operations.

#include "platform/d3dx8/d3dx8.h"

namespace plat::d3dx8 {

// D3DXLoadSurfaceFromSurface without palettes.
HRESULT Load_Surface(IDirect3DSurface8* dst, const RECT* dst_rect, IDirect3DSurface8* src, const RECT* src_rect,
                     DWORD filter, D3DCOLOR color_key);

// The format the device takes for a resource of this kind and usage that is nearest to
// `wanted` (D3DFMT_UNKNOWN: A8R8G8B8); D3DERR_NOTAVAILABLE when there is none.
HRESULT Choose_Format(IDirect3DDevice8* device, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT wanted,
                      D3DFORMAT& chosen);

// Texture size and level count adjusted to the device's capabilities (levels 0 = full chain).
void Fit_Size(const D3DCAPS8& caps, D3DFORMAT format, UINT levels, UINT& width, UINT& height);
UINT Fit_Levels(const D3DCAPS8& caps, UINT levels, UINT width, UINT height);

}  // namespace plat::d3dx8
