// The factory object: one adapter, its identity, display modes, format checks, the fixed
// capabilities record and device creation.

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/d3d8/d3d8_device.h"

#include "base/report/debug_report.h"

namespace plat::d3d8 {

namespace {

// Answers what the one adapter can do and creates devices on it. The constructor gathers the
// desktop mode and a sorted mode list, from SDL unless it is a recording factory, and the query
// methods answer from these, the format table and Fill_Caps. CreateDevice builds a DeviceImpl,
// initialises it and hands it out only if that succeeds. SdlVideo remembers whether SDL video
// started: device creation, the destructor and Direct3DCreate8 depend on it.
D3DFORMAT From_SDL_Format(Uint32 f) {
  if (SDL_BITSPERPIXEL(f) == 16) return f == SDL_PIXELFORMAT_RGB555 || f == SDL_PIXELFORMAT_ARGB1555 ? D3DFMT_X1R5G5B5 : D3DFMT_R5G6B5;
  // Channel order and alpha are ignored from 24 bits up: all such modes are reported as X8R8G8B8.
  if (SDL_BITSPERPIXEL(f) >= 24) return D3DFMT_X8R8G8B8;
  // Lower depths have no match. The constructor skips such modes, and for the desktop falls back
  // to X8R8G8B8.
  return D3DFMT_UNKNOWN;
}

bool Is_Display_Format(D3DFORMAT f) {
  return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5;
}

// Decided by the Display flag in the format table, so the back buffer may use formats that
// Is_Display_Format does not list.
bool Is_Back_Buffer_Format(D3DFORMAT f) {
  const FormatInfo* fi = Find_Format(f);
  return fi && fi->Display;
}

}  // namespace

// Writes the same record for every device, without asking the driver. Its figures are promises to
// the caller, so a change here must go together with the code that does the work.
void Fill_Caps(D3DCAPS8* c) {
  // Fields and flags not set below stay zero, which a caller reads as not supported.
  std::memset(c, 0, sizeof(*c));
  c->DeviceType = D3DDEVTYPE_HAL;
  c->AdapterOrdinal = 0;
  c->Caps = 0;
  c->Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES;
  c->Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD;
  c->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  c->CursorCaps = D3DCURSORCAPS_COLOR;
  c->DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
               D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
               D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_TEXTURENONLOCALVIDMEM | D3DDEVCAPS_DRAWPRIMITIVES2 |
               D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
  c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                         D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_BLENDOP;
  c->RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                  D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_ZBIAS | D3DPRASTERCAPS_FOGRANGE |
                  D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_ZFOG;
  c->ZCmpCaps = c->AlphaCmpCaps = 0xFF;
  c->SrcBlendCaps = c->DestBlendCaps = 0x1FFF;
  c->ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                 D3DPSHADECAPS_FOGGOURAUD;
  c->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                   D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPMAP |
                   D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_CUBEMAP_POW2;
  c->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                         D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                         D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
  c->CubeTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                             D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c->TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                          D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
  c->LineCaps = 0x1F;
  // Matches the limit in Valid_Texture; raising one without the other would make creation refuse
  // sizes promised here, or leave sizes unannounced.
  c->MaxTextureWidth = c->MaxTextureHeight = 2048;
  c->MaxTextureRepeat = 8192;
  c->MaxTextureAspectRatio = 2048;
  c->MaxAnisotropy = 8;
  c->MaxVertexW = 1e10f;
  c->GuardBandLeft = c->GuardBandTop = -1e8f;
  c->GuardBandRight = c->GuardBandBottom = 1e8f;
  c->StencilCaps = 0xFF;
  // The low part of this field is the number of texture coordinate sets, eight, equal to the
  // number of blend stages below.
  c->FVFCaps = 8 | D3DFVFCAPS_DONOTSTRIPELEMENTS;
  // Every stage operation except the bump-environment ones.
  c->TextureOpCaps = 0x3FFFFFF & ~(D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE | D3DTEXOPCAPS_PREMODULATE);
  c->MaxTextureBlendStages = 8;
  c->MaxSimultaneousTextures = 8;
  c->VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                            D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  c->MaxActiveLights = 8;
  c->MaxUserClipPlanes = 0;
  // One matrix means no vertex blending, which fits SetTransform: it keeps only the first world
  // matrix.
  c->MaxVertexBlendMatrices = 1;
  c->MaxVertexBlendMatrixIndex = 0;
  c->MaxPointSize = 64.0f;
  c->MaxPrimitiveCount = 0xFFFFF;
  c->MaxVertexIndex = 0xFFFFF;
  c->MaxStreams = 8;
  c->MaxStreamStride = 255;
  c->VertexShaderVersion = D3DVS_VERSION(1, 1);
  c->MaxVertexShaderConst = 96;
  c->PixelShaderVersion = D3DPS_VERSION(1, 1);
  c->MaxPixelShaderValue = 1.0f;
}

FactoryImpl::FactoryImpl(bool recording) : Recording(recording) {
  // This is the desktop a recording factory reports, and the fallback when SDL gives no usable
  // desktop mode.
  Desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
  // A recording factory never touches SDL, so it works without a display. SdlVideo becomes true
  // only when the subsystem started here.
  if (!recording && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SdlVideo = true;
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0 && dm.w > 0 && dm.h > 0) {
      const D3DFORMAT f = From_SDL_Format(dm.format);
      // SDL reports a refresh rate of 0 when it is unknown; 60 is used then.
      Desktop = {UINT(dm.w), UINT(dm.h), UINT(dm.refresh_rate > 0 ? dm.refresh_rate : 60),
                 f != D3DFMT_UNKNOWN ? f : D3DFMT_X8R8G8B8};
    }
    // SDL returns a negative count on failure, and the loop then does not run.
    const int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; ++i) {
      if (SDL_GetDisplayMode(0, i, &dm) != 0 || dm.w <= 0 || dm.h <= 0) continue;
      const D3DFORMAT f = From_SDL_Format(dm.format);
      if (f == D3DFMT_UNKNOWN) continue;
      Modes.push_back({UINT(dm.w), UINT(dm.h), UINT(dm.refresh_rate > 0 ? dm.refresh_rate : 60), f});
    }
  }
  // The standard modes up to the desktop size, at 32 and 16 bits; 800 x 600 always.
  const UINT std_sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
  for (const auto& sz : std_sizes) {
    // A size larger than the desktop in either direction is left out, except 800 x 600. On an 800
    // x 480 desktop, 640 x 480 stays, 800 x 600 stays by the exception, and 1024 x 768 is dropped.
    if ((sz[0] > Desktop.Width || sz[1] > Desktop.Height) && sz[0] != 800) continue;
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) Modes.push_back({sz[0], sz[1], 60, f});
  }
  // Each (width, height, format) once, 32-bit modes first, then by size.
  std::sort(Modes.begin(), Modes.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    // Comparing the enum values puts 32-bit modes first, because X8R8G8B8 has a lower number than
    // R5G6B5 and X1R5G5B5.
    if (a.Format != b.Format) return a.Format < b.Format;
    if (a.Width != b.Width) return a.Width < b.Width;
    if (a.Height != b.Height) return a.Height < b.Height;
    // The higher refresh rate comes first among equal modes, and std::unique keeps the first of a
    // run. With 800 x 600 at 60 and 75 Hz in one format, the 75 Hz entry survives.
    return a.RefreshRate > b.RefreshRate;
  });
  // Only neighbours are compared, so this depends on the sort above having put equal modes side by
  // side.
  Modes.erase(std::unique(Modes.begin(), Modes.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                return a.Format == b.Format && a.Width == b.Width && a.Height == b.Height;
              }),
              Modes.end());
}

FactoryImpl::~FactoryImpl() {
  // Balances the SDL_InitSubSystem of the constructor, and only if that one succeeded.
  if (SdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

ULONG FactoryImpl::Release() {
  // The count is copied to a local because the object may be gone by the time it is returned.
  const ULONG r = --Refs;
  if (r == 0) delete this;
  return r;
}

HRESULT FactoryImpl::GetAdapterIdentifier(UINT Adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
  if (Adapter != 0 || !id) return D3DERR_INVALIDCALL;
  // Clears the whole record first, so text buffers and fields not written below hold zeros.
  std::memset(id, 0, sizeof(*id));
  std::snprintf(id->Driver, sizeof(id->Driver), "%s", "tessival-gl.so");
  std::snprintf(id->Description, sizeof(id->Description), "%s",
                Recording ? "Tessival recording device" : "Tessival OpenGL device");
  // Product 6, version 14, sub-version 10, build 1000.
  id->DriverVersion.u.HighPart = LONG((6u << 16) | 14u);
  // Each half packs two 16-bit numbers: the high part above is 0x0006000E, and this one is
  // 0x000A03E8.
  id->DriverVersion.u.LowPart = (10u << 16) | 1000u;
  id->VendorId = 0x7E55;  // in no vendor table of the engine: no workaround applies
  id->DeviceId = 0x0001;
  id->SubSysId = 0;
  id->Revision = 1;
  id->DeviceIdentifier = {0x7E55A1D0u, 0x3D08, 0x0001, {0x54, 0x45, 0x53, 0x53, 0x49, 0x56, 0x41, 0x4C}};
  id->WHQLLevel = 1;
  return D3D_OK;
}

UINT FactoryImpl::GetAdapterModeCount(UINT Adapter) { return Adapter == 0 ? UINT(Modes.size()) : 0; }

HRESULT FactoryImpl::EnumAdapterModes(UINT Adapter, UINT Mode, D3DDISPLAYMODE* pMode) {
  // Valid indices run from 0 to GetAdapterModeCount - 1. The list is fixed after construction, so
  // an index keeps its meaning for the factory's lifetime.
  if (Adapter != 0 || !pMode || Mode >= Modes.size()) return D3DERR_INVALIDCALL;
  *pMode = Modes[Mode];
  return D3D_OK;
}

HRESULT FactoryImpl::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) {
  if (Adapter != 0 || !pMode) return D3DERR_INVALIDCALL;
  *pMode = Desktop;
  return D3D_OK;
}

HRESULT FactoryImpl::CheckDeviceType(UINT Adapter, D3DDEVTYPE CheckType, D3DFORMAT DisplayFormat,
                                     D3DFORMAT BackBufferFormat, BOOL Windowed) {
  if (Adapter != 0 || CheckType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  if (!Is_Display_Format(DisplayFormat) || !Is_Back_Buffer_Format(BackBufferFormat)) return D3DERR_NOTAVAILABLE;
  // A windowed device shares the desktop's format, so any other display format is turned down;
  // full screen may use all three.
  if (Windowed && DisplayFormat != Desktop.Format) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT FactoryImpl::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                       D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) {
  if (Adapter != 0 || DeviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  if (!Is_Display_Format(AdapterFormat)) return D3DERR_NOTAVAILABLE;
  const FormatInfo* f = Find_Format(CheckFormat);
  if (!f) return D3DERR_NOTAVAILABLE;
  // Depth formats are judged here alone and pass only for surfaces and 2D textures. Cube textures
  // are refused, as Valid_Texture allows one face for depth.
  if (Usage & D3DUSAGE_DEPTHSTENCIL) {
    return f->Depth && (RType == D3DRTYPE_SURFACE || RType == D3DRTYPE_TEXTURE) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  // A depth format asked for without the depth-stencil usage is not available, the same pairing
  // that Valid_Texture demands.
  if (f->Depth) return D3DERR_NOTAVAILABLE;
  if ((Usage & D3DUSAGE_RENDERTARGET) && !f->RenderTarget) return D3DERR_NOTAVAILABLE;
  switch (RType) {
    case D3DRTYPE_TEXTURE:
    case D3DRTYPE_CUBETEXTURE: return f->Texture ? D3D_OK : D3DERR_NOTAVAILABLE;
    // A surface also accepts formats that can be displayed but not used as textures.
    case D3DRTYPE_SURFACE: return (f->Texture || f->Display) ? D3D_OK : D3DERR_NOTAVAILABLE;
    default: return D3DERR_NOTAVAILABLE;
  }
}

HRESULT FactoryImpl::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE, D3DFORMAT, BOOL,
                                                D3DMULTISAMPLE_TYPE MultiSampleType) {
  if (Adapter != 0) return D3DERR_INVALIDCALL;
  return MultiSampleType == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FactoryImpl::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                            D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) {
  if (Adapter != 0 || DeviceType != D3DDEVTYPE_HAL) return D3DERR_INVALIDCALL;
  const FormatInfo* rt = Find_Format(RenderTargetFormat);
  const FormatInfo* ds = Find_Format(DepthStencilFormat);
  // Each format is checked by itself: any depth format goes with any format that can be a render
  // target.
  if (!Is_Display_Format(AdapterFormat) || !rt || !rt->RenderTarget || !ds || !ds->Depth) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT FactoryImpl::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS8* pCaps) {
  if (Adapter != 0 || DeviceType != D3DDEVTYPE_HAL || !pCaps) return D3DERR_INVALIDCALL;
  Fill_Caps(pCaps);
  return D3D_OK;
}

HRESULT FactoryImpl::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                  D3DPRESENT_PARAMETERS* pp, IDirect3DDevice8** ppDevice) {
  // The result is cleared before the other checks, so a failed call leaves the caller with null.
  if (!ppDevice) return D3DERR_INVALIDCALL;
  *ppDevice = nullptr;
  if (Adapter != 0 || DeviceType != D3DDEVTYPE_HAL || !pp) return D3DERR_INVALIDCALL;
  // At least one vertex processing mode must be named; a call with none of the three flags is
  // invalid.
  if (!(BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING)))
    return D3DERR_INVALIDCALL;
  // A real device needs the video system, while a recording one goes on without it.
  if (!Recording && !SdlVideo) return D3DERR_NOTAVAILABLE;
  auto* dev = new DeviceImpl(this, Recording);
  const HRESULT hr = dev->Init(Adapter, hFocusWindow, BehaviorFlags, *pp);
  if (FAILED(hr)) {
    // The failed device is given up through its reference count, and the caller gets the error
    // from Init with the result pointer still null.
    dev->Release();
    return hr;
  }
  // The back-buffer size actually used goes back to the caller, as Direct3D does for zero sizes.
  *pp = dev->PP;
  *ppDevice = dev;
  return D3D_OK;
}

// One switch for the whole process, not per device. Force_CPU_DXT_Decode sets it.
bool g_ForceCpuDxt = false;
void Force_CPU_DXT_Decode(bool on) { g_ForceCpuDxt = on; }

// Gives a factory with neither SDL nor the SDK version check of Direct3DCreate8; the devices it
// creates are recording ones too.
IDirect3D8* Create_Recording_Direct3D8() { return new FactoryImpl(true); }

}  // namespace plat::d3d8

IDirect3D8* Direct3DCreate8(UINT SDKVersion) {
  // Callers built against another SDK version get null before anything is started.
  if (SDKVersion != D3D_SDK_VERSION) return nullptr;
  auto* f = new plat::d3d8::FactoryImpl(false);
  // The constructor cannot return an error, so its result is checked here. The warning reads SDL's
  // error text before the factory is released.
  if (!f->SdlVideo) {
    DEBUG_WARN("3D device", ": Direct3DCreate8: the video system did not start: %s", SDL_GetError());
    f->Release();
    return nullptr;
  }
  return f;
}
