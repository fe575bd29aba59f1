// The device: creation, the swap chain, the state defaults, loss and reset, presentation, the
// call log and the hooks of the window layer and tests. Drawing, clearing and presenting go to
// the backend when there is one.

#include "platform/d3d8/d3d8_device.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/report/debug_report.h"

namespace plat::d3d8 {

namespace {

DWORD Float_Bits(float f) { return std::bit_cast<DWORD>(f); }

// The back-buffer and automatic depth formats of presentation parameters.
bool Valid_Swap_Formats(const D3DPRESENT_PARAMETERS& pp) {
  const FormatInfo* bf = Find_Format(pp.BackBufferFormat);
  if (!bf || !bf->Display) return false;
  if (pp.EnableAutoDepthStencil) {
    const FormatInfo* df = Find_Format(pp.AutoDepthStencilFormat);
    if (!df || !df->Depth) return false;
  }
  return true;
}

}  // namespace

UINT Elements_Of(D3DPRIMITIVETYPE type, UINT n) {
  switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return n * 2;
    case D3DPT_LINESTRIP: return n + 1;
    case D3DPT_TRIANGLELIST: return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n + 2;
    default: return 0;
  }
}

UINT FVF_Vertex_Size(DWORD fvf) {
  UINT size = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    case D3DFVF_XYZB1: size = 16; break;
    case D3DFVF_XYZB2: size = 20; break;
    case D3DFVF_XYZB3: size = 24; break;
    case D3DFVF_XYZB4: size = 28; break;
    case D3DFVF_XYZB5: size = 32; break;
    default: break;
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  const UINT ntex = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (UINT i = 0; i < ntex; ++i) {
    switch ((fvf >> (16 + 2 * i)) & 3) {
      case 0: size += 8; break;
      case 1: size += 12; break;
      case 2: size += 16; break;
      default: size += 4; break;
    }
  }
  return size;
}

D3DMATRIX Identity_Matrix() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// ---------------------------------------------------------------------------------------------

DeviceImpl::DeviceImpl(FactoryImpl* factory, bool recording) : Factory(factory), Recording(recording) {
  Factory->AddRef();
  if (recording) Log = std::make_unique<CallLogImpl>();
  std::memset(S.RS, 0, sizeof(S.RS));
  std::memset(S.TSS, 0, sizeof(S.TSS));
  for (int i = 0; i < 256; ++i) Gamma.red[i] = Gamma.green[i] = Gamma.blue[i] = WORD(i * 257);
}

DeviceImpl::~DeviceImpl() {
  // What a layer holds back keeps references to what its calls name, which may be the last ones:
  // they go first, before anything is cut loose, so that no resource is freed inside its own Detach.
  if (B) B->Let_Go_Held();
  for (auto*& t : S.Textures) Set_Ref(t, static_cast<IDirect3DBaseTexture8*>(nullptr));
  for (auto*& v : S.Stream) Set_Ref(v, static_cast<VertexBufferImpl*>(nullptr));
  Set_Ref(S.Indices, static_cast<IndexBufferImpl*>(nullptr));
  Drop_Swap_Chain();
  for (const auto& entry : Shaders)
    if (B) B->Shader_Deleted(entry.first);
  Shaders.clear();
  // Whatever the application still holds is cut loose: its memory stays, the card's copy goes. A
  // resource cut loose can let go of others it held (a texture its level surfaces), which then leave
  // the list and are freed: take each next one from the list itself, never from a copy.
  while (!Live.empty()) {
    Tracked* t = *Live.begin();
    Live.erase(Live.begin());
    t->Detach();
  }
  Layers = nullptr;
  B.reset();
  Factory->Release();
}

ULONG DeviceImpl::Release() {
  const ULONG r = --Refs;
  if (r == 0) delete this;
  return r;
}

void DeviceImpl::Rec(const char* name, std::initializer_list<uint32_t> args, const char* extra) {
  if (!Log) return;
  CallRecord c{};
  c.Name = name;
  c.ArgCount = 0;
  int n = std::snprintf(c.Text, sizeof(c.Text), "%s(", name);
  for (uint32_t a : args) {
    if (c.ArgCount < 8) c.Args[c.ArgCount] = a;
    if (n > 0 && size_t(n) < sizeof(c.Text))
      n += std::snprintf(c.Text + n, sizeof(c.Text) - size_t(n), "%s%u", c.ArgCount ? ", " : "", a);
    ++c.ArgCount;
  }
  c.ArgCount = std::min<uint32_t>(c.ArgCount, 8);
  if (n > 0 && size_t(n) < sizeof(c.Text))
    std::snprintf(c.Text + n, sizeof(c.Text) - size_t(n), "%s%s)", extra ? "; " : "", extra ? extra : "");
  Log->Calls.push_back(c);
}

HRESULT DeviceImpl::Init(UINT adapter, HWND focus, DWORD behavior, const D3DPRESENT_PARAMETERS& in) {
  PP = in;
  Creation = {adapter, D3DDEVTYPE_HAL, focus, behavior};
  if (!PP.hDeviceWindow) PP.hDeviceWindow = focus;
  if (PP.BackBufferCount == 0) PP.BackBufferCount = 1;
  if (PP.BackBufferCount > 3 || PP.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
  if (PP.Windowed && PP.BackBufferFormat == D3DFMT_UNKNOWN) PP.BackBufferFormat = Factory->Desktop.Format;
  if (!Valid_Swap_Formats(PP)) return D3DERR_INVALIDCALL;
  if (!PP.Windowed) {
    const bool listed = std::any_of(Factory->Modes.begin(), Factory->Modes.end(), [&](const D3DDISPLAYMODE& m) {
      return m.Width == PP.BackBufferWidth && m.Height == PP.BackBufferHeight && m.Format == PP.BackBufferFormat;
    });
    if (!listed) return D3DERR_NOTAVAILABLE;
  }
  if (!Recording) {
    B = Make_Layer_Backend(*this, Make_GL_Backend(*this), &Layers);
    if (PP.Windowed && (PP.BackBufferWidth == 0 || PP.BackBufferHeight == 0) && PP.hDeviceWindow) {
      UINT w = 0, h = 0;
      B->Window_Size(&w, &h);
      if (PP.BackBufferWidth == 0) PP.BackBufferWidth = w;
      if (PP.BackBufferHeight == 0) PP.BackBufferHeight = h;
    }
  }
  if (PP.BackBufferWidth == 0) PP.BackBufferWidth = 800;
  if (PP.BackBufferHeight == 0) PP.BackBufferHeight = 600;
  if (PP.BackBufferWidth > 8192 || PP.BackBufferHeight > 8192) return D3DERR_INVALIDCALL;
  if (B && !B->Create(PP.hDeviceWindow, PP)) {
    Layers = nullptr;
    B.reset();
    return D3DERR_NOTAVAILABLE;
  }
  const HRESULT hr = Make_Swap_Chain();
  if (FAILED(hr)) return hr;
  Reset_States();
  Rec("CreateDevice", {adapter, behavior, PP.BackBufferWidth, PP.BackBufferHeight, PP.BackBufferFormat,
                       UINT(PP.Windowed), PP.AutoDepthStencilFormat});
  return D3D_OK;
}

HRESULT DeviceImpl::Make_Swap_Chain() {
  BackBuf = Standalone_Surface(this, SurfaceImpl::BACK_BUFFER, PP.BackBufferFormat, PP.BackBufferWidth,
                               PP.BackBufferHeight, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, true);
  if (PP.EnableAutoDepthStencil)
    AutoDepth = Standalone_Surface(this, SurfaceImpl::DEPTH, PP.AutoDepthStencilFormat, PP.BackBufferWidth,
                                   PP.BackBufferHeight, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, true);
  return D3D_OK;
}

void DeviceImpl::Drop_Swap_Chain() {
  Set_Ref(S.Target, static_cast<SurfaceImpl*>(nullptr));
  Set_Ref(S.DepthTarget, static_cast<SurfaceImpl*>(nullptr));
  Set_Ref(BackBuf, static_cast<SurfaceImpl*>(nullptr));
  Set_Ref(AutoDepth, static_cast<SurfaceImpl*>(nullptr));
}

void DeviceImpl::Reset_States() {
  DWORD* rs = S.RS;
  std::memset(S.RS, 0, sizeof(S.RS));
  rs[D3DRS_ZENABLE] = PP.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGSTART] = Float_Bits(0.0f);
  rs[D3DRS_FOGEND] = Float_Bits(1.0f);
  rs[D3DRS_FOGDENSITY] = Float_Bits(1.0f);
  rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
  rs[D3DRS_POINTSIZE] = Float_Bits(1.0f);
  rs[D3DRS_POINTSCALE_A] = Float_Bits(1.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFFu;
  rs[D3DRS_PATCHSEGMENTS] = Float_Bits(1.0f);
  rs[D3DRS_POINTSIZE_MAX] = Float_Bits(64.0f);
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  for (DWORD s = 0; s < D3D_TEXTURE_STAGE_COUNT; ++s) {
    DWORD* t = S.TSS[s];
    std::memset(t, 0, sizeof(S.TSS[s]));
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    t[D3DTSS_TEXCOORDINDEX] = s;
    t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    t[D3DTSS_MAXANISOTROPY] = 1;
    t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
  }
  S.World = S.View = S.Proj = Identity_Matrix();
  for (auto& m : S.TexM) m = Identity_Matrix();
  std::memset(&S.Material, 0, sizeof(S.Material));
  S.Lights.clear();
  for (auto*& t : S.Textures) Set_Ref(t, static_cast<IDirect3DBaseTexture8*>(nullptr));
  for (UINT i = 0; i < 8; ++i) {
    Set_Ref(S.Stream[i], static_cast<VertexBufferImpl*>(nullptr));
    S.Stride[i] = 0;
  }
  Set_Ref(S.Indices, static_cast<IndexBufferImpl*>(nullptr));
  S.BaseVertex = 0;
  S.VertexShader = 0;
  S.PixelShader = 0;
  std::memset(S.VSConst, 0, sizeof(S.VSConst));
  std::memset(S.PSConst, 0, sizeof(S.PSConst));
  Set_Target(BackBuf, AutoDepth);
  S.Dirty = DIRTY_ALL;
}

void DeviceImpl::Set_Target(SurfaceImpl* rt, SurfaceImpl* ds) {
  Set_Ref(S.Target, rt);
  Set_Ref(S.DepthTarget, ds);
  if (rt) S.Viewport = {0, 0, rt->Width, rt->Height, 0.0f, 1.0f};
  S.Dirty |= DIRTY_TARGET | DIRTY_VIEWPORT;
}

const ShaderRecord* DeviceImpl::Find_Shader(DWORD handle) const {
  auto it = Shaders.find(handle);
  return it == Shaders.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
// Cooperative level, reset, presentation.

HRESULT DeviceImpl::TestCooperativeLevel() {
  Rec("TestCooperativeLevel", {});
  switch (Loss) {
    case LossState::Lost: return D3DERR_DEVICELOST;
    case LossState::NotReset: return D3DERR_DEVICENOTRESET;
    default: return D3D_OK;
  }
}

UINT DeviceImpl::GetAvailableTextureMem() {
  Rec("GetAvailableTextureMem", {});
  return 256u * 1024u * 1024u;
}

HRESULT DeviceImpl::ResourceManagerDiscardBytes(DWORD Bytes) {
  Rec("ResourceManagerDiscardBytes", {Bytes});
  return D3D_OK;
}

HRESULT DeviceImpl::GetDirect3D(IDirect3D8** pp) {
  Rec("GetDirect3D", {});
  if (!pp) return D3DERR_INVALIDCALL;
  Factory->AddRef();
  *pp = Factory;
  return D3D_OK;
}

HRESULT DeviceImpl::GetDeviceCaps(D3DCAPS8* pCaps) {
  Rec("GetDeviceCaps", {});
  if (!pCaps) return D3DERR_INVALIDCALL;
  Fill_Caps(pCaps);
  return D3D_OK;
}

HRESULT DeviceImpl::GetDisplayMode(D3DDISPLAYMODE* pMode) {
  Rec("GetDisplayMode", {});
  if (!pMode) return D3DERR_INVALIDCALL;
  if (PP.Windowed)
    *pMode = Factory->Desktop;
  else
    *pMode = {PP.BackBufferWidth, PP.BackBufferHeight, PP.FullScreen_RefreshRateInHz ? PP.FullScreen_RefreshRateInHz : 60,
              PP.BackBufferFormat};
  return D3D_OK;
}

HRESULT DeviceImpl::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* p) {
  Rec("GetCreationParameters", {});
  if (!p) return D3DERR_INVALIDCALL;
  *p = Creation;
  return D3D_OK;
}

HRESULT DeviceImpl::Reset(D3DPRESENT_PARAMETERS* pp) {
  Rec("Reset", {pp ? pp->BackBufferWidth : 0u, pp ? pp->BackBufferHeight : 0u, pp ? DWORD(pp->BackBufferFormat) : 0u,
                pp ? UINT(pp->Windowed) : 0u});
  if (!pp) return D3DERR_INVALIDCALL;
  if (Loss == LossState::Lost) return D3DERR_DEVICELOST;
  // Calls a reused layer holds back keep what they draw with alive past the application's last
  // release: they are drawn now, as with no layer they were as they came, and let go of it.
  if (B) B->Draw_Held();
  size_t in_default = 0;
  for (Tracked* t : Live)
    if (t->Tracked_Pool() == D3DPOOL_DEFAULT) ++in_default;
  if (in_default) {
    DEBUG_WARN("3D device", ": Reset: %zu default-pool resources are still alive; release them first", in_default);
    return D3DERR_INVALIDCALL;
  }
  D3DPRESENT_PARAMETERS np = *pp;
  if (np.BackBufferCount == 0) np.BackBufferCount = 1;
  if (np.Windowed && np.BackBufferFormat == D3DFMT_UNKNOWN) np.BackBufferFormat = Factory->Desktop.Format;
  if (np.BackBufferCount > 3 || !Valid_Swap_Formats(np)) return D3DERR_INVALIDCALL;
  if (!np.hDeviceWindow) np.hDeviceWindow = PP.hDeviceWindow;
  if (np.BackBufferWidth == 0) np.BackBufferWidth = PP.BackBufferWidth;
  if (np.BackBufferHeight == 0) np.BackBufferHeight = PP.BackBufferHeight;
  if (np.BackBufferWidth > 8192 || np.BackBufferHeight > 8192) return D3DERR_INVALIDCALL;
  Drop_Swap_Chain();
  PP = np;
  if (B && !B->Reset(PP)) {
    Loss = LossState::NotReset;
    return D3DERR_NOTAVAILABLE;
  }
  Make_Swap_Chain();
  Reset_States();
  // Full screen shows the device's ramp; windowed, the display gets its own back.
  if (B) B->Set_Gamma(PP.Windowed ? nullptr : &Gamma);
  Loss = LossState::Operational;
  *pp = PP;
  return D3D_OK;
}

HRESULT DeviceImpl::Present(const RECT*, const RECT*, HWND, const void*) {
  Rec("Present", {});
  if (Loss != LossState::Operational) return D3DERR_DEVICELOST;
  if (B) B->Present();
  return D3D_OK;
}

HRESULT DeviceImpl::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** pp) {
  Rec("GetBackBuffer", {index, type});
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (index >= PP.BackBufferCount || !BackBuf) return D3DERR_INVALIDCALL;
  BackBuf->AddRef();
  *pp = BackBuf;
  return D3D_OK;
}

HRESULT DeviceImpl::SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp) {
  Rec("SetGammaRamp", {Flags, pRamp ? pRamp->red[128] : 0u, pRamp ? pRamp->red[255] : 0u});
  if (!pRamp) return D3DERR_INVALIDCALL;
  Gamma = *pRamp;
  // The display's ramp changes only in full screen; a windowed device keeps the ramp for later.
  if (B && !PP.Windowed) B->Set_Gamma(&Gamma);
  return D3D_OK;
}

void DeviceImpl::GetGammaRamp(D3DGAMMARAMP* pRamp) {
  Rec("GetGammaRamp", {});
  if (pRamp) *pRamp = Gamma;
}

// ---------------------------------------------------------------------------------------------
// Hooks for the window layer and tests.

CallLog* Get_Call_Log(IDirect3DDevice8* device) {
  return device ? static_cast<DeviceImpl*>(device)->Log.get() : nullptr;
}

void Enable_Call_Log(IDirect3DDevice8* device, bool on) {
  auto* d = static_cast<DeviceImpl*>(device);
  if (!d || d->Recording) return;
  if (on && !d->Log) d->Log = std::make_unique<CallLogImpl>();
  if (!on) d->Log.reset();
}

void Notify_Focus(IDirect3DDevice8* device, bool has_focus) {
  auto* d = static_cast<DeviceImpl*>(device);
  if (!d || d->PP.Windowed) return;
  if (!has_focus)
    d->Loss = LossState::Lost;
  else if (d->Loss == LossState::Lost)
    d->Loss = LossState::NotReset;
}

void Force_Device_State(IDirect3DDevice8* device, LossState state) {
  if (device) static_cast<DeviceImpl*>(device)->Loss = state;
}

bool Gamma_On_Display(IDirect3DDevice8* device) {
  auto* d = static_cast<DeviceImpl*>(device);
  return d && d->B && d->B->Gamma_On_Display();
}

bool Read_Back_Buffer(IDirect3DDevice8* device, uint32_t* pixels, UINT width, UINT height) {
  auto* d = static_cast<DeviceImpl*>(device);
  if (!d || !d->B || !pixels) return false;
  return d->B->Read_Back(pixels, width, height);
}

}  // namespace plat::d3d8
