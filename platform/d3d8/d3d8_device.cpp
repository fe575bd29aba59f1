// The device: state, validation of every call, resource creation, loss and reset, the call log.
// Drawing, clearing and presenting go to the backend when there is one.

#include "platform/d3d8/d3d8_device.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace plat::d3d8 {

namespace {

DWORD Float_Bits(float f) { return std::bit_cast<DWORD>(f); }

// What a render state change means for the backend.
uint32_t Render_State_Dirty(DWORD rs) {
  switch (rs) {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC: return DIRTY_DEPTH;
    case D3DRS_FILLMODE:
    case D3DRS_CULLMODE:
    case D3DRS_ZBIAS:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_DITHERENABLE: return DIRTY_RASTER;
    case D3DRS_SHADEMODE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    case D3DRS_FOGENABLE:
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE: return DIRTY_PROGRAM;
    case D3DRS_ALPHAREF: return DIRTY_ALPHAREF;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_BLENDOP: return DIRTY_BLEND;
    case D3DRS_FOGCOLOR:
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY: return DIRTY_FOGPARAM;
    case D3DRS_AMBIENT: return DIRTY_LIGHTS;
    case D3DRS_STENCILENABLE:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK: return DIRTY_STENCIL;
    case D3DRS_TEXTUREFACTOR: return DIRTY_TFACTOR;
    default: return 0;
  }
}

uint32_t Stage_State_Dirty(DWORD t) {
  switch (t) {
    case D3DTSS_COLOROP:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAOP:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_TEXCOORDINDEX:
    case D3DTSS_TEXTURETRANSFORMFLAGS:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_RESULTARG: return DIRTY_PROGRAM;
    case D3DTSS_ADDRESSU:
    case D3DTSS_ADDRESSV:
    case D3DTSS_ADDRESSW:
    case D3DTSS_BORDERCOLOR:
    case D3DTSS_MAGFILTER:
    case D3DTSS_MINFILTER:
    case D3DTSS_MIPFILTER:
    case D3DTSS_MIPMAPLODBIAS:
    case D3DTSS_MAXMIPLEVEL:
    case D3DTSS_MAXANISOTROPY: return DIRTY_SAMPLERS;
    default: return 0;
  }
}

template <class T>
void Set_Ref(T*& slot, T* v) {
  if (v) v->AddRef();
  if (slot) slot->Release();
  slot = v;
}

D3DLIGHT8 Default_Light() {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {1, 1, 1, 0};
  l.Direction = {0, 0, 1};
  return l;
}

UINT Full_Levels(UINT w, UINT h) {
  UINT n = 1;
  while ((w > 1 || h > 1)) {
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
    ++n;
  }
  return n;
}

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

// Format, size, pool and usage of a new texture (w x h; cube textures: edge x edge).
bool Valid_Texture(D3DFORMAT fmt, UINT w, UINT h, DWORD usage, D3DPOOL pool) {
  const FormatInfo* f = Find_Format(fmt);
  if (!f || !f->Texture || w == 0 || h == 0 || w > 2048 || h > 2048 || pool > D3DPOOL_SYSTEMMEM) return false;
  if ((usage & D3DUSAGE_RENDERTARGET) && (!f->RenderTarget || pool != D3DPOOL_DEFAULT)) return false;
  return !(usage & D3DUSAGE_DEPTHSTENCIL);
}

// A new 2D (one face) or cube (six faces) texture; levels 0 or more than there are: the full chain.
template <class TexT, class I>
HRESULT New_Texture(DeviceImpl* dev, UINT w, UINT h, UINT faces, UINT levels, DWORD usage, D3DFORMAT fmt,
                    D3DPOOL pool, I** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (!Valid_Texture(fmt, w, h, usage, pool)) return D3DERR_INVALIDCALL;
  const UINT full = Full_Levels(w, h);
  if (levels == 0 || levels > full) levels = full;
  auto* t = new TexT(dev);
  Setup_Texture(dev, t, w, h, levels, faces, usage, fmt, pool);
  *pp = t;
  return D3D_OK;
}

// A new render target or depth-stencil surface in the default pool, without multisampling.
HRESULT New_Target_Surface(DeviceImpl* dev, SurfaceImpl::Kind kind, UINT w, UINT h, D3DFORMAT fmt,
                           D3DMULTISAMPLE_TYPE ms, IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  const bool depth = kind == SurfaceImpl::DEPTH;
  const FormatInfo* f = Find_Format(fmt);
  if (!f || !(depth ? f->Depth : f->RenderTarget) || w == 0 || h == 0 || w > 4096 || h > 4096 ||
      ms != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  *pp = Standalone_Surface(dev, kind, fmt, w, h, depth ? D3DUSAGE_DEPTHSTENCIL : D3DUSAGE_RENDERTARGET,
                           D3DPOOL_DEFAULT, false);
  return D3D_OK;
}

// Size and pool of a new vertex or index buffer.
bool Valid_Buffer(UINT len, D3DPOOL pool) { return len > 0 && len <= (256u << 20) && pool <= D3DPOOL_SYSTEMMEM; }

// A new vertex or index buffer of `len` zero bytes.
template <class BufT>
BufT* New_Buffer(DeviceImpl* dev, UINT len, DWORD usage, D3DPOOL pool) {
  auto* b = new BufT(dev);
  b->B.Size = len;
  b->B.Usage = usage;
  b->B.Pool = pool;
  b->B.Mem.assign(len, 0);
  return b;
}

// Hands a surface to the caller, who releases it.
HRESULT Hand_Out(SurfaceImpl* s, IDirect3DSurface8** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = s;
  if (!s) return D3DERR_NOTFOUND;
  s->AddRef();
  return D3D_OK;
}

// Smallest and largest of `count` 16- or 32-bit indices.
void Index_Range(const void* indices, UINT count, bool i32, uint32_t* lo, uint32_t* hi) {
  const uint8_t* ip = static_cast<const uint8_t*>(indices);
  *lo = UINT32_MAX;
  *hi = 0;
  for (UINT i = 0; i < count; ++i) {
    uint32_t v;
    if (i32)
      std::memcpy(&v, ip + size_t(i) * 4, 4);
    else {
      uint16_t v16;
      std::memcpy(&v16, ip + size_t(i) * 2, 2);
      v = v16;
    }
    *lo = std::min(*lo, v);
    *hi = std::max(*hi, v);
  }
}

// Copies a program's token stream up to and with its end token; false when none comes in time.
bool Read_Function(const DWORD* function, std::vector<DWORD>* out) {
  for (size_t i = 0; i < 65536; ++i) {
    out->push_back(function[i]);
    if (function[i] == 0x0000FFFFu) return true;
  }
  return false;
}

// Program constants: `n` registers of four floats from `reg` on, within the registers there are.
template <size_t N>
HRESULT Get_Constants(const float (&regs)[N][4], DWORD reg, void* data, DWORD n) {
  if (!data || reg >= N || n > N - reg) return D3DERR_INVALIDCALL;
  std::memcpy(data, regs[reg], size_t(n) * 16);
  return D3D_OK;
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
  for (auto*& t : S.Textures) Set_Ref(t, static_cast<IDirect3DBaseTexture8*>(nullptr));
  for (auto*& v : S.Stream) Set_Ref(v, static_cast<VertexBufferImpl*>(nullptr));
  Set_Ref(S.Indices, static_cast<IndexBufferImpl*>(nullptr));
  Drop_Swap_Chain();
  for (const auto& entry : Shaders)
    if (B) B->Shader_Deleted(entry.first);
  Shaders.clear();
  // Whatever the application still holds is cut loose: its memory stays, the card's copy goes.
  const std::set<Tracked*> live = Live;
  for (Tracked* t : live) t->Detach();
  Live.clear();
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
    B = Make_GL_Backend(*this);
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
  size_t in_default = 0;
  for (Tracked* t : Live)
    if (t->Tracked_Pool() == D3DPOOL_DEFAULT) ++in_default;
  if (in_default) {
    std::fprintf(stderr, "Reset: %zu default-pool resources are still alive; release them first\n", in_default);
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
  if (B) B->Set_Gamma(Gamma);
  return D3D_OK;
}

void DeviceImpl::GetGammaRamp(D3DGAMMARAMP* pRamp) {
  Rec("GetGammaRamp", {});
  if (pRamp) *pRamp = Gamma;
}

// ---------------------------------------------------------------------------------------------
// Resource creation.

HRESULT DeviceImpl::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL pool,
                                  IDirect3DTexture8** pp) {
  Rec("CreateTexture", {w, h, levels, usage, fmt, pool});
  return New_Texture<TextureImpl>(this, w, h, 1, levels, usage, fmt, pool, pp);
}

HRESULT DeviceImpl::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL pool,
                                      IDirect3DCubeTexture8** pp) {
  Rec("CreateCubeTexture", {edge, levels, usage, fmt, pool});
  return New_Texture<CubeTextureImpl>(this, edge, edge, 6, levels, usage, fmt, pool, pp);
}

HRESULT DeviceImpl::CreateVertexBuffer(UINT len, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** pp) {
  Rec("CreateVertexBuffer", {len, usage, fvf, pool});
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (!Valid_Buffer(len, pool)) return D3DERR_INVALIDCALL;
  if (fvf && len < FVF_Vertex_Size(fvf)) return D3DERR_INVALIDCALL;
  auto* b = New_Buffer<VertexBufferImpl>(this, len, usage, pool);
  b->B.FVF = fvf;
  *pp = b;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateIndexBuffer(UINT len, DWORD usage, D3DFORMAT fmt, D3DPOOL pool, IDirect3DIndexBuffer8** pp) {
  Rec("CreateIndexBuffer", {len, usage, fmt, pool});
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  if (!Valid_Buffer(len, pool)) return D3DERR_INVALIDCALL;
  if (fmt != D3DFMT_INDEX16 && fmt != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
  auto* b = New_Buffer<IndexBufferImpl>(this, len, usage, pool);
  b->B.Format = fmt;
  *pp = b;
  return D3D_OK;
}

HRESULT DeviceImpl::CreateRenderTarget(UINT w, UINT h, D3DFORMAT fmt, D3DMULTISAMPLE_TYPE ms, BOOL lockable,
                                       IDirect3DSurface8** pp) {
  Rec("CreateRenderTarget", {w, h, fmt, ms, UINT(lockable)});
  return New_Target_Surface(this, SurfaceImpl::RENDER_TARGET, w, h, fmt, ms, pp);
}

HRESULT DeviceImpl::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT fmt, D3DMULTISAMPLE_TYPE ms,
                                              IDirect3DSurface8** pp) {
  Rec("CreateDepthStencilSurface", {w, h, fmt, ms});
  return New_Target_Surface(this, SurfaceImpl::DEPTH, w, h, fmt, ms, pp);
}

HRESULT DeviceImpl::CreateImageSurface(UINT w, UINT h, D3DFORMAT fmt, IDirect3DSurface8** pp) {
  Rec("CreateImageSurface", {w, h, fmt});
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = nullptr;
  const FormatInfo* f = Find_Format(fmt);
  if (!f || f->Depth || w == 0 || h == 0 || w > 8192 || h > 8192) return D3DERR_INVALIDCALL;
  *pp = Standalone_Surface(this, SurfaceImpl::IMAGE, fmt, w, h, 0, D3DPOOL_SYSTEMMEM, false);
  return D3D_OK;
}

HRESULT DeviceImpl::CopyRects(IDirect3DSurface8* srcI, const RECT* rects, UINT n, IDirect3DSurface8* dstI,
                              const POINT* points) {
  auto* src = static_cast<SurfaceImpl*>(srcI);
  auto* dst = static_cast<SurfaceImpl*>(dstI);
  Rec("CopyRects", {src ? src->Id : 0u, n, dst ? dst->Id : 0u});
  if (!src || !dst || src->Format != dst->Format || src->SurfKind == SurfaceImpl::DEPTH ||
      dst->SurfKind == SurfaceImpl::DEPTH || src->Locked || dst->Locked || (n > 0 && !rects))
    return D3DERR_INVALIDCALL;
  const bool dxt = Is_DXT(src->Format);
  const FormatInfo* fi = Find_Format(src->Format);
  const RECT whole{0, 0, LONG(src->Width), LONG(src->Height)};
  const UINT count = n ? n : 1;
  // Check every rectangle first, so that a bad one copies nothing.
  for (UINT i = 0; i < count; ++i) {
    const RECT r = n ? rects[i] : whole;
    const LONG dx = points ? points[i].x : r.left, dy = points ? points[i].y : r.top;
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || UINT(r.right) > src->Width ||
        UINT(r.bottom) > src->Height)
      return D3DERR_INVALIDCALL;
    if (dx < 0 || dy < 0 || UINT(dx + (r.right - r.left)) > dst->Width || UINT(dy + (r.bottom - r.top)) > dst->Height)
      return D3DERR_INVALIDCALL;
    if (dxt && ((r.left | r.top | dx | dy) & 3)) return D3DERR_INVALIDCALL;
  }
  src->Sync_To_CPU();
  dst->Sync_To_CPU();
  for (UINT i = 0; i < count; ++i) {
    const RECT r = n ? rects[i] : whole;
    const LONG dx = points ? points[i].x : r.left, dy = points ? points[i].y : r.top;
    if (dxt) {
      const UINT bx0 = UINT(r.left) / 4, by0 = UINT(r.top) / 4;
      const UINT bw = (UINT(r.right - r.left) + 3) / 4, bh = (UINT(r.bottom - r.top) + 3) / 4;
      const UINT sbw = src->Pitch / fi->BlockBytes, sbh = Row_Count(src->Format, src->Height);
      const UINT dbw = dst->Pitch / fi->BlockBytes, dbh = Row_Count(dst->Format, dst->Height);
      const UINT cbw = std::min({bw, sbw - bx0, dbw - UINT(dx) / 4});
      const UINT cbh = std::min({bh, sbh - by0, dbh - UINT(dy) / 4});
      for (UINT y = 0; y < cbh; ++y)
        std::memcpy(dst->Mem.data() + size_t(UINT(dy) / 4 + y) * dst->Pitch + size_t(UINT(dx) / 4) * fi->BlockBytes,
                    src->Mem.data() + size_t(by0 + y) * src->Pitch + size_t(bx0) * fi->BlockBytes,
                    size_t(cbw) * fi->BlockBytes);
    } else {
      const size_t bpp = fi->BytesPerPixel, row = size_t(r.right - r.left) * bpp;
      for (LONG y = 0; y < r.bottom - r.top; ++y)
        std::memcpy(dst->Mem.data() + size_t(dy + y) * dst->Pitch + size_t(dx) * bpp,
                    src->Mem.data() + size_t(r.top + y) * src->Pitch + size_t(r.left) * bpp, row);
    }
  }
  dst->Sync_To_GPU();
  return D3D_OK;
}

HRESULT DeviceImpl::UpdateTexture(IDirect3DBaseTexture8* srcI, IDirect3DBaseTexture8* dstI) {
  TexCommon* src = Tex_Of(srcI);
  TexCommon* dst = Tex_Of(dstI);
  Rec("UpdateTexture", {src ? src->Id : 0u, dst ? dst->Id : 0u});
  if (!src || !dst || src == dst || src->Format != dst->Format || src->Faces != dst->Faces) return D3DERR_INVALIDCALL;
  // The destination's levels must match the source's levels of the same size.
  UINT first = 0;
  while (first < src->Levels && src->Surface(0, first)->Width > dst->Width) ++first;
  if (first >= src->Levels || src->Surface(0, first)->Width != dst->Width ||
      src->Surface(0, first)->Height != dst->Height || src->Levels - first < dst->Levels)
    return D3DERR_INVALIDCALL;
  for (UINT f = 0; f < dst->Faces; ++f)
    for (UINT l = 0; l < dst->Levels; ++l) {
      SurfaceImpl* s = src->Surface(f, first + l);
      SurfaceImpl* d = dst->Surface(f, l);
      if (s->Locked || d->Locked) return D3DERR_INVALIDCALL;
      s->Sync_To_CPU();
      d->Mem = s->Mem;
      d->GpuNewer = false;
      d->Sync_To_GPU();
    }
  return D3D_OK;
}

HRESULT DeviceImpl::GetFrontBuffer(IDirect3DSurface8* dstI) {
  auto* dst = static_cast<SurfaceImpl*>(dstI);
  Rec("GetFrontBuffer", {dst ? dst->Id : 0u});
  if (!dst || dst->Format != D3DFMT_A8R8G8B8 || dst->Locked) return D3DERR_INVALIDCALL;
  std::fill(dst->Mem.begin(), dst->Mem.end(), uint8_t(0));
  dst->GpuNewer = false;
  if (B) {
    const UINT w = std::min(PP.BackBufferWidth, dst->Width), h = std::min(PP.BackBufferHeight, dst->Height);
    std::vector<uint32_t> px(size_t(PP.BackBufferWidth) * PP.BackBufferHeight);
    B->Read_Front(px.data(), PP.BackBufferWidth, PP.BackBufferHeight);
    for (UINT y = 0; y < h; ++y)
      for (UINT x = 0; x < w; ++x) {
        const uint32_t c = px[size_t(y) * PP.BackBufferWidth + x] | 0xFF000000u;
        uint8_t* p = dst->Mem.data() + size_t(y) * dst->Pitch + size_t(x) * 4;
        p[0] = uint8_t(c);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c >> 16);
        p[3] = uint8_t(c >> 24);
      }
  }
  dst->Sync_To_GPU();
  return D3D_OK;
}

HRESULT DeviceImpl::SetRenderTarget(IDirect3DSurface8* rtI, IDirect3DSurface8* dsI) {
  auto* rt = static_cast<SurfaceImpl*>(rtI);
  auto* ds = static_cast<SurfaceImpl*>(dsI);
  Rec("SetRenderTarget", {rt ? rt->Id : 0u, ds ? ds->Id : 0u});
  if (!rt) rt = S.Target;
  if (!rt || !(rt->Usage & D3DUSAGE_RENDERTARGET) || rt->SurfKind == SurfaceImpl::DEPTH) return D3DERR_INVALIDCALL;
  if (ds && (ds->SurfKind != SurfaceImpl::DEPTH || ds->Width < rt->Width || ds->Height < rt->Height))
    return D3DERR_INVALIDCALL;
  Set_Target(rt, ds);
  return D3D_OK;
}

HRESULT DeviceImpl::GetRenderTarget(IDirect3DSurface8** pp) {
  Rec("GetRenderTarget", {});
  return Hand_Out(S.Target, pp);
}

HRESULT DeviceImpl::GetDepthStencilSurface(IDirect3DSurface8** pp) {
  Rec("GetDepthStencilSurface", {});
  return Hand_Out(S.DepthTarget, pp);
}

HRESULT DeviceImpl::BeginScene() {
  Rec("BeginScene", {});
  if (InScene) return D3DERR_INVALIDCALL;
  InScene = true;
  return D3D_OK;
}

HRESULT DeviceImpl::EndScene() {
  Rec("EndScene", {});
  if (!InScene) return D3DERR_INVALIDCALL;
  InScene = false;
  return D3D_OK;
}

HRESULT DeviceImpl::Clear(DWORD n, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  Rec("Clear", {n, flags, color, std::bit_cast<uint32_t>(z), stencil});
  if (n > 0 && !rects) return D3DERR_INVALIDCALL;
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !S.DepthTarget) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !Find_Format(S.DepthTarget->Format)->Stencil) return D3DERR_INVALIDCALL;
  if (!(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return D3DERR_INVALIDCALL;
  if (Loss != LossState::Operational) return D3D_OK;
  if (B) {
    B->Clear(n, rects, flags, color, std::clamp(z, 0.0f, 1.0f), stencil);
    if ((flags & D3DCLEAR_TARGET) && S.Target) S.Target->GpuNewer = true;
  }
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Transforms, viewport, material, lights.

namespace {
bool Valid_Transform(D3DTRANSFORMSTATETYPE t) {
  return t == D3DTS_VIEW || t == D3DTS_PROJECTION || (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) ||
         (t >= D3DTS_WORLD && t <= D3DTS_WORLD3);
}
}  // namespace

HRESULT DeviceImpl::SetTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) {
  if (Log) {
    char text[512] = "";
    if (m)
      std::snprintf(text, sizeof(text), "%g %g %g %g / %g %g %g %g / %g %g %g %g / %g %g %g %g", m->_11, m->_12, m->_13,
                    m->_14, m->_21, m->_22, m->_23, m->_24, m->_31, m->_32, m->_33, m->_34, m->_41, m->_42, m->_43,
                    m->_44);
    Rec("SetTransform", {t}, text);
  }
  if (!m || !Valid_Transform(t)) return D3DERR_INVALIDCALL;
  switch (t) {
    case D3DTS_WORLD: S.World = *m; S.Dirty |= DIRTY_XFORM; break;
    case D3DTS_VIEW: S.View = *m; S.Dirty |= DIRTY_XFORM | DIRTY_LIGHTS; break;
    case D3DTS_PROJECTION: S.Proj = *m; S.Dirty |= DIRTY_XFORM; break;
    default:
      if (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) {
        S.TexM[t - D3DTS_TEXTURE0] = *m;
        S.Dirty |= DIRTY_TEXMAT;
      }
      break;  // further world matrices (vertex blending) are kept by no one
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetTransform(D3DTRANSFORMSTATETYPE t, D3DMATRIX* m) {
  Rec("GetTransform", {t});
  if (!m || !Valid_Transform(t)) return D3DERR_INVALIDCALL;
  switch (t) {
    case D3DTS_WORLD: *m = S.World; break;
    case D3DTS_VIEW: *m = S.View; break;
    case D3DTS_PROJECTION: *m = S.Proj; break;
    default: *m = (t >= D3DTS_TEXTURE0 && t <= D3DTS_TEXTURE7) ? S.TexM[t - D3DTS_TEXTURE0] : Identity_Matrix(); break;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::MultiplyTransform(D3DTRANSFORMSTATETYPE t, const D3DMATRIX* m) {
  Rec("MultiplyTransform", {t});
  D3DMATRIX cur;
  if (!m || FAILED(GetTransform(t, &cur))) return D3DERR_INVALIDCALL;
  const D3DMATRIX r = Multiply(*m, cur);
  return SetTransform(t, &r);
}

HRESULT DeviceImpl::SetViewport(const D3DVIEWPORT8* vp) {
  Rec("SetViewport", {vp ? vp->X : 0u, vp ? vp->Y : 0u, vp ? vp->Width : 0u, vp ? vp->Height : 0u,
                      vp ? std::bit_cast<uint32_t>(vp->MinZ) : 0u, vp ? std::bit_cast<uint32_t>(vp->MaxZ) : 0u});
  if (!vp || !S.Target) return D3DERR_INVALIDCALL;
  if (vp->Width == 0 || vp->Height == 0 || vp->X + vp->Width > S.Target->Width ||
      vp->Y + vp->Height > S.Target->Height || vp->X > S.Target->Width || vp->Y > S.Target->Height ||
      !(vp->MinZ >= 0.0f && vp->MinZ <= 1.0f) || !(vp->MaxZ >= 0.0f && vp->MaxZ <= 1.0f))
    return D3DERR_INVALIDCALL;
  S.Viewport = *vp;
  S.Dirty |= DIRTY_VIEWPORT;
  return D3D_OK;
}

HRESULT DeviceImpl::GetViewport(D3DVIEWPORT8* vp) {
  Rec("GetViewport", {});
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = S.Viewport;
  return D3D_OK;
}

HRESULT DeviceImpl::SetMaterial(const D3DMATERIAL8* m) {
  if (Log) {
    char text[512] = "";
    if (m)
      std::snprintf(text, sizeof(text), "D %g %g %g %g A %g %g %g %g S %g %g %g E %g %g %g P %g", m->Diffuse.r,
                    m->Diffuse.g, m->Diffuse.b, m->Diffuse.a, m->Ambient.r, m->Ambient.g, m->Ambient.b, m->Ambient.a,
                    m->Specular.r, m->Specular.g, m->Specular.b, m->Emissive.r, m->Emissive.g, m->Emissive.b, m->Power);
    Rec("SetMaterial", {}, text);
  }
  if (!m) return D3DERR_INVALIDCALL;
  S.Material = *m;
  S.Dirty |= DIRTY_MATERIAL;
  return D3D_OK;
}

HRESULT DeviceImpl::GetMaterial(D3DMATERIAL8* m) {
  Rec("GetMaterial", {});
  if (!m) return D3DERR_INVALIDCALL;
  *m = S.Material;
  return D3D_OK;
}

HRESULT DeviceImpl::SetLight(DWORD i, const D3DLIGHT8* l) {
  if (Log) {
    char text[512] = "";
    if (l)
      std::snprintf(text, sizeof(text), "type %u D %g %g %g P %g %g %g Dir %g %g %g R %g", unsigned(l->Type),
                    l->Diffuse.r, l->Diffuse.g, l->Diffuse.b, l->Position.x, l->Position.y, l->Position.z,
                    l->Direction.x, l->Direction.y, l->Direction.z, l->Range);
    Rec("SetLight", {i, l ? DWORD(l->Type) : 0u}, text);
  }
  if (!l || l->Type < D3DLIGHT_POINT || l->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
  if (l->Type != D3DLIGHT_POINT && l->Direction.x == 0 && l->Direction.y == 0 && l->Direction.z == 0)
    return D3DERR_INVALIDCALL;
  if (l->Type != D3DLIGHT_DIRECTIONAL && !(l->Range >= 0.0f)) return D3DERR_INVALIDCALL;
  S.Lights[i].Light = *l;
  S.Dirty |= DIRTY_LIGHTS | DIRTY_PROGRAM;
  return D3D_OK;
}

HRESULT DeviceImpl::GetLight(DWORD i, D3DLIGHT8* l) {
  Rec("GetLight", {i});
  auto it = S.Lights.find(i);
  if (!l || it == S.Lights.end()) return D3DERR_INVALIDCALL;
  *l = it->second.Light;
  return D3D_OK;
}

HRESULT DeviceImpl::LightEnable(DWORD i, BOOL on) {
  Rec("LightEnable", {i, UINT(on)});
  auto it = S.Lights.find(i);
  if (it == S.Lights.end()) {
    LightSlot slot;
    slot.Light = Default_Light();
    it = S.Lights.emplace(i, slot).first;
  }
  it->second.Enabled = on != FALSE;
  S.Dirty |= DIRTY_LIGHTS | DIRTY_PROGRAM;
  return D3D_OK;
}

HRESULT DeviceImpl::GetLightEnable(DWORD i, BOOL* on) {
  Rec("GetLightEnable", {i});
  auto it = S.Lights.find(i);
  if (!on || it == S.Lights.end()) return D3DERR_INVALIDCALL;
  *on = it->second.Enabled ? TRUE : FALSE;
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// States and textures.

HRESULT DeviceImpl::SetRenderState(D3DRENDERSTATETYPE st, DWORD v) {
  Rec("SetRenderState", {st, v});
  if (st >= D3D_RENDER_STATE_COUNT) return D3DERR_INVALIDCALL;
  if (S.RS[st] != v) {
    S.RS[st] = v;
    S.Dirty |= Render_State_Dirty(st);
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetRenderState(D3DRENDERSTATETYPE st, DWORD* v) {
  Rec("GetRenderState", {st});
  if (!v || st >= D3D_RENDER_STATE_COUNT) return D3DERR_INVALIDCALL;
  *v = S.RS[st];
  return D3D_OK;
}

HRESULT DeviceImpl::GetTexture(DWORD stage, IDirect3DBaseTexture8** pp) {
  Rec("GetTexture", {stage});
  if (!pp || stage >= D3D_TEXTURE_STAGE_COUNT) return D3DERR_INVALIDCALL;
  *pp = S.Textures[stage];
  if (*pp) (*pp)->AddRef();
  return D3D_OK;
}

HRESULT DeviceImpl::SetTexture(DWORD stage, IDirect3DBaseTexture8* tex) {
  TexCommon* tc = Tex_Of(tex);
  Rec("SetTexture", {stage, tc ? tc->Id : 0u});
  if (stage >= D3D_TEXTURE_STAGE_COUNT || (tex && !tc)) return D3DERR_INVALIDCALL;
  IDirect3DBaseTexture8* old = S.Textures[stage];
  if (old == tex) return D3D_OK;
  const D3DRESOURCETYPE old_type = old ? old->GetType() : D3DRESOURCETYPE(0);
  const D3DRESOURCETYPE new_type = tex ? tex->GetType() : D3DRESOURCETYPE(0);
  Set_Ref(S.Textures[stage], tex);
  S.Dirty |= DIRTY_TEXTURES | DIRTY_SAMPLERS;
  if (old_type != new_type) S.Dirty |= DIRTY_PROGRAM;
  return D3D_OK;
}

HRESULT DeviceImpl::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD* v) {
  Rec("GetTextureStageState", {stage, t});
  if (!v || stage >= D3D_TEXTURE_STAGE_COUNT || t >= D3D_STAGE_STATE_COUNT) return D3DERR_INVALIDCALL;
  *v = S.TSS[stage][t];
  return D3D_OK;
}

HRESULT DeviceImpl::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE t, DWORD v) {
  Rec("SetTextureStageState", {stage, t, v});
  if (stage >= D3D_TEXTURE_STAGE_COUNT || t >= D3D_STAGE_STATE_COUNT) return D3DERR_INVALIDCALL;
  if (S.TSS[stage][t] != v) {
    S.TSS[stage][t] = v;
    S.Dirty |= Stage_State_Dirty(t);
  }
  return D3D_OK;
}

HRESULT DeviceImpl::ValidateDevice(DWORD* passes) {
  Rec("ValidateDevice", {});
  if (!passes) return D3DERR_INVALIDCALL;
  *passes = 1;
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Drawing.

HRESULT DeviceImpl::Check_Draw(D3DPRIMITIVETYPE type, UINT prim_count, UINT* elements) {
  *elements = Elements_Of(type, prim_count);
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || prim_count > 0xFFFFF) return D3DERR_INVALIDCALL;
  if (!S.Target) return D3DERR_INVALIDCALL;
  if (Is_Shader_Handle(S.VertexShader)) {
    if (!Find_Shader(S.VertexShader)) return D3DERR_INVALIDCALL;
  } else if (S.VertexShader == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (S.PixelShader && !Find_Shader(S.PixelShader)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

void DeviceImpl::After_Draw() {
  if (S.Target) S.Target->GpuNewer = true;
}

void DeviceImpl::Unbind_User_Streams(bool indices) {
  Set_Ref(S.Stream[0], static_cast<VertexBufferImpl*>(nullptr));
  S.Stride[0] = 0;
  if (indices) {
    Set_Ref(S.Indices, static_cast<IndexBufferImpl*>(nullptr));
    S.BaseVertex = 0;
  }
  S.Dirty |= DIRTY_STREAMS;
}

namespace {

// Vertices a stream can feed at its stride.
UINT Stream_Vertices(const VertexBufferImpl* vb, UINT stride, UINT need_bytes) {
  if (!vb || stride == 0 || vb->B.Size < need_bytes) return 0;
  return (vb->B.Size - need_bytes) / stride + 1;
}

// Bytes of one vertex the current vertex format reads from stream `s`.
UINT Stream_Need(const DeviceImpl& d, UINT s) {
  if (!DeviceImpl::Is_Shader_Handle(d.S.VertexShader)) return s == 0 ? FVF_Vertex_Size(d.S.VertexShader) : 0;
  const ShaderRecord* rec = d.Find_Shader(d.S.VertexShader);
  if (!rec) return 0;
  UINT need = 0;
  For_Each_Declared_Element(rec->Declaration, [&](UINT stream, UINT off, DWORD type, DWORD) {
    if (stream == s) need = std::max(need, off + kDeclTypeBytes[type]);
  });
  return need;
}

}  // namespace

HRESULT DeviceImpl::Stream_Limit(uint64_t* limit) const {
  *limit = UINT64_MAX;
  for (UINT s = 0; s < 8; ++s) {
    const UINT need = Stream_Need(*this, s);
    if (!need) continue;
    if (!S.Stream[s] || S.Stride[s] < need) return D3DERR_INVALIDCALL;
    *limit = std::min<uint64_t>(*limit, Stream_Vertices(S.Stream[s], S.Stride[s], need));
  }
  return D3D_OK;
}

HRESULT DeviceImpl::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  Rec("DrawPrimitive", {type, start, count});
  UINT elements;
  HRESULT hr = Check_Draw(type, count, &elements);
  if (FAILED(hr)) return hr;
  if (count == 0) return D3D_OK;
  uint64_t limit;
  if (FAILED(Stream_Limit(&limit)) || uint64_t(start) + elements > limit) return D3DERR_INVALIDCALL;
  if (Loss != LossState::Operational) return D3D_OK;
  if (B) {
    B->Draw(type, start, count, false, 0, 0, nullptr);
    After_Draw();
  }
  return D3D_OK;
}

HRESULT DeviceImpl::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT min_index, UINT num_vertices, UINT start_index,
                                         UINT count) {
  Rec("DrawIndexedPrimitive", {type, min_index, num_vertices, start_index, count});
  UINT elements;
  HRESULT hr = Check_Draw(type, count, &elements);
  if (FAILED(hr)) return hr;
  if (count == 0) return D3D_OK;
  if (!S.Indices) return D3DERR_INVALIDCALL;
  const bool i32 = S.Indices->B.Format == D3DFMT_INDEX32;
  const UINT isz = i32 ? 4 : 2;
  if ((uint64_t(start_index) + elements) * isz > S.Indices->B.Size) return D3DERR_INVALIDCALL;
  // Every index must name a vertex the bound streams hold: the card must never read past them.
  uint64_t limit;
  if (FAILED(Stream_Limit(&limit))) return D3DERR_INVALIDCALL;
  uint32_t lo, hi;
  Index_Range(S.Indices->B.Mem.data() + size_t(start_index) * isz, elements, i32, &lo, &hi);
  if (uint64_t(hi) + S.BaseVertex >= limit) return D3DERR_INVALIDCALL;
  (void)min_index;
  (void)num_vertices;
  if (Loss != LossState::Operational) return D3D_OK;
  if (B) {
    B->Draw(type, start_index, count, true, lo, hi - lo + 1, nullptr);
    After_Draw();
  }
  return D3D_OK;
}

HRESULT DeviceImpl::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
  Rec("DrawPrimitiveUP", {type, count, stride});
  UINT elements;
  HRESULT hr = Check_Draw(type, count, &elements);
  if (FAILED(hr)) return hr;
  if (!data || stride == 0 || stride < Stream_Need(*this, 0)) return D3DERR_INVALIDCALL;
  Unbind_User_Streams(false);
  if (count == 0 || Loss != LossState::Operational) return D3D_OK;
  if (B) {
    UserData ud;
    ud.Vertices = data;
    ud.VertexBytes = elements * stride;
    ud.Stride = stride;
    B->Draw(type, 0, count, false, 0, elements, &ud);
    After_Draw();
  }
  return D3D_OK;
}

HRESULT DeviceImpl::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT min_index, UINT num_vertices, UINT count,
                                           const void* indices, D3DFORMAT ifmt, const void* data, UINT stride) {
  Rec("DrawIndexedPrimitiveUP", {type, min_index, num_vertices, count, ifmt, stride});
  UINT elements;
  HRESULT hr = Check_Draw(type, count, &elements);
  if (FAILED(hr)) return hr;
  if (!data || !indices || stride == 0 || (ifmt != D3DFMT_INDEX16 && ifmt != D3DFMT_INDEX32) ||
      stride < Stream_Need(*this, 0))
    return D3DERR_INVALIDCALL;
  const bool i32 = ifmt == D3DFMT_INDEX32;
  uint32_t lo, hi;
  Index_Range(indices, elements, i32, &lo, &hi);
  if (count > 0 && uint64_t(hi) >= uint64_t(min_index) + num_vertices) return D3DERR_INVALIDCALL;
  Unbind_User_Streams(true);
  if (count == 0 || Loss != LossState::Operational) return D3D_OK;
  if (B) {
    UserData ud;
    ud.Vertices = data;
    ud.VertexBytes = (min_index + num_vertices) * stride;
    ud.Stride = stride;
    ud.Indices = indices;
    ud.IndexBytes = elements * (i32 ? 4 : 2);
    ud.Index32 = i32;
    B->Draw(type, 0, count, true, lo, hi - lo + 1, &ud);
    After_Draw();
  }
  return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Programs, streams.

HRESULT DeviceImpl::CreateVertexShader(const DWORD* decl, const DWORD* function, DWORD* handle, DWORD usage) {
  Rec("CreateVertexShader", {usage});
  if (!decl || !handle) return D3DERR_INVALIDCALL;
  ShaderRecord rec;
  rec.Usage = usage;
  for (size_t i = 0; i < 4096; ++i) {
    rec.Declaration.push_back(decl[i]);
    if (decl[i] == D3DVSD_END()) break;
  }
  if (rec.Declaration.back() != D3DVSD_END()) return D3DERR_INVALIDCALL;
  if (function && ((function[0] & 0xFFFF0000u) != 0xFFFE0000u || !Read_Function(function, &rec.Function)))
    return D3DERR_INVALIDCALL;
  const DWORD h = (NextShader++ << 1) | 1u;
  Shaders.emplace(h, std::move(rec));
  *handle = h;
  return D3D_OK;
}

template <size_t N>
HRESULT DeviceImpl::Set_Constants(float (&regs)[N][4], DWORD reg, const void* data, DWORD n, uint32_t dirty) {
  if (!data || reg >= N || n > N - reg) return D3DERR_INVALIDCALL;
  std::memcpy(regs[reg], data, size_t(n) * 16);
  S.Dirty |= dirty;
  return D3D_OK;
}

HRESULT DeviceImpl::Delete_Shader(DWORD h, bool pixel, DWORD* bound) {
  auto it = Shaders.find(h);
  if (it == Shaders.end() || it->second.Pixel != pixel) return D3DERR_INVALIDCALL;
  if (B) B->Shader_Deleted(h);
  Shaders.erase(it);
  if (*bound == h) {
    *bound = 0;
    S.Dirty |= DIRTY_PROGRAM;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::SetVertexShader(DWORD h) {
  Rec("SetVertexShader", {h});
  if (Is_Shader_Handle(h) && !Find_Shader(h)) return D3DERR_INVALIDCALL;
  if (S.VertexShader != h) {
    S.VertexShader = h;
    S.Dirty |= DIRTY_PROGRAM | DIRTY_STREAMS;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetVertexShader(DWORD* h) {
  Rec("GetVertexShader", {});
  if (!h) return D3DERR_INVALIDCALL;
  *h = S.VertexShader;
  return D3D_OK;
}

HRESULT DeviceImpl::DeleteVertexShader(DWORD h) {
  Rec("DeleteVertexShader", {h});
  return Delete_Shader(h, false, &S.VertexShader);
}

HRESULT DeviceImpl::SetVertexShaderConstant(DWORD reg, const void* data, DWORD n) {
  Rec("SetVertexShaderConstant", {reg, n});
  return Set_Constants(S.VSConst, reg, data, n, DIRTY_VSCONST);
}

HRESULT DeviceImpl::GetVertexShaderConstant(DWORD reg, void* data, DWORD n) {
  Rec("GetVertexShaderConstant", {reg, n});
  return Get_Constants(S.VSConst, reg, data, n);
}

HRESULT DeviceImpl::SetStreamSource(UINT n, IDirect3DVertexBuffer8* vbI, UINT stride) {
  auto* vb = static_cast<VertexBufferImpl*>(vbI);
  Rec("SetStreamSource", {n, vb ? vb->B.Id : 0u, stride});
  if (n >= 8 || stride > 255 || (vb && stride == 0)) return D3DERR_INVALIDCALL;
  if (S.Stream[n] != vb || S.Stride[n] != stride) {
    Set_Ref(S.Stream[n], vb);
    S.Stride[n] = stride;
    S.Dirty |= DIRTY_STREAMS;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetStreamSource(UINT n, IDirect3DVertexBuffer8** pp, UINT* stride) {
  Rec("GetStreamSource", {n});
  if (!pp || !stride || n >= 8) return D3DERR_INVALIDCALL;
  *pp = S.Stream[n];
  if (*pp) (*pp)->AddRef();
  *stride = S.Stride[n];
  return D3D_OK;
}

HRESULT DeviceImpl::SetIndices(IDirect3DIndexBuffer8* ibI, UINT base) {
  auto* ib = static_cast<IndexBufferImpl*>(ibI);
  Rec("SetIndices", {ib ? ib->B.Id : 0u, base});
  if (S.Indices != ib || S.BaseVertex != base) {
    Set_Ref(S.Indices, ib);
    S.BaseVertex = base;
    S.Dirty |= DIRTY_STREAMS;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetIndices(IDirect3DIndexBuffer8** pp, UINT* base) {
  Rec("GetIndices", {});
  if (!pp || !base) return D3DERR_INVALIDCALL;
  *pp = S.Indices;
  if (*pp) (*pp)->AddRef();
  *base = S.BaseVertex;
  return D3D_OK;
}

HRESULT DeviceImpl::CreatePixelShader(const DWORD* function, DWORD* handle) {
  Rec("CreatePixelShader", {});
  if (!function || !handle) return D3DERR_INVALIDCALL;
  if ((function[0] & 0xFFFF0000u) != 0xFFFF0000u) return D3DERR_INVALIDCALL;
  ShaderRecord rec;
  rec.Pixel = true;
  if (!Read_Function(function, &rec.Function)) return D3DERR_INVALIDCALL;
  const DWORD h = NextShader++ << 1;  // even: never taken for a vertex program
  Shaders.emplace(h, std::move(rec));
  *handle = h;
  return D3D_OK;
}

HRESULT DeviceImpl::SetPixelShader(DWORD h) {
  Rec("SetPixelShader", {h});
  if (h) {
    const ShaderRecord* r = Find_Shader(h);
    if (!r || !r->Pixel) return D3DERR_INVALIDCALL;
  }
  if (S.PixelShader != h) {
    S.PixelShader = h;
    S.Dirty |= DIRTY_PROGRAM;
  }
  return D3D_OK;
}

HRESULT DeviceImpl::GetPixelShader(DWORD* h) {
  Rec("GetPixelShader", {});
  if (!h) return D3DERR_INVALIDCALL;
  *h = S.PixelShader;
  return D3D_OK;
}

HRESULT DeviceImpl::DeletePixelShader(DWORD h) {
  Rec("DeletePixelShader", {h});
  return Delete_Shader(h, true, &S.PixelShader);
}

HRESULT DeviceImpl::SetPixelShaderConstant(DWORD reg, const void* data, DWORD n) {
  Rec("SetPixelShaderConstant", {reg, n});
  return Set_Constants(S.PSConst, reg, data, n, DIRTY_PSCONST);
}

HRESULT DeviceImpl::GetPixelShaderConstant(DWORD reg, void* data, DWORD n) {
  Rec("GetPixelShaderConstant", {reg, n});
  return Get_Constants(S.PSConst, reg, data, n);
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

bool Read_Back_Buffer(IDirect3DDevice8* device, uint32_t* pixels, UINT width, UINT height) {
  auto* d = static_cast<DeviceImpl*>(device);
  if (!d || !d->B || !pixels) return false;
  return d->B->Read_Back(pixels, width, height);
}

}  // namespace plat::d3d8
