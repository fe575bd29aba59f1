// DX8Wrapper: textures, surfaces and render targets.

#include <algorithm>
#include <cstring>

#include "Qflib/ffactory.h"
#include "base/report/debug_report.h"
#include "engine/device/dx8caps.h"
#include "engine/device/dx8wrapper.h"
#include "engine/device/missing_texture.h"
#include "engine/device/surface.h"
#include "engine/device/texture.h"
#include "platform/d3dx8/d3dx8.h"

// Creates textures and surfaces on the Direct3D 8 device, captures the screen buffers, and
// switches the device between its own render target and substitute ones. The raw-pointer creators
// return a reference the caller must release. The four static surfaces hold counted references:
// the Default pair is fetched from the device when a substitute is first bound and dropped when it
// is restored, while the Current pair describes the substitute. The setters taking a texture or a
// separate depth surface build on Set_Render_Target for the plain and restore cases, then set
// IsRenderToTexture afterwards because that method clears it.
IDirect3DSurface8* DX8Wrapper::DefaultRenderTarget = nullptr;
IDirect3DSurface8* DX8Wrapper::DefaultDepthBuffer = nullptr;
IDirect3DSurface8* DX8Wrapper::CurrentRenderTarget = nullptr;
IDirect3DSurface8* DX8Wrapper::CurrentDepthBuffer = nullptr;
bool DX8Wrapper::IsRenderToTexture = false;

namespace {

// Takes the pointer by reference so it is null afterwards; a second call on the same slot then
// does nothing.
void Release(IDirect3DSurface8*& surface) {
  if (surface) surface->Release();
  surface = nullptr;
}

// Frees what is stale before the one retry after running out of video memory.
void Free_Video_Memory() {
  // Both hooks are optional, so with neither installed the retry runs without anything having been
  // freed here.
  if (DX8Hooks.Release_Unused_Textures) DX8Hooks.Release_Unused_Textures(5000);
  if (DX8Hooks.Mesh_Renderer_Invalidate) DX8Hooks.Mesh_Renderer_Invalidate();
}

}  // namespace

// Returns null without a device or when creation fails. Only D3DERR_OUTOFVIDEOMEMORY earns a
// second attempt, after Free_Video_Memory; any other error is reported at once. Each attempt is
// counted as a device call.
IDirect3DTexture8* DX8Wrapper::Create_DX8_Texture(unsigned width, unsigned height, TextureFormat format,
                                                  unsigned levels, D3DPOOL pool, bool render_target) {
  if (!D3DDevice) return nullptr;
  const D3DFORMAT d3d_format = Texture_Format_To_D3DFormat(format);
  const DWORD usage = render_target ? D3DUSAGE_RENDERTARGET : 0;
  IDirect3DTexture8* texture = nullptr;
  HRESULT hr = D3DXCreateTexture(D3DDevice, width, height, levels, usage, d3d_format, pool, &texture);
  Count_Device_Call();
  if (hr == D3DERR_OUTOFVIDEOMEMORY) {
    Free_Video_Memory();
    texture = nullptr;
    hr = D3DXCreateTexture(D3DDevice, width, height, levels, usage, d3d_format, pool, &texture);
    Count_Device_Call();
  }
  if (FAILED(hr)) {
    Report_DX8_Error("D3DXCreateTexture", hr);
    if (texture) texture->Release();
    return nullptr;
  }
  return texture;
}

// Makes a managed texture with the surface's size and format, then copies the pixels into level 0.
// Null comes back only when the description or the texture cannot be obtained; a failed copy or
// filter is reported and the texture is still returned.
IDirect3DTexture8* DX8Wrapper::Create_Texture_From_Surface(IDirect3DSurface8* surface, unsigned levels) {
  if (!surface) return nullptr;
  D3DSURFACE_DESC desc{};
  HRESULT hr = surface->GetDesc(&desc);
  if (FAILED(hr)) {
    Report_DX8_Error("GetDesc", hr);
    return nullptr;
  }
  IDirect3DTexture8* texture =
      Create_DX8_Texture(desc.Width, desc.Height, D3DFormat_To_Texture_Format(desc.Format), levels, D3DPOOL_MANAGED);
  if (!texture) return nullptr;
  IDirect3DSurface8* level0 = nullptr;
  hr = texture->GetSurfaceLevel(0, &level0);
  if (SUCCEEDED(hr)) {
    hr = D3DXLoadSurfaceFromSurface(level0, nullptr, nullptr, surface, nullptr, nullptr, D3DX_FILTER_BOX, 0);
    if (FAILED(hr)) Report_DX8_Error("D3DXLoadSurfaceFromSurface", hr);
    // GetSurfaceLevel added a reference, which has to be dropped or the texture would stay alive
    // after its last owner lets go.
    level0->Release();
  } else {
    Report_DX8_Error("GetSurfaceLevel", hr);
  }
  // Lower levels are built from level 0, so this must follow the copy. A count of 0 asks D3DX for
  // a full mip chain and is filtered too; only a single-level texture has nothing to fill.
  if (levels != 1) {
    hr = D3DXFilterTexture(texture, nullptr, 0, D3DX_FILTER_BOX);
    if (FAILED(hr)) Report_DX8_Error("D3DXFilterTexture", hr);
  }
  return texture;
}

IDirect3DSurface8* DX8Wrapper::Create_Surface(unsigned width, unsigned height, TextureFormat format) {
  if (!D3DDevice) return nullptr;
  IDirect3DSurface8* surface = nullptr;
  const HRESULT hr = D3DDevice->CreateImageSurface(width, height, Texture_Format_To_D3DFormat(format), &surface);
  Count_Device_Call();
  if (FAILED(hr)) {
    Report_DX8_Error("CreateImageSurface", hr);
    return nullptr;
  }
  return surface;
}

// Tries the name as given, then a .dds twin of a .tga name, and otherwise falls back to the
// missing-texture surface. A null name or absent file factory takes the fallback directly.
IDirect3DSurface8* DX8Wrapper::Create_Surface_From_File(const char* name) {
  if (!name || !TheFileFactory) return Create_Missing_Surface();
  auto available = [](const char* n) {
    FileClass* file = TheFileFactory->Get_File(n);
    if (!file) return false;
    const bool yes = file->Is_Available();
    // The file object goes back to the factory whether or not the file was found, since this is
    // only a probe.
    TheFileFactory->Return_File(file);
    return yes;
  };
  if (!available(name)) {
    const char* dot = std::strchr(name, '.');
    if (!dot || std::strlen(dot) != 4 || strcasecmp(dot, ".tga") != 0) return Create_Missing_Surface();
    StringClass dds(name);
    char* text = dds.Get_Buffer(int(std::strlen(name)) + 1);
    // Both extensions are four characters, so the name keeps its length: for "wall.tga" the offset
    // is 4 and "wall.dds" results.
    std::memcpy(text + (dot - name), ".dds", 4);
    if (!available(text)) return Create_Missing_Surface();
    return Load_Image_Surface(text, TF_UNKNOWN, true);
  }
  return Load_Image_Surface(name, TF_UNKNOWN, true);
}

void DX8Wrapper::Update_Texture(TextureClass* source, TextureClass* destination) {
  if (!D3DDevice || !source || !destination) return;
  const HRESULT hr = D3DDevice->UpdateTexture(source->Peek_D3D_Texture(), destination->Peek_D3D_Texture());
  Count_Device_Call();
  if (FAILED(hr)) Report_DX8_Error("UpdateTexture", hr);
}

IDirect3DSurface8* DX8Wrapper::Capture_Front_Buffer() {
  if (!D3DDevice) return nullptr;
  D3DDISPLAYMODE mode{};
  HRESULT hr = D3DDevice->GetDisplayMode(&mode);
  Count_Device_Call();
  if (FAILED(hr)) {
    Report_DX8_Error("GetDisplayMode", hr);
    return nullptr;
  }
  IDirect3DSurface8* surface = nullptr;
  // GetFrontBuffer delivers 32-bit A8R8G8B8 at display-mode size, even for a windowed device, so
  // the surface is sized from the mode rather than the back buffer.
  hr = D3DDevice->CreateImageSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, &surface);
  Count_Device_Call();
  if (FAILED(hr)) {
    Report_DX8_Error("CreateImageSurface", hr);
    return nullptr;
  }
  hr = D3DDevice->GetFrontBuffer(surface);
  Count_Device_Call();
  if (FAILED(hr)) Report_DX8_Error("GetFrontBuffer", hr);
  return surface;
}

SurfaceClass* DX8Wrapper::Get_Back_Buffer(unsigned index) {
  if (!D3DDevice) return nullptr;
  IDirect3DSurface8* back = nullptr;
  const HRESULT hr = D3DDevice->GetBackBuffer(index, D3DBACKBUFFER_TYPE_MONO, &back);
  Count_Device_Call();
  if (FAILED(hr)) Report_DX8_Error("GetBackBuffer", hr);
  if (!back) return nullptr;
  SurfaceClass* surface = new SurfaceClass(back);
  // Drops the reference GetBackBuffer added, so the wrapper has to hold one of its own.
  back->Release();
  return surface;
}

// Builds a square, single-level target with a power-of-two side. TF_UNKNOWN selects the display
// mode's format; a format the device cannot render to gives null.
TextureClass* DX8Wrapper::Create_Render_Target(int width, int height, TextureFormat format) {
  if (!D3DDevice || !CurrentCaps) return nullptr;
  if (format == TF_UNKNOWN) {
    D3DDISPLAYMODE mode{};
    const HRESULT hr = D3DDevice->GetDisplayMode(&mode);
    Count_Device_Call();
    if (FAILED(hr)) Report_DX8_Error("GetDisplayMode", hr);
    format = D3DFormat_To_Texture_Format(mode.Format);
  }
  if (!CurrentCaps->Support_Render_To_Texture_Format(format)) return nullptr;
  // The side starts from the smaller dimension and is rounded up: 640 by 480 gives 480, then 512.
  // A height of zero or less is ignored, so 640 by 0 gives 1024. The device limits are applied
  // last, and a limit reported as 0 is not applied.
  unsigned size = unsigned(std::max(width, 1));
  if (height > 0 && height < width) size = unsigned(height);
  unsigned pow2 = 1;
  while (pow2 < size && pow2 < 0x80000000u) pow2 <<= 1;
  const D3DCAPS8& caps = CurrentCaps->Get_DX8_Caps();
  if (caps.MaxTextureWidth && pow2 > caps.MaxTextureWidth) pow2 = caps.MaxTextureWidth;
  if (caps.MaxTextureHeight && pow2 > caps.MaxTextureHeight) pow2 = caps.MaxTextureHeight;
  // Direct3D 8 accepts render targets only in the default pool.
  TextureClass* texture = new TextureClass(pow2, pow2, format, 1, TextureClass::POOL_DEFAULT, true);
  // The constructor cannot return null, so failure shows as a wrapper with no Direct3D texture
  // inside; releasing it discards the wrapper.
  if (!texture->Peek_D3D_Texture()) {
    texture->Release_Ref();
    return nullptr;
  }
  return texture;
}

// Must run before SetRenderTarget, because it asks the device for what is bound now. Slots already
// filled are kept, so moving from one substitute to another does not overwrite the saved
// originals. Callers check the device first.
void DX8Wrapper::Save_Default_Targets() {
  if (!DefaultDepthBuffer) {
    D3DDevice->GetDepthStencilSurface(&DefaultDepthBuffer);
    Count_Device_Call();
  }
  if (!DefaultRenderTarget) {
    D3DDevice->GetRenderTarget(&DefaultRenderTarget);
    Count_Device_Call();
  }
}

// Binds a substitute target, or restores the saved one when given null or the default surface
// itself.
void DX8Wrapper::Set_Render_Target(IDirect3DSurface8* surface, bool use_default_depth) {
  if (!D3DDevice) return;
  if (surface && surface != DefaultRenderTarget) {
    // The target is already bound, so the device is left alone and use_default_depth has no
    // effect.
    if (surface == CurrentRenderTarget) {
      IsRenderToTexture = false;
      return;
    }
    Save_Default_Targets();
    Release(CurrentRenderTarget);
    // CurrentDepthBuffer stays null on this path even when the default depth buffer is used, so a
    // later Set_Render_Target_With_Depth with the same surface and a real depth buffer still
    // rebinds.
    Release(CurrentDepthBuffer);
    CurrentRenderTarget = surface;
    surface->AddRef();
    const HRESULT hr = D3DDevice->SetRenderTarget(surface, use_default_depth ? DefaultDepthBuffer : nullptr);
    Count_Device_Call();
    if (FAILED(hr)) Report_DX8_Error("SetRenderTarget", hr);
  } else {
    // A null default means no substitute was bound, so there is nothing to restore. The saved
    // references are dropped after rebinding, and the next switch fetches them afresh.
    if (DefaultRenderTarget) {
      const HRESULT hr = D3DDevice->SetRenderTarget(DefaultRenderTarget, DefaultDepthBuffer);
      Count_Device_Call();
      if (FAILED(hr)) Report_DX8_Error("SetRenderTarget", hr);
      Release(DefaultRenderTarget);
      Release(DefaultDepthBuffer);
    }
    Release(CurrentRenderTarget);
    Release(CurrentDepthBuffer);
  }
  IsRenderToTexture = false;
}

void DX8Wrapper::Set_Render_Target_With_Depth(IDirect3DSurface8* surface, IDirect3DSurface8* depth) {
  if (!D3DDevice) return;
  if (surface && surface != DefaultRenderTarget) {
    if (surface != CurrentRenderTarget || depth != CurrentDepthBuffer) {
      Save_Default_Targets();
      // The new references are taken before the old ones are released, because one of the two
      // surfaces may be the one already held, as when only the depth buffer changes.
      if (depth) depth->AddRef();
      surface->AddRef();
      Release(CurrentRenderTarget);
      Release(CurrentDepthBuffer);
      CurrentRenderTarget = surface;
      CurrentDepthBuffer = depth;
      const HRESULT hr = D3DDevice->SetRenderTarget(surface, depth);
      Count_Device_Call();
      if (FAILED(hr)) Report_DX8_Error("SetRenderTarget", hr);
    }
  } else {
    Set_Render_Target(nullptr, false);
  }
  IsRenderToTexture = true;
}

void DX8Wrapper::Set_Render_Target_With_Texture(TextureClass* texture, TextureClass* depth) {
  if (!texture) return;
  IDirect3DSurface8* surface = texture->Get_D3D_Surface_Level(0);
  if (!surface) return;
  if (depth) {
    IDirect3DSurface8* depth_surface = depth->Get_D3D_Surface_Level(0);
    Set_Render_Target_With_Depth(surface, depth_surface);
    // The target setter took its own references, so those obtained from the texture levels are
    // released here and below.
    if (depth_surface) depth_surface->Release();
  } else {
    Set_Render_Target(surface, false);
  }
  surface->Release();
  // Set_Render_Target cleared the flag on the path without depth, so it is set again here.
  IsRenderToTexture = true;
}

void DX8Wrapper::Release_Render_Targets() {
  if (DefaultRenderTarget || CurrentRenderTarget || CurrentDepthBuffer || DefaultDepthBuffer)
    Set_Render_Target(nullptr, false);
  // Set_Render_Target returns early without a device, and it skips the saved depth buffer when no
  // default target is held; these releases cover both cases.
  Release(DefaultRenderTarget);
  Release(DefaultDepthBuffer);
}

void DX8Wrapper::Resource_Manager_Discard_Bytes(unsigned bytes) {
  if (!D3DDevice) return;
  const HRESULT hr = D3DDevice->ResourceManagerDiscardBytes(bytes);
  Count_Device_Call();
  if (FAILED(hr)) Report_DX8_Error("ResourceManagerDiscardBytes", hr);
}

unsigned DX8Wrapper::Get_Free_Texture_RAM() {
  if (!D3DDevice) return 0;
  Count_Device_Call();
  return D3DDevice->GetAvailableTextureMem();
}

void DX8Wrapper::Release_Stage_Texture(unsigned stage) {
  // Wraps the index into the eight stage slots, so 9 addresses stage 1.
  stage &= 7;
  if (!Textures[stage] || !D3DDevice) return;
  // This drops only the wrapper's reference. The device keeps its own on a bound texture until
  // SetTexture with null unbinds it.
  Textures[stage]->Release();
  Textures[stage] = nullptr;
  D3DDevice->SetTexture(stage, nullptr);
  Count_Device_Call();
  ++texture_changes;
}
